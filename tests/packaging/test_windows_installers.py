"""The Windows installers under Wine: the NSIS installer and the MSI package install silently, mark
the program they install, put the WebView2 SDK's loader beside it, add a Start-menu shortcut and an
uninstall entry, fetch the WebView2 runtime only when it is missing (through stand-ins for curl.exe,
PowerShell and Microsoft's bootstrapper, since there is no network), run a downloaded bootstrapper
only when Windows's trust provider (Wine's here) finds it signed by Microsoft Corporation, refuse to
install without the runtime, allow an older version over a newer one, and uninstall cleanly, loader
included. The download keeps to HTTPS: make-installers refuses any other address, and both curl
with the installers' own options and the installers' PowerShell download script (in PowerShell 7)
are run against a local http address and an https one that redirects to http.

Wine's WinVerifyTrust checks that a signature is well formed and matches the file, but accepts a
chain that ends in a root nobody trusts, so the signed stand-in bootstrapper is signed by a
certificate made here in Microsoft Corporation's name under a root made here; the refusal of an
untrusted root is Windows's and cannot be shown under Wine. The check also demands that the chain
end in one of Microsoft's roots, which the stand-in's does not: the installers as packaged refuse
it, and the installers the run-path tests build carry a copy of the check that also takes the
tests' root (LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT, told the root's thumbprint in the environment). Wine's powershell.exe is a stub that runs nothing and its icacls changes no access list,
so the MSI package's step (Get-AuthenticodeSignature, the download folder's access list) is checked
as the script it runs; the stand-in keeps the scripts it is given.

Environment: LINDRA_BUILD_DIR, CMAKE_COMMAND, LINDRA_PACKAGE_DIR, LINDRA_FACTS, LINDRA_PROGRAM (the
Windows program), LINDRA_MAKE_INSTALLERS, LINDRA_STRIP, LINDRA_SOURCE_DIR, LINDRA_FAKE_TOOL,
LINDRA_PACKAGE_KIND_OF (a Windows program printing the kind the query answers for a file),
LINDRA_WEBVIEW2_LOADER (the SDK's x64 WebView2Loader.dll), LINDRA_VERIFY_BOOTSTRAPPER (the NSIS
installer's signature check), LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT (the same check, which also takes
the root named in LINDRA_TEST_ROOT_SHA1).
"""

import base64
import http.server
import importlib.machinery
import importlib.util
import json
import os
import re
import shlex
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from pathlib import Path

ENV = os.environ
PRODUCT = "Tarvo Lindra LMS"
IDENTIFIER = "com.tarvolearn.lindradesktop"
EXE = "tarvo-lindra-desktop.exe"
LOADER = "WebView2Loader.dll"
URL = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
CLIENT = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
RUNTIME_KEYS = {
    "machine": rf"HKLM\SOFTWARE\Microsoft\EdgeUpdate\Clients\{CLIENT}",
    "machine, 32-bit view": rf"HKLM\SOFTWARE\WOW6432Node\Microsoft\EdgeUpdate\Clients\{CLIENT}",
    "user": rf"HKCU\Software\Microsoft\EdgeUpdate\Clients\{CLIENT}",
}
NSIS_UNINSTALL_KEY = rf"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\{IDENTIFIER}"
MACHINE_UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall"
BOOTSTRAPPER = "MicrosoftEdgeWebview2Setup.exe"
# What the check says of the SDK's loader, which Microsoft signed under its 2011 root (through its
# Code Signing PCA 2024): Wine's Microsoft-root policy, asked with the application-root flag as the
# check asks it, takes that chain, as Windows's does. Without the flag it would refuse it (status 4).
LOADER_STATUS = 0
LOADER_SAYS = "is signed by Microsoft Corporation"
# curl's options in both installers.
CURL_OPTIONS = ("--fail --silent --show-error --location --proto =https --proto-redir =https --tlsv1.2 --max-redirs 5 "
                "--retry 2")


def run(*args, **kwargs):
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, args))} failed ({result.returncode}):\n{result.stderr}{result.stdout}")
    return result.stdout


