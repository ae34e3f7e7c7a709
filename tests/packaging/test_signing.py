"""Signing the Windows packages: given a certificate and key, make-installers signs the program and
the bootstrapper check inside the installers, the NSIS uninstaller and both installers, and Windows's
trust provider (Wine's, through signature_of) finds each signature valid under the tests' root; a
configured thumbprint that is not the certificate's stops the packaging; without a certificate
nothing is signed and the packed program is the stripped, marked program byte for byte.

Environment: LINDRA_WINE_RUN, LINDRA_FACTS, LINDRA_PROGRAM, LINDRA_MAKE_INSTALLERS,
LINDRA_SET_PACKAGE_KIND, LINDRA_STRIP, LINDRA_SOURCE_DIR, LINDRA_WEBVIEW2_LOADER,
LINDRA_VERIFY_BOOTSTRAPPER, LINDRA_SIGNATURE_OF.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from test_windows_installers import code_signing_certificate, make_test_root, sha1_thumbprint

ENV = os.environ
NO_SIGNATURE = "800B0100"  # TRUST_E_NOSIGNATURE


def run(*args, **kwargs):
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)


def checked(*args, **kwargs):
    result = run(*args, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, args))} failed ({result.returncode}):\n{result.stderr}{result.stdout}")
    return result.stdout


def signature_of(path):
    """(WinVerifyTrust's status, the signer chain's root thumbprint or '-')."""
    out = checked(ENV["LINDRA_WINE_RUN"], ENV["LINDRA_SIGNATURE_OF"], "Z:" + str(path).replace("/", "\\"),
                  stdin=subprocess.DEVNULL, timeout=300)
    status, root = out.split()
    return status, root


def signing_certificate(folder):
    """A code-signing certificate under a root made here: (chain file, key, root thumbprint, own thumbprint)."""
    root = make_test_root(folder, "Lindra Signing Test Root")
    chain, key = code_signing_certificate(folder, "signer", "Tarvo Lindra Distributor", 3)
    return chain, key, root, sha1_thumbprint(folder / "signer.pem")


def without_stamp(image):
    """A PE image with the time strip writes into its header, and the header checksum over it, zeroed:
    the only bytes in which two strips of the same program differ."""
    data = bytearray(image)
    header = int.from_bytes(data[0x3C:0x40], "little")
    data[header + 8:header + 12] = bytes(4)         # COFF TimeDateStamp
    data[header + 24 + 64:header + 24 + 68] = bytes(4)  # optional header CheckSum
    return bytes(data)


class SigningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="lindra-signing-"))
        cls.chain, cls.key, cls.root, cls.own = signing_certificate(cls.tmp / "certificate")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def make(self, name, signing=None, *options):
        folder = self.tmp / name
        folder.mkdir()
        facts = json.loads(Path(ENV["LINDRA_FACTS"]).read_text())
        facts["windowsInstaller"].update(signing or {})
        (folder / "facts.json").write_text(json.dumps(facts))
        return folder, run(sys.executable, ENV["LINDRA_MAKE_INSTALLERS"], folder / "facts.json", ENV["LINDRA_PROGRAM"],
                           ENV["LINDRA_SOURCE_DIR"], folder / "out", folder / "work", "--strip", ENV["LINDRA_STRIP"],
                           "--webview2-loader", ENV["LINDRA_WEBVIEW2_LOADER"], "--verify-bootstrapper",
                           ENV["LINDRA_VERIFY_BOOTSTRAPPER"], *options, env=dict(ENV, LINDRA_SIGNING_CERTIFICATE="",
                                                                                  LINDRA_SIGNING_KEY=""))

    def carried(self, folder):
        """The installers and every program they carry that is ours."""
        work, out = folder / "work", folder / "out"
        return {"NSIS installer": out / "tarvo-lindra-desktop_2.0.0_x64-setup.exe",
                "MSI package": out / "tarvo-lindra-desktop_2.0.0_x64.msi",
                "program in the NSIS installer": work / "nsis" / "tarvo-lindra-desktop.exe",
                "program in the MSI package": work / "msi" / "tarvo-lindra-desktop.exe",
                "bootstrapper check": work / "verify-bootstrapper.exe"}

    def test_a_given_certificate_signs_every_program_and_both_installers(self):
        folder, result = self.make("signed", {"signingCertificate": ":".join(self.own[i:i + 2] for i in range(0, 40, 2)).lower()},
                                   "--signing-certificate", self.chain, "--signing-key", self.key)
        self.assertEqual(result.returncode, 0, result.stderr)
        for what, path in self.carried(folder).items():
            with self.subTest(what):
                self.assertEqual(signature_of(path), ("00000000", self.root))
        # makensis signs the uninstaller it embeds through the script it is given; the script signs
        # a file handed to it as makensis does.
        sample = folder / "sample.exe"
        shutil.copyfile(ENV["LINDRA_VERIFY_BOOTSTRAPPER"], sample)
        checked("/bin/sh", folder / "work" / "nsis" / "sign-file", sample)
        self.assertEqual(signature_of(sample), ("00000000", self.root))
        self.assertEqual(signature_of(ENV["LINDRA_WEBVIEW2_LOADER"])[0], "00000000", "Microsoft's loader as it is")

    def test_a_certificate_that_is_not_the_configured_one_stops_the_packaging(self):
        folder, result = self.make("other", {"signingCertificate": "00" * 20},
                                   "--signing-certificate", self.chain, "--signing-key", self.key)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(f"has the thumbprint {self.own}, not the configured {'00' * 20}", result.stderr)
        self.assertFalse((folder / "out" / "tarvo-lindra-desktop_2.0.0_x64-setup.exe").exists())

    def test_without_a_certificate_nothing_is_signed(self):
        folder, result = self.make("unsigned", {"signingCertificate": self.own})
        self.assertEqual(result.returncode, 0, result.stderr)
        for what, path in self.carried(folder).items():
            with self.subTest(what):
                self.assertEqual(signature_of(path), (NO_SIGNATURE, "-"))
        self.assertFalse((folder / "work" / "nsis" / "sign-file").exists())
        # The packed program is the program stripped and marked, and nothing more.
        expected = folder / "expected.exe"
        shutil.copyfile(ENV["LINDRA_PROGRAM"], expected)
        checked(ENV["LINDRA_STRIP"], "--strip-all", expected)
        checked(sys.executable, ENV["LINDRA_SET_PACKAGE_KIND"], expected, "NSS")
        self.assertEqual(without_stamp((folder / "work" / "nsis" / "tarvo-lindra-desktop.exe").read_bytes()),
                         without_stamp(expected.read_bytes()))


if __name__ == "__main__":
    unittest.main()
