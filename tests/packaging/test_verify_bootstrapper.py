"""The NSIS installer's bootstrapper check (packaging/windows/verify_bootstrapper.c) under Wine,
with a stand-in of the system's Microsoft-root chain policy as Microsoft documents it
(microsoft_root_policy_stand_in.c), so that the rows rest on the documented policy rather than on
how far Wine's follows it (the installer tests run the packaged check over Wine's own policy, which
also takes the loader's chain with the flag). The SDK's WebView2Loader.dll, a file Microsoft
really signed, carries the chain Microsoft's files carry (Microsoft Corporation, Microsoft Code
Signing PCA 2024, Microsoft Root Certificate Authority 2011): the check must pass it, which the
policy does only with the application-root flag. And with --run, the checked file is the one that
runs: a swap between the check and the launch fails.

Environment: LINDRA_WINE_RUN (cmake/wine-run), LINDRA_BUILD_DIR, LINDRA_FAKE_TOOL,
LINDRA_WEBVIEW2_LOADER, LINDRA_VERIFY_BOOTSTRAPPER_POLICY_STAND_IN (the packaged check over the
stand-in), LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT (the tests' copy that also takes the tests' root).
"""

import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from test_windows_installers import bootstrappers, run

ENV = os.environ
MICROSOFT_2010_ROOT_KEY_ID = "D5F656CB8FE8A25C6268D13D94905BD7CE9A18C4"
SIGNED = "is signed by Microsoft Corporation"
OTHER_ROOT = "is signed in the name of Microsoft Corporation under a root that is not Microsoft's"


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def wine(*args, env=None):
    """Runs a Windows program in the build tree's prefix; its exit status and its output."""
    result = subprocess.run([ENV["LINDRA_WINE_RUN"], *map(str, args)], env=dict(ENV, **(env or {})),
                            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=300)
    return result.returncode, result.stdout + result.stderr


def under_a_product_root(folder):
    """A file signed in Microsoft Corporation's name by a PCA that names Microsoft's 2010 product
    root as its issuer's key: the chain the policy takes without the application-root flag."""
    config = folder / "product.cnf"
    config.write_text("[pca]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n"
                      "subjectKeyIdentifier=hash\n"
                      f"2.5.29.35=DER:30:16:80:14:{':'.join(MICROSOFT_2010_ROOT_KEY_ID[i:i + 2] for i in range(0, 40, 2))}\n"
                      "[signer]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                      "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
    # The PCA's certificate is signed by a key of ours standing for the root's, which the chain lacks.
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "issuer.key",
        "-out", folder / "issuer.pem", "-days", "2", "-subj", "/CN=Microsoft Root Certificate Authority 2010")
    for name, issuer, extensions in (("pca", "issuer", "pca"), ("leaf", "pca", "signer")):
        subject = "/CN=Microsoft Code Signing PCA/O=Microsoft Corporation" if name == "pca" else \
            "/CN=Microsoft Corporation/O=Microsoft Corporation"
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / f"{name}.key",
            "-out", folder / f"{name}.csr", "-subj", subject)
        run("openssl", "x509", "-req", "-in", folder / f"{name}.csr", "-CA", folder / f"{issuer}.pem",
            "-CAkey", folder / f"{issuer}.key", "-set_serial", "7" if name == "pca" else "8", "-days", "2",
            "-out", folder / f"{name}.pem", "-extfile", config, "-extensions", extensions)
    chain = folder / "product-chain.pem"
    chain.write_bytes((folder / "leaf.pem").read_bytes() + (folder / "pca.pem").read_bytes())
    signed = folder / "product.exe"
    run("osslsigncode", "sign", "-certs", chain, "-key", folder / "leaf.key", "-h", "sha256",
        "-in", ENV["LINDRA_FAKE_TOOL"], "-out", signed)
    return signed


class BootstrapperCheckTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="lindra-verify-"))
        cls.made, cls.test_root = bootstrappers(cls.tmp / "made")
        cls.made["product root"] = under_a_product_root(cls.tmp / "made")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_microsofts_chains_pass_the_policy_and_no_other_root_does(self):
        check = ENV["LINDRA_VERIFY_BOOTSTRAPPER_POLICY_STAND_IN"]
        cases = [  # file, status, what the check says
            # Microsoft Corporation, Code Signing PCA 2024, Root Certificate Authority 2011: passes
            # only because the check asks the policy for the application root too.
            (Path(ENV["LINDRA_WEBVIEW2_LOADER"]), 0, SIGNED),
            (self.made["product root"], 0, SIGNED),
            (self.made["microsoft"], 4, OTHER_ROOT),  # Microsoft's name under the tests' root
            (self.made["someone else"], 3, 'is signed by "Someone Else", not by Microsoft Corporation'),
            (self.made["unsigned"], 2, "has no valid signature from a trusted publisher"),
        ]
        for path, status, says in cases:
            with self.subTest(path.name):
                code, out = wine(check, windows_path(path), env={"LINDRA_TEST_ROOT_SHA1": self.test_root})
                self.assertEqual(code, status, out)
                self.assertIn(f"{windows_path(path)} {says}", out)

    def test_a_file_swapped_after_the_check_is_never_run(self):
        prefix = Path(ENV["LINDRA_BUILD_DIR"]) / "wine-prefix"
        log = prefix / "drive_c" / "lindra-fake" / "calls.txt"
        for how in ("copy /y", "move /y"):
            with self.subTest(how):
                folder = self.tmp / "run"
                shutil.rmtree(folder, ignore_errors=True)
                folder.mkdir()
                log.parent.mkdir(parents=True, exist_ok=True)
                log.unlink(missing_ok=True)
                setup = folder / "MicrosoftEdgeWebview2Setup.exe"
                shutil.copyfile(self.made["microsoft"], setup)
                evil = folder / "evil.exe"
                shutil.copyfile(self.made["unsigned"], evil)
                swap = f"cmd /c {how} {windows_path(evil)} {windows_path(setup)}"
                code, out = wine(ENV["LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT"], "--run", windows_path(setup),
                                 "/silent /install",
                                 env={"LINDRA_TEST_ROOT_SHA1": self.test_root, "LINDRA_TEST_AFTER_CHECK": swap})
                self.assertIn(f"{windows_path(setup)} {SIGNED}", out)
                self.assertRegex(out, r"the command after the check ended with [1-9]", "the swap was refused")
                self.assertEqual(code, 0, out)
                self.assertEqual(setup.read_bytes(), self.made["microsoft"].read_bytes(), "the checked file stays")
                self.assertEqual(log.read_text(encoding="utf-8").split(), ["MicrosoftEdgeWebview2Setup.exe",
                                                                           "/silent", "/install"])

    def test_a_refused_file_is_not_run(self):
        folder = self.tmp / "refused"
        folder.mkdir()
        setup = folder / "MicrosoftEdgeWebview2Setup.exe"
        shutil.copyfile(self.made["someone else"], setup)
        log = Path(ENV["LINDRA_BUILD_DIR"]) / "wine-prefix" / "drive_c" / "lindra-fake" / "calls.txt"
        log.parent.mkdir(parents=True, exist_ok=True)
        log.unlink(missing_ok=True)
        code, out = wine(ENV["LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT"], "--run", windows_path(setup), "/install",
                         env={"LINDRA_TEST_ROOT_SHA1": self.test_root})
        self.assertEqual(code, 3, out)
        self.assertFalse(log.exists(), "nothing ran")


if __name__ == "__main__":
    unittest.main()