class WinePrefix:
    """A fresh Wine prefix of its own, so no test sees another's registry or files.

    Wine starts long-lived helper processes (services, device manager) that inherit the standard
    streams of whichever program started them, so no Wine program here writes into a pipe: output
    goes to a file, or nowhere, and nothing waits for a pipe that such a helper holds open.
    """

    def __init__(self, folder):
        self.path = Path(folder)
        self.output = self.path.parent / "wine-output.txt"
        self.env = dict(ENV, WINEPREFIX=str(self.path), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
        if ENV.get("LINDRA_WINE_RUN"):
            # A copy of the build tree's fresh prefix: the same as a new one, made in a second.
            subprocess.run([ENV["LINDRA_WINE_RUN"], "--copy-prefix", ENV["LINDRA_BUILD_DIR"], str(self.path)],
                           check=True, stdin=subprocess.DEVNULL)
        else:
            self.call(["wineboot", "--init"])
        self.call(["wineserver", "-w"])
        # One server for the whole class: starting it for every call costs seconds each time.
        self.call(["wineserver", "-p"])

    def call(self, command):
        with open(self.output, "wb") as out:
            code = subprocess.run([str(c) for c in command], env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT, timeout=600).returncode
        return code, self.output.read_bytes().decode("utf-8", errors="replace")

    def close(self):
        self.call(["wineserver", "-k"])

    def wine(self, *args):
        """Runs a program; the status is Wine's, which keeps only the low 8 bits of the program's."""
        return self.call(["wine", *args])[0]

    def unix(self, windows_path):
        drive, rest = windows_path.split(":", 1)
        assert drive.upper() == "C", windows_path
        return self.path / "drive_c" / rest.strip("\\").replace("\\", "/")

    def reg_set(self, key, name, value):
        code, out = self.call(["wine", "reg", "add", key, "/v", name, "/t", "REG_SZ", "/d", value, "/f"])
        assert code == 0, out

    def reg_delete(self, key):
        self.call(["wine", "reg", "delete", key, "/f"])

    def reg_values(self, key, recursive=False):
        """{subkey: {name: value}} for a key and, with recursive, the keys below it."""
        _code, out = self.call(["wine", "reg", "query", key] + (["/s"] if recursive else []))
        keys, current = {}, None
        for line in out.splitlines():
            if line.startswith("HKEY_"):
                current = keys.setdefault(line.strip(), {})
            elif current is not None and line.startswith("    "):
                parts = re.split(r"\s{4}", line.strip(), maxsplit=2)
                current[parts[0]] = parts[2] if len(parts) == 3 else ""
        return keys

    def kind_of(self, windows_path):
        return self.call(["wine", ENV["LINDRA_PACKAGE_KIND_OF"], windows_path])[1].strip()

    # The stand-ins for the downloaders, and what they were asked to do. `download` is the file the
    # downloaders deliver as the bootstrapper (by default a copy of the stand-in itself, unsigned).
    def install_fakes(self, curl=True, download=None):
        fake = self.path / "drive_c" / "lindra-fake"
        shutil.rmtree(fake, ignore_errors=True)
        fake.mkdir()
        if download:
            shutil.copyfile(download, fake / "download.exe")
        system = self.path / "drive_c" / "windows" / "system32"
        (system / "curl.exe").unlink(missing_ok=True)
        if curl:
            shutil.copyfile(ENV["LINDRA_FAKE_TOOL"], system / "curl.exe")
        shutil.copyfile(ENV["LINDRA_FAKE_TOOL"], system / "WindowsPowerShell" / "v1.0" / "powershell.exe")

    def fail(self, program):
        (self.path / "drive_c" / "lindra-fake" / f"{program}.fail").touch()

    def calls(self):
        log = self.path / "drive_c" / "lindra-fake" / "calls.txt"
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    def powershell_script(self):
        """The script file the NSIS installer gave PowerShell (-File), as the stand-in kept it."""
        return (self.path / "drive_c" / "lindra-fake" / "powershell.ps1").read_text(encoding="utf-8-sig")


def make_test_root(folder, name="Lindra Test Root"):
    """A root certificate made here (root.pem, root.key in `folder`), and its SHA-1 thumbprint."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "extensions.cnf").write_text(
        "[root]\nbasicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n"
        "subjectKeyIdentifier=hash\n"
        "[signer]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\n"
        "extendedKeyUsage=codeSigning\nsubjectKeyIdentifier=hash\nauthorityKeyIdentifier=keyid\n")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", folder / "root.key",
        "-out", folder / "root.pem", "-days", "2", "-subj", f"/CN={name}/O=Lindra Tests",
        "-config", folder / "extensions.cnf", "-extensions", "root")
    return sha1_thumbprint(folder / "root.pem")


def sha1_thumbprint(pem):
    return run("openssl", "x509", "-in", pem, "-noout", "-fingerprint", "-sha1").strip().split("=", 1)[1].replace(":", "")


def code_signing_certificate(folder, name, organisation, serial):
    """A code-signing certificate in `organisation`'s name under the root make_test_root made in `folder`:
    the chain file (the certificate, then the root) and the key."""
    key, request, certificate = (folder / f"{name}.{ext}" for ext in ("key", "csr", "pem"))
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
        "-subj", f"/CN={organisation}/O={organisation}")
    run("openssl", "x509", "-req", "-in", request, "-CA", folder / "root.pem", "-CAkey", folder / "root.key",
        "-set_serial", str(serial), "-days", "2", "-out", certificate,
        "-extfile", folder / "extensions.cnf", "-extensions", "signer")
    chain = folder / f"{name}-chain.pem"
    chain.write_bytes(certificate.read_bytes() + (folder / "root.pem").read_bytes())
    return chain, key


def bootstrappers(folder):
    """Stand-in bootstrappers: signed in Microsoft Corporation's name, signed by someone else, the
    Microsoft-signed one altered after signing, and unsigned. Both certificates come from one test
    root, which the signatures carry; its SHA-1 thumbprint is returned with them."""
    fake = Path(ENV["LINDRA_FAKE_TOOL"])
    root = make_test_root(folder)
    made = {"unsigned": fake}
    for serial, (name, organisation) in enumerate((("microsoft", "Microsoft Corporation"),
                                                   ("someone else", "Someone Else")), start=1):
        chain, key = code_signing_certificate(folder, name, organisation, serial)
        made[name] = folder / f"{name}.exe"
        run("osslsigncode", "sign", "-certs", chain, "-key", key, "-h", "sha256", "-in", fake, "-out", made[name])
    # One byte of the code changed: the signature no longer matches the file.
    data = bytearray(made["microsoft"].read_bytes())
    data[0x400 + 64] ^= 0xFF
    made["altered"] = folder / "altered.exe"
    made["altered"].write_bytes(bytes(data))
    return made, root


def wait_until(predicate, what, timeout=60):
    deadline = time.monotonic() + timeout
    while not predicate():
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting until {what}")
        time.sleep(0.2)


def assert_follows_only_https_redirects(test, script):
    """PowerShell's download (Get-Https) follows redirects itself, each only to an https address."""
    for line in ("for ($hop = 0; $hop -le 5; $hop++) {",
                 "if ($uri.Scheme -ne 'https') { throw",
                 "$request.AllowAutoRedirect = $false",
                 "$uri = New-Object Uri -ArgumentList $uri, $response.Headers['Location']"):
        test.assertIn(line, script)
    test.assertNotIn("Invoke-WebRequest", script, "it would follow a redirect to any scheme")


def make_installers():
    """make-installers as a module, for the scripts it writes."""
    loader = importlib.machinery.SourceFileLoader("make_installers", ENV["LINDRA_MAKE_INSTALLERS"])
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


def pwsh(script, env=None):
    """Runs a PowerShell script in PowerShell 7, the .NET tool in dotnet-tools.json beside this file."""
    return subprocess.run(["dotnet", "tool", "run", "pwsh", "-NoProfile", "-NonInteractive", "-File", str(script)],
                          cwd=Path(__file__).resolve().parent, env=env, stdin=subprocess.DEVNULL,
                          capture_output=True, text=True)


def decoded_script(call):
    encoded = call.split("-EncodedCommand", 1)[1].split()[0]
    return base64.b64decode(encoded).decode("utf-16-le")


def build_variant(folder, kind, version, permit_downgrade=True):
    """Installers of another version of the program, made by the same script from changed facts."""
    facts = json.loads(Path(ENV["LINDRA_FACTS"]).read_text())
    facts["version"] = version
    facts["versionParts"] = [int(p) for p in version.split(".")]
    facts["windowsInstaller"]["permitDowngrade"] = permit_downgrade
    folder.mkdir(parents=True)
    (folder / "facts.json").write_text(json.dumps(facts))
    out = run(*make_installers_command(folder / "facts.json", folder, kind))
    return Path(out.strip())


def make_installers_command(facts, folder, kind, *options):
    """The tests' own installers carry the bootstrapper check that also takes the tests' root."""
    return [sys.executable, ENV["LINDRA_MAKE_INSTALLERS"], facts, ENV["LINDRA_PROGRAM"], ENV["LINDRA_SOURCE_DIR"],
            folder / "out", folder / "work", "--strip", ENV["LINDRA_STRIP"], "--webview2-loader",
            ENV["LINDRA_WEBVIEW2_LOADER"], "--verify-bootstrapper", ENV["LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT"],
            "--kinds", kind, *options]


class InstallerTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="lindra-installers-"))
        run(ENV["CMAKE_COMMAND"], "--build", ENV["LINDRA_BUILD_DIR"], "--target", "package")
        cls.packages = Path(ENV["LINDRA_PACKAGE_DIR"])
        cls.wine = WinePrefix(cls.tmp / "prefix")

    @classmethod
    def tearDownClass(cls):
        cls.wine.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.remove_installed()
        for key in RUNTIME_KEYS.values():
            self.wine.reg_delete(key)
        self.wine.install_fakes()

    def runtime_present(self, where="machine", version="120.0.2210.91"):
        self.wine.reg_set(RUNTIME_KEYS[where], "pv", version)

    def loader(self):
        return self.wine.unix(self.folder + "\\" + LOADER)

    def assert_loader_beside_the_program(self):
        self.assertTrue(self.loader().is_file(), f"{LOADER} beside the program")
        self.assertEqual(self.loader().read_bytes(), Path(ENV["LINDRA_WEBVIEW2_LOADER"]).read_bytes(),
                         "the SDK's loader as Microsoft signed it")


