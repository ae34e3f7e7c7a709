"""packaging/webview2-sdk/sdk, which restores and checks Microsoft's WebView2 SDK: the restored
package passes; a changed package file, a changed or missing file that the build takes from it, a
pin that the package does not match and a lock file whose content hash it does not match each fail
with a message that says what differs; a copy that fails is never replaced behind the user's back.

Environment: LINDRA_WEBVIEW2_SDK_TOOL (the script), LINDRA_WEBVIEW2_SDK_DIR (the restored package
the build uses).
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = Path(os.environ["LINDRA_WEBVIEW2_SDK_TOOL"])
PACKAGE = Path(os.environ["LINDRA_WEBVIEW2_SDK_DIR"])
USED = ("build/native/include/WebView2.h", "build/native/include/WebView2EnvironmentOptions.h",
        "build/native/x64/WebView2Loader.dll")


def sdk(*args, tool=TOOL, env=None):
    return subprocess.run([sys.executable, str(tool), *map(str, args)], capture_output=True, text=True,
                          stdin=subprocess.DEVNULL, env=env)


class SdkTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.version = sdk("version").stdout.strip()
        cls.nupkg_name = f"microsoft.web.webview2.{cls.version}.nupkg"

    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="lindra-webview2-sdk-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)

    def copy_package(self, folder):
        """The package file and the files the build takes, as NuGet lays them out."""
        for name in (self.nupkg_name, *USED):
            (folder / name).parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(PACKAGE / name, folder / name)
        return folder

    def assert_fails(self, result, *phrases):
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertTrue(result.stderr.startswith("webview2-sdk: "), result.stderr)
        for phrase in phrases:
            self.assertIn(phrase, result.stderr)

    def test_the_version_is_the_one_the_package_folder_is_named_for(self):
        self.assertRegex(self.version, r"^\d+\.\d+\.\d+\.\d+$")
        self.assertEqual(PACKAGE.name, self.version)

    def test_the_restored_package_passes(self):
        result = sdk("check", PACKAGE)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.strip(), str(PACKAGE))

    def test_a_changed_or_missing_file_fails_with_what_differs(self):
        def flip_byte(path, offset):
            data = bytearray(path.read_bytes())
            data[offset] ^= 0x01
            path.write_bytes(bytes(data))

        cases = {
            "a byte of the package file": (
                lambda f: flip_byte(f / self.nupkg_name, 1000),
                ["has SHA-512", "but packaging/webview2-sdk/webview2-sdk.csproj pins", "Delete", "scripts/setup"]),
            "the last byte of the package file": (
                lambda f: flip_byte(f / self.nupkg_name, -1), ["has SHA-512"]),
            "the header the build compiles": (
                lambda f: (f / USED[0]).write_text((f / USED[0]).read_text() + "\n#define INJECTED 1\n"),
                [f"differs from {USED[0]} in the checked package"]),
            "the options header": (
                lambda f: flip_byte(f / USED[1], 10), [f"differs from {USED[1]} in the checked package"]),
            "the loader that ships": (
                lambda f: (f / USED[2]).unlink(), [f"{USED[2]} is missing or differs"]),
            "the package file": (
                lambda f: (f / self.nupkg_name).unlink(),
                [f"SDK {self.version} is not restored", "Run scripts/setup"]),
        }
        for what, (change, phrases) in cases.items():
            with self.subTest(what):
                folder = self.copy_package(self.tmp / what.replace(" ", "-") / self.version)
                self.assertEqual(sdk("check", folder).returncode, 0, "the untouched copy passes")
                change(folder)
                self.assert_fails(sdk("check", folder), *phrases)

    def test_restore_reports_a_copy_that_fails_and_leaves_it_alone(self):
        out = self.tmp / "out"
        folder = self.copy_package(out / "packages" / "microsoft.web.webview2" / self.version)
        header = folder / USED[0]
        header.write_text("changed\n")
        self.assert_fails(sdk("restore", out), "differs from")
        self.assertEqual(header.read_text(), "changed\n")

    def test_restore_without_dotnet_says_what_to_install(self):
        env = dict(os.environ, PATH=str(self.tmp / "empty"))
        self.assert_fails(sdk("restore", self.tmp / "out", env=env), "the .NET SDK (dotnet) is not installed",
                          "The Linux build does not need it")

    def project_copy(self, edit_project=None, edit_lock=None):
        """The tool with its project and lock file in a folder of their own, edited."""
        folder = self.tmp / "project"
        folder.mkdir()
        for name in ("sdk", "webview2-sdk.csproj", "packages.lock.json"):
            shutil.copyfile(TOOL.parent / name, folder / name)
        for name, edit in (("webview2-sdk.csproj", edit_project), ("packages.lock.json", edit_lock)):
            if edit:
                path = folder / name
                changed = edit(path.read_text())
                self.assertNotEqual(changed, path.read_text())
                path.write_text(changed)
        return folder / "sdk"

    @unittest.skipUnless(shutil.which("dotnet"), "needs the .NET SDK")
    def test_a_real_restore_fails_when_the_package_is_not_the_pinned_one(self):
        def other_sha512(text):
            return re.sub(r"<LindraWebView2SdkSha512>[^<]+<", "<LindraWebView2SdkSha512>" + "A" * 86 + "==<", text)

        def other_content_hash(text):
            return re.sub(r'"contentHash": "[^"]+"', '"contentHash": "' + "B" * 86 + '=="', text)

        cases = {
            "the pinned SHA-512": (dict(edit_project=other_sha512), ["has SHA-512", "pins " + "A" * 86]),
            "the lock file's content hash": (dict(edit_lock=other_content_hash),
                                             ["failed (dotnet restore", "NU1403"]),
        }
        for what, (edits, phrases) in cases.items():
            with self.subTest(what):
                shutil.rmtree(self.tmp / "project", ignore_errors=True)
                tool = self.project_copy(**edits)
                self.assert_fails(sdk("restore", self.tmp / what.replace(" ", "-"), tool=tool), *phrases)


if __name__ == "__main__":
    unittest.main()