class DowngradeCases:
    """Versions for both installer kinds: an older one replaces a newer one unless the
    configuration forbids downgrades. `kind` names the installer kind to build variants of."""

    kind = ""

    def test_an_older_version_replaces_a_newer_one(self):
        newer = build_variant(self.tmp / f"{self.kind}-9", self.kind, "9.0.0")
        self.runtime_present()
        self.assertEqual(self.install(newer), 0)
        self.assert_installed("9.0.0")
        self.assertEqual(self.install(), 0)
        self.assert_installed("2.0.0")

    def test_a_configuration_that_forbids_downgrades_keeps_the_newer_version(self):
        newer = build_variant(self.tmp / f"{self.kind}-9-nd", self.kind, "9.0.0")
        strict = build_variant(self.tmp / f"{self.kind}-2-nd", self.kind, "2.0.0", permit_downgrade=False)
        self.runtime_present()
        self.assertEqual(self.install(newer), 0)
        self.assertNotEqual(self.install(strict), 0)
        self.assert_installed("9.0.0")


class NsisInstallerTest(DowngradeCases, InstallerTestCase):
    kind = "nsis"
    installer_name = "tarvo-lindra-desktop_2.0.0_x64-setup.exe"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.packaged = cls.packages / cls.installer_name
        cls.installer = build_variant(cls.tmp / "nsis-test-root", cls.kind, "2.0.0")
        users = [p.name for p in (cls.wine.path / "drive_c" / "users").iterdir() if p.name != "Public"]
        assert len(users) == 1, users
        cls.folder = rf"C:\users\{users[0]}\AppData\Local\Programs\{PRODUCT}"
        cls.shortcut = (cls.wine.path / "drive_c" / "users" / users[0] / "AppData" / "Roaming" / "Microsoft"
                        / "Windows" / "Start Menu" / "Programs" / f"{PRODUCT}.lnk")
        cls.bootstrappers, test_root = bootstrappers(cls.tmp / "bootstrappers")
        cls.wine.env["LINDRA_TEST_ROOT_SHA1"] = test_root

    def setUp(self):
        super().setUp()
        self.wine.install_fakes(download=self.bootstrappers["microsoft"])

    def remove_installed(self):
        shutil.rmtree(self.wine.unix(self.folder), ignore_errors=True)
        self.wine.reg_delete(NSIS_UNINSTALL_KEY)
        self.shortcut.unlink(missing_ok=True)

    def install(self, installer=None):
        return self.wine.wine(installer or self.installer, "/S")

    def entry(self):
        return next(iter(self.wine.reg_values(NSIS_UNINSTALL_KEY).values()), None)

    def assert_installed(self, version="2.0.0"):
        program = self.folder + "\\" + EXE
        self.assertTrue(self.wine.unix(program).is_file(), program)
        self.assertEqual(self.wine.kind_of(program), "nsis")
        self.assert_loader_beside_the_program()
        self.assertTrue(self.shortcut.is_file(), self.shortcut)
        entry = self.entry()
        self.assertIsNotNone(entry, "an uninstall entry")
        self.assertEqual(entry["DisplayName"], PRODUCT)
        self.assertEqual(entry["DisplayVersion"], version)
        self.assertEqual(entry["Publisher"], "tarvolearn")
        self.assertEqual(entry["UninstallString"], f'"{self.folder}\\uninstall.exe"')

    def assert_nothing_installed(self):
        self.assertFalse(self.wine.unix(self.folder + "\\" + EXE).exists())
        self.assertFalse(self.loader().exists())
        self.assertFalse(self.shortcut.exists())
        self.assertIsNone(self.entry())

    def test_installs_silently_when_the_runtime_is_recorded_in_any_of_its_places(self):
        for where in RUNTIME_KEYS:
            with self.subTest(where):
                self.setUp()
                self.runtime_present(where)
                self.assertEqual(self.install(), 0)
                self.assert_installed()
                self.assertEqual(self.wine.calls(), [], "nothing is downloaded")

    def test_a_missing_runtime_is_downloaded_with_curl_and_installed_silently(self):
        self.runtime_present("machine", "0.0.0.0")  # recorded but never installed
        self.assertEqual(self.install(), 0)
        self.assert_installed()
        calls = self.wine.calls()
        self.assertEqual([c.split()[0] for c in calls], ["curl.exe", BOOTSTRAPPER])
        self.assertIn(f'"{URL}"', calls[0])
        self.assertIn(CURL_OPTIONS, calls[0])
        self.assertRegex(calls[0], r'--output "[^"]+\\' + re.escape(BOOTSTRAPPER) + '"')
        self.assertEqual(calls[1].split(None, 1)[1].strip(), "/silent /install")

    def test_powershell_fetches_the_bootstrapper_when_curl_fails_or_is_missing(self):
        for what in ("curl fails", "no curl"):
            with self.subTest(what):
                self.setUp()
                self.wine.install_fakes(curl=what == "curl fails", download=self.bootstrappers["microsoft"])
                if what == "curl fails":
                    self.wine.fail("curl.exe")
                self.assertEqual(self.install(), 0)
                self.assert_installed()
                calls = self.wine.calls()
                expected = (["curl.exe"] if what == "curl fails" else []) + ["powershell.exe", BOOTSTRAPPER]
                self.assertEqual([c.split()[0] for c in calls], expected)
                self.assertRegex(calls[-2], r'-ExecutionPolicy Bypass -File "[^"]+\\download-webview2\.ps1"$')
                script = self.wine.powershell_script()
                self.assertIn(f"Get-Https '{URL}' $env:LINDRA_WEBVIEW2_SETUP", script)
                assert_follows_only_https_redirects(self, script)

    def test_the_signature_check_passes_only_files_validly_signed_by_microsoft_under_its_root(self):
        # The SDK's loader is a file Microsoft really signed. The check is the NSIS installer's own;
        # the tests' copy of it also takes the tests' root, and only where the environment names it.
        loader = Path(ENV["LINDRA_WEBVIEW2_LOADER"])
        altered_loader = bytearray(loader.read_bytes())
        altered_loader[0x400 + 64] ^= 0xFF
        untrusted = "has no valid signature from a trusted publisher"
        other_root = "is signed in the name of Microsoft Corporation under a root that is not Microsoft's"
        packaged, tests_copy = ENV["LINDRA_VERIFY_BOOTSTRAPPER"], ENV["LINDRA_VERIFY_BOOTSTRAPPER_TEST_ROOT"]
        cases = [  # check, name, contents, status, what the check says
            (packaged, "loader.dll", loader.read_bytes(), LOADER_STATUS, LOADER_SAYS),
            (packaged, "altered-loader.dll", bytes(altered_loader), 2, untrusted),
            (packaged, "microsoft.exe", self.bootstrappers["microsoft"].read_bytes(), 4, other_root),
            (tests_copy, "microsoft.exe", self.bootstrappers["microsoft"].read_bytes(), 0,
             "is signed by Microsoft Corporation"),
            (packaged, "unsigned.exe", self.bootstrappers["unsigned"].read_bytes(), 2,
             f"{untrusted} (WinVerifyTrust: 0x800B0100)"),  # TRUST_E_NOSIGNATURE
            (packaged, "altered.exe", self.bootstrappers["altered"].read_bytes(), 2,
             f"{untrusted} (WinVerifyTrust: 0x80096010)"),  # TRUST_E_BAD_DIGEST
            (packaged, "other.exe", self.bootstrappers["someone else"].read_bytes(), 3,
             'is signed by "Someone Else", not by Microsoft Corporation'),
            (tests_copy, "other.exe", self.bootstrappers["someone else"].read_bytes(), 3,
             'is signed by "Someone Else", not by Microsoft Corporation'),
        ]
        folder = self.wine.path / "drive_c" / "lindra-check"
        shutil.rmtree(folder, ignore_errors=True)
        folder.mkdir()
        for check, name, contents, status, says in cases:
            with self.subTest(name, check=Path(check).name):
                shutil.copyfile(check, folder / "verify-bootstrapper.exe")
                (folder / name).write_bytes(contents)
                code, out = self.wine.call(["wine", r"C:\lindra-check\verify-bootstrapper.exe",
                                            rf"C:\lindra-check\{name}"])
                self.assertEqual(code, status, out)
                self.assertIn(rf"C:\lindra-check\{name} {says}", out)
        shutil.rmtree(folder)

    def test_the_packaged_installer_refuses_a_bootstrapper_in_microsofts_name_under_another_root(self):
        self.wine.install_fakes(download=self.bootstrappers["microsoft"])
        self.assertEqual(self.install(self.packaged), 2, "aborted by the installer")
        self.assert_nothing_installed()
        self.assertEqual([c.split()[0] for c in self.wine.calls()], ["curl.exe"], "the bootstrapper never ran")

    def test_a_bootstrapper_without_microsofts_valid_signature_is_deleted_not_run_and_nothing_is_installed(self):
        for what in ("unsigned", "someone else", "altered"):
            for downloader in ("curl.exe", "powershell.exe"):
                with self.subTest(what, downloader=downloader):
                    self.setUp()
                    self.wine.install_fakes(curl=downloader == "curl.exe", download=self.bootstrappers[what])
                    self.assertEqual(self.install(), 2, "aborted by the installer")
                    self.assert_nothing_installed()
                    self.assertEqual([c.split()[0] for c in self.wine.calls()], [downloader],
                                     "the bootstrapper never ran")

    def test_nothing_is_installed_when_the_runtime_can_be_neither_fetched_nor_installed(self):
        cases = {
            "both downloads fail": (["curl.exe", "powershell.exe"], ["curl.exe", "powershell.exe"]),
            "the bootstrapper fails": ([BOOTSTRAPPER], ["curl.exe", BOOTSTRAPPER]),
        }
        for what, (failing, expected_calls) in cases.items():
            with self.subTest(what):
                self.setUp()
                for program in failing:
                    self.wine.fail(program)
                self.assertEqual(self.install(), 2, "aborted by the installer")
                self.assert_nothing_installed()
                self.assertEqual([c.split()[0] for c in self.wine.calls()], expected_calls)

    def test_the_uninstaller_removes_the_program_its_shortcut_and_its_entry_but_not_the_profile(self):
        self.runtime_present("user")
        self.assertEqual(self.install(), 0)
        profile = self.wine.unix(self.folder).parents[1] / IDENTIFIER / "EBWebView"
        profile.mkdir(parents=True)
        quiet = self.entry()["QuietUninstallString"]
        self.assertEqual(quiet, f'"{self.folder}\\uninstall.exe" /S')
        self.assertEqual(self.wine.wine(f"{self.folder}\\uninstall.exe", "/S"), 0)
        # The uninstaller hands over to a copy of itself outside the folder it removes and returns.
        wait_until(lambda: not self.wine.unix(self.folder).exists() and self.entry() is None,
                   "the uninstaller has finished")
        self.assert_nothing_installed()
        self.assertFalse(self.wine.unix(self.folder).exists(), "the program folder is gone")
        self.assertTrue(profile.is_dir(), "the user's browser profile stays")
        shutil.rmtree(profile.parent)


class MsiPackageTest(DowngradeCases, InstallerTestCase):
    kind = "msi"
    package_name = "tarvo-lindra-desktop_2.0.0_x64.msi"
    folder = rf"C:\Program Files\{PRODUCT}"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.package = cls.packages / cls.package_name

    def shortcuts(self):
        # Windows puts an all-users package's shortcut in the common Start menu; Wine puts it in the
        # installing user's. Either is where the user finds it.
        drive = self.wine.path / "drive_c"
        return [p for p in drive.glob(f"**/Start Menu/Programs/{PRODUCT}.lnk")]

    def entries(self):
        return {k: v for k, v in self.wine.reg_values(MACHINE_UNINSTALL_KEY, recursive=True).items()
                if v.get("DisplayName") == PRODUCT}

    def remove_installed(self):
        for key in self.entries():
            code = key.rsplit("\\", 1)[1]
            self.wine.wine("msiexec", "/x", code, "/qn")
        shutil.rmtree(self.wine.unix(self.folder), ignore_errors=True)

    def install(self, package=None):
        target = self.wine.path / "drive_c" / "package.msi"
        shutil.copyfile(package or self.package, target)
        return self.wine.wine("msiexec", "/i", r"C:\package.msi", "/qn")

    def assert_installed(self, version="2.0.0"):
        program = self.folder + "\\" + EXE
        self.assertTrue(self.wine.unix(program).is_file(), program)
        self.assertEqual(self.wine.kind_of(program), "msi")
        self.assert_loader_beside_the_program()
        self.assertEqual(len(self.shortcuts()), 1)
        entries = self.entries()
        self.assertEqual(len(entries), 1, f"one uninstall entry: {entries}")
        entry = next(iter(entries.values()))
        self.assertEqual(entry["DisplayVersion"], version)
        self.assertEqual(entry["Publisher"], "tarvolearn")
        self.assertIn("MsiExec.exe /X{", entry["UninstallString"])

    def assert_nothing_installed(self):
        self.assertFalse(self.wine.unix(self.folder + "\\" + EXE).exists())
        self.assertFalse(self.loader().exists())
        self.assertEqual(self.shortcuts(), [])
        self.assertEqual(self.entries(), {})

    def test_installs_for_all_users_when_the_runtime_is_recorded_in_any_of_its_places(self):
        for where in RUNTIME_KEYS:
            with self.subTest(where):
                self.setUp()
                self.runtime_present(where)
                self.assertEqual(self.install(), 0)
                self.assert_installed()
                self.assertEqual(self.wine.calls(), [], "nothing is downloaded")

    def test_a_missing_runtime_is_fetched_and_installed_by_an_elevated_powershell_step(self):
        self.runtime_present("user", "0.0.0.0")
        self.assertEqual(self.install(), 0)
        self.assert_installed()
        calls = self.wine.calls()
        self.assertEqual([c.split()[0] for c in calls], ["powershell.exe"])
        script = decoded_script(calls[0])
        self.assertIn(f"$url = '{URL}'", script)
        self.assertIn("& $curl '--fail' '--silent' '--show-error' '--location' '--proto' '=https' '--proto-redir' "
                      "'=https' '--tlsv1.2' '--max-redirs' '5' '--retry' '2' --output $setup $url", script)
        self.assertIn("Get-Https $url $setup", script)
        assert_follows_only_https_redirects(self, script)
        self.assertIn(make_installers().POWERSHELL_SIGNED_BY.strip(), script, "the signer test run below")
        self.assertIn(make_installers().POWERSHELL_CHAINS_TO.strip(), script, "the root test run below")
        self.assertIn(f"Join-Path $folder '{BOOTSTRAPPER}'", script)
        self.assertIn("-ArgumentList '/silent /install' -Wait -PassThru", script)
        self.assertIn("[IO.Path]::GetTempPath()", script, "a folder of its own, not the user's temporary folder")
        # The folder is made with its access list (SYSTEM and Administrators only, not inherited)
        # before anything is written to it, and the bootstrapper runs only after the signature check.
        self.assertIn("$security.SetAccessRuleProtection($true, $false)", script)
        self.assertIn("foreach ($sid in 'S-1-5-18', 'S-1-5-32-544') {", script)
        self.assertEqual(script.count("AddAccessRule("), 1)
        order = ["[IO.Directory]::CreateDirectory($folder, $security)", "& $curl", "Get-Https $url $setup",
                 "$signature = Get-AuthenticodeSignature -LiteralPath $setup",
                 "if ($signature.Status -ne 'Valid' -or -not (Test-SignedBy $signature.SignerCertificate "
                 "'Microsoft Corporation')) {",
                 "if (-not (Test-ChainsTo $signature.SignerCertificate @('8F43288AD272F3103B6FB1428485EA3014C0BCFE', "
                 "'3B1EFD3A66EA28B16697394703A72CA340A05BD5', 'CDD4EEAE6000AC7F40C3802C171E30148030C072', "
                 "'A43489159A520F0D93D032CCAF37E7FE20A8B419'))) {",
                 "$process = Start-Process -FilePath $setup"]
        positions = [script.find(line) for line in order]
        self.assertNotIn(-1, positions, order)
        self.assertEqual(positions, sorted(positions), "folder, download, check, run")

    def test_nothing_is_installed_when_the_runtime_step_fails_and_the_package_says_why(self):
        self.wine.fail("powershell.exe")
        self.assertNotEqual(self.install(), 0)
        self.assert_nothing_installed()
        # Windows Installer words the failure of a program run by the package (errors 1721 and 1722)
        # from the package's Error table. Wine's log does not show that text, so the table is read.
        table = run("msiinfo", "export", self.package, "Error")
        messages = dict(line.split("\t", 1) for line in table.splitlines()[3:])
        self.assertIn(f"{PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed, and it could "
                      f"not be downloaded from {URL} over HTTPS, found signed by Microsoft Corporation and "
                      f"installed.", messages["1722"])
        self.assertIn("Windows PowerShell, which this setup uses to fetch it, could not be started", messages["1721"])

    def test_uninstalling_removes_the_program_its_shortcut_and_its_entry(self):
        self.runtime_present()
        self.assertEqual(self.install(), 0)
        self.assertEqual(self.wine.wine("msiexec", "/x", r"C:\package.msi", "/qn"), 0)
        self.assert_nothing_installed()


class HttpsOnlyDownloadTest(unittest.TestCase):
    """Without Wine: make-installers builds no installer that fetches from anything but an https
    address, and curl, run with the installers' options, fetches from neither an http address nor
    an https one that redirects to http (Windows's curl.exe is the same program). The NSIS
    installer's PowerShell download script, as make-installers writes it, runs in PowerShell 7 (the
    .NET tool in dotnet-tools.json beside this file, which scripts/setup restores): Windows
    PowerShell's HttpWebRequest hands back a redirect unfollowed in the same way."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = Path(tempfile.mkdtemp(prefix="lindra-https-only-"))
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cls.tmp / "key.pem",
            "-out", cls.tmp / "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
            "subjectAltName=IP:127.0.0.1")
        cls.plain_requests = []
        cls.plain = cls.serve(None)
        cls.secure = cls.serve(cls.tmp)

    @classmethod
    def serve(cls, certificates):
        test = cls

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                if certificates is None:
                    test.plain_requests.append(self.path)
                targets = {"/to-http": f"http://127.0.0.1:{test.plain.server_port}/file",
                           "/to-https": f"https://127.0.0.1:{test.secure.server_port}/file",
                           "/relative": "/file", "/loop": "/loop"}
                if self.path == "/missing":
                    self.send_error(404)
                    return
                if self.path in targets:
                    self.send_response(302)
                    self.send_header("Location", targets[self.path])
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body = b"bootstrapper"
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        if certificates:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificates / "cert.pem", certificates / "key.pem")
            server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server

    @classmethod
    def tearDownClass(cls):
        for server in (cls.plain, cls.secure):
            server.shutdown()
            server.server_close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def curl(self, url):
        output = self.tmp / "downloaded"
        output.unlink(missing_ok=True)
        env = {k: v for k, v in ENV.items() if not k.lower().endswith("_proxy")}
        env.update(CURL_CA_BUNDLE=str(self.tmp / "cert.pem"), NO_PROXY="*")
        result = subprocess.run(["curl", *shlex.split(CURL_OPTIONS), "--output", str(output), url], env=env,
                                capture_output=True, text=True)
        return result.returncode, output.read_bytes() if output.exists() else None, result.stderr

    def test_curl_with_the_installers_options_fetches_over_https_only(self):
        secure, plain = (f"https://127.0.0.1:{self.secure.server_port}", f"http://127.0.0.1:{self.plain.server_port}")
        cases = [  # address, fetched, requests the plain server sees
            (f"{secure}/file", True, []),
            (f"{secure}/to-https", True, []),
            (f"{plain}/file", False, []),
            (f"{secure}/to-http", False, []),
        ]
        for url, fetched, plain_requests in cases:
            with self.subTest(url):
                self.plain_requests.clear()
                code, body, stderr = self.curl(url)
                if fetched:
                    self.assertEqual((code, body), (0, b"bootstrapper"), stderr)
                else:
                    self.assertEqual(code, 1, f"curl's 'protocol not supported or disabled': {stderr}")
                    self.assertIsNone(body)
                self.assertEqual(self.plain_requests, plain_requests, "no request goes out over http")

    def test_the_powershell_download_fetches_over_https_only(self):
        writer = make_installers()
        secure, plain = (f"https://127.0.0.1:{self.secure.server_port}", f"http://127.0.0.1:{self.plain.server_port}")
        cases = [  # address, fetched, what the script says
            (f"{secure}/file", True, ""),
            (f"{secure}/to-https", True, ""),
            (f"{secure}/relative", True, ""),
            (f"{plain}/file", False, f"refused to download from {plain}/file, which is not an https address"),
            (f"{secure}/to-http", False, f"refused to download from {plain}/file, which is not an https address"),
            (f"{secure}/loop", False, f"more than 5 redirects from {secure}/loop"),
            (f"{secure}/missing", False, "(404) Not Found"),
        ]
        output = self.tmp / "downloaded"
        env = {k: v for k, v in ENV.items() if not k.lower().endswith("_proxy")}
        env.update(SSL_CERT_FILE=str(self.tmp / "cert.pem"), NO_PROXY="*", LINDRA_WEBVIEW2_SETUP=str(output),
                   DOTNET_CLI_TELEMETRY_OPTOUT="1", POWERSHELL_TELEMETRY_OPTOUT="1")
        for url, fetched, says in cases:
            with self.subTest(url):
                self.plain_requests.clear()
                output.unlink(missing_ok=True)
                script = self.tmp / "download-webview2.ps1"
                script.write_text(writer.powershell_script(writer.POWERSHELL_DOWNLOAD, {"URL": url}),
                                  encoding="utf-8-sig")
                result = pwsh(script, env)
                if fetched:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                    self.assertEqual(output.read_bytes(), b"bootstrapper")
                else:
                    self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                    self.assertIn(says, result.stdout)
                    self.assertFalse(output.exists(), "nothing is left behind")
                self.assertEqual(self.plain_requests, [], "no request goes out over http")

    def test_make_installers_refuses_an_address_that_is_not_https(self):
        facts = Path(ENV["LINDRA_FACTS"])
        cases = {
            "http://go.microsoft.com/fwlink/p/?LinkId=2124703": "is not an https URL",
            "ftp://go.microsoft.com/MicrosoftEdgeWebview2Setup.exe": "is not an https URL",
            "https:///no-host": "is not an https URL",
            "go.microsoft.com/fwlink/p/?LinkId=2124703": "is not an https URL",
            "https://go.microsoft.com/a b": "holds a space, quote, $ or control character",
        }
        for url, message in cases.items():
            with self.subTest(url):
                result = subprocess.run([str(a) for a in make_installers_command(
                    facts, self.tmp / "refused", "nsis,msi", "--bootstrapper-url", url)],
                    capture_output=True, text=True)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"make-installers: error: the WebView2 bootstrapper's address {url!r} {message}",
                              result.stderr)
                self.assertFalse((self.tmp / "refused" / "out").exists(), "no installer is made")


class MsiSignerCheckTest(unittest.TestCase):
    """Without Wine: the MSI step's test of the bootstrapper's signing certificate (Test-SignedBy),
    as make-installers writes it, run in PowerShell 7 on certificates made here. Windows PowerShell
    formats a subject the same way; Get-AuthenticodeSignature itself exists only on Windows."""

    def test_only_a_certificate_naming_microsoft_corporation_as_its_organisation_passes(self):
        tmp = Path(tempfile.mkdtemp(prefix="lindra-signer-"))
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        cases = {  # subject, passes
            "/C=US/ST=Washington/L=Redmond/O=Microsoft Corporation/CN=Microsoft Corporation": True,
            "/O=Microsoft Corporation/CN=Microsoft Corporation/OU=Microsoft Corporation": True,
            "/C=US/O=Someone Else/CN=Microsoft Corporation": False,
            "/O=Someone Else/CN=x, O=Microsoft Corporation": False,
            "/O=Microsoft Corporation Ltd/CN=Microsoft Corporation": False,
            "/O=microsoft corporation/CN=Microsoft Corporation": False,
            "/CN=Microsoft Corporation": False,
        }
        lines = [make_installers().POWERSHELL_SIGNED_BY]
        for number, subject in enumerate(cases):
            run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", tmp / f"{number}.key",
                "-out", tmp / f"{number}.pem", "-days", "2", "-subj", subject)
            lines.append("$certificate = [Security.Cryptography.X509Certificates.X509Certificate2]::new("
                         f"'{tmp}/{number}.pem')")
            lines.append(f"Write-Output ('{number} ' + (Test-SignedBy $certificate 'Microsoft Corporation'))")
        lines.append("Write-Output ('none ' + (Test-SignedBy $null 'Microsoft Corporation'))")
        (tmp / "test.ps1").write_text("\n".join(lines), encoding="utf-8-sig")
        result = pwsh(tmp / "test.ps1")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        answers = dict(line.split(" ", 1) for line in result.stdout.splitlines())
        for number, (subject, passes) in enumerate(cases.items()):
            with self.subTest(subject):
                self.assertEqual(answers[str(number)], str(passes))
        self.assertEqual(answers["none"], "False", "no certificate")

    def test_only_a_chain_that_ends_in_a_named_root_passes_the_root_test(self):
        # A root made here stands for one of Microsoft's: it passes where it is named and nowhere
        # else. A certificate it signed does not pass, since no store here holds the root, so its
        # chain ends below any root; and a named certificate that is not self-signed is no root.
        tmp = Path(tempfile.mkdtemp(prefix="lindra-roots-"))
        self.addCleanup(shutil.rmtree, tmp, ignore_errors=True)
        made, root = bootstrappers(tmp / "made")
        leaf = tmp / "made" / "microsoft.pem"
        leaf_print = run("openssl", "x509", "-in", leaf, "-noout", "-fingerprint", "-sha1")
        leaf_print = leaf_print.strip().split("=", 1)[1].replace(":", "")
        root_pem = tmp / "made" / "root.pem"
        lines = [make_installers().POWERSHELL_CHAINS_TO,
                 "function Load($path) { [Security.Cryptography.X509Certificates.X509Certificate2]::new($path) }",
                 f"$leaf = Load '{leaf}'",
                 f"$root = Load '{root_pem}'",
                 f"Write-Output ('unreachable ' + (Test-ChainsTo $leaf @('{root}')))",
                 f"Write-Output ('leaf-named ' + (Test-ChainsTo $leaf @('{leaf_print}')))",
                 f"Write-Output ('root-itself ' + (Test-ChainsTo $root @('{root}')))",
                 f"Write-Output ('root-unnamed ' + (Test-ChainsTo $root @('{make_installers().MICROSOFT_ROOTS[0]}')))",
                 # The machine's Microsoft roots are what the package names; none is made here.
                 f"Write-Output ('microsoft-roots ' + (Test-ChainsTo $leaf @({', '.join(repr(t) for t in make_installers().MICROSOFT_ROOTS)})))",
                 "Write-Output ('none ' + (Test-ChainsTo $null @('x')))"]
        (tmp / "test.ps1").write_text("\n".join(lines), encoding="utf-8-sig")
        result = pwsh(tmp / "test.ps1")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        answers = dict(line.split(" ", 1) for line in result.stdout.splitlines())
        self.assertEqual(answers, {"unreachable": "False", "leaf-named": "False", "root-itself": "True",
                                   "root-unnamed": "False", "microsoft-roots": "False", "none": "False"})


if __name__ == "__main__":
    unittest.main()
