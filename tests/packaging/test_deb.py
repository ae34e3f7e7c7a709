"""The Debian package: built by the package target, installed with dpkg into a scratch root, its
files where a desktop looks for them, valid, marked as a Debian package, and the installed program
opens its window under Xvfb.

Environment: LINDRA_BUILD_DIR, LINDRA_PACKAGE_DIR, CMAKE_COMMAND, LINDRA_PROGRAM (the build's own
program), LINDRA_PACKAGE_KIND_OF (prints the kind the query answers for a file's marker),
LINDRA_E2E_DIR (the end-to-end harness).
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, os.environ["LINDRA_E2E_DIR"])
from harness import Display, find_windows, wait_for  # noqa: E402

BUILD_DIR = os.environ["LINDRA_BUILD_DIR"]
PACKAGE_DIR = Path(os.environ["LINDRA_PACKAGE_DIR"])
CMAKE = os.environ["CMAKE_COMMAND"]
PROGRAM = os.environ["LINDRA_PROGRAM"]
KIND_OF = os.environ["LINDRA_PACKAGE_KIND_OF"]

PACKAGE = "tarvo-lindra-desktop"
APP_ID = "com.tarvolearn.lindradesktop"
DESKTOP_FILE = f"usr/share/applications/{APP_ID}.desktop"
METAINFO_FILE = f"usr/share/metainfo/{APP_ID}.metainfo.xml"
ICON_SIZES = (32, 128, 256)


def run(*args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, args))} failed ({result.returncode}):\n{result.stderr}{result.stdout}")
    return result.stdout


def desktop_entry(path):
    entry = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines()[1:]:
        if "=" in line:
            key, value = line.split("=", 1)
            entry[key] = value
    return entry


def png_size(path):
    head = Path(path).read_bytes()[:24]
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is not a PNG file"
    return struct.unpack(">II", head[16:24])


class DebianPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        architecture = run("dpkg", "--print-architecture").strip()
        cls.deb = PACKAGE_DIR / f"{PACKAGE}_2.0.0_{architecture}.deb"
        if cls.deb.exists():
            cls.deb.unlink()
        run(CMAKE, "--build", BUILD_DIR, "--target", "package")
        cls.tmp = Path(tempfile.mkdtemp(prefix="lindra-deb-"))
        cls.root = cls.tmp / "root"
        # The smallest dpkg database: dpkg wants its status file and these folders to exist.
        for folder in ("var/lib/dpkg/info", "var/lib/dpkg/updates", "var/lib/dpkg/triggers", "var/log"):
            (cls.root / folder).mkdir(parents=True)
        for name in ("status", "available"):
            (cls.root / "var/lib/dpkg" / name).touch()
        cls.dpkg = ("dpkg", f"--root={cls.root}", f"--log={cls.tmp / 'dpkg.log'}", "--force-not-root")
        run(*cls.dpkg, "--force-depends", "-i", str(cls.deb))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def installed(self, path):
        return self.root / path

    def test_dpkg_records_the_package_as_installed(self):
        status = run("dpkg-query", f"--root={self.root}", "-W", "-f=${Status} ${Version} ${Architecture}", PACKAGE)
        self.assertEqual(status, f"install ok installed 2.0.0 {run('dpkg', '--print-architecture').strip()}")

    def test_the_files_are_where_a_desktop_looks_for_them(self):
        listed = set(run("dpkg-query", f"--root={self.root}", "-L", PACKAGE).split())
        expected = {f"/usr/bin/{PACKAGE}", f"/{DESKTOP_FILE}", f"/{METAINFO_FILE}"}
        expected |= {f"/usr/share/icons/hicolor/{s}x{s}/apps/{APP_ID}.png" for s in ICON_SIZES}
        self.assertTrue(expected <= listed, expected - listed)
        files = {p for p in listed if self.installed(p.lstrip("/")).is_file()}
        self.assertEqual(files, expected, "the package ships these files and no others")
        for size in ICON_SIZES:
            path = self.installed(f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
            self.assertEqual(png_size(path), (size, size))
        self.assertTrue(os.access(self.installed(f"usr/bin/{PACKAGE}"), os.X_OK))
        for line in run("dpkg-deb", "-c", str(self.deb)).splitlines():
            self.assertIn(" root/root ", line, "files belong to root")

    def test_the_desktop_entry_launches_the_installed_program_with_its_icon(self):
        path = self.installed(DESKTOP_FILE)
        run("desktop-file-validate", str(path))
        entry = desktop_entry(path)
        self.assertEqual(entry["Type"], "Application")
        self.assertEqual(entry["Name"], "Tarvo Lindra LMS")
        self.assertEqual(entry["Exec"], PACKAGE)
        self.assertTrue(self.installed(f"usr/bin/{entry['Exec']}").is_file())
        self.assertEqual(entry["Icon"], APP_ID)
        self.assertEqual(entry["StartupWMClass"], PACKAGE)
        self.assertNotIn("SingleMainWindow", entry, "Debian's validator rejects this key")

    def test_the_metainfo_is_valid_and_names_the_desktop_entry(self):
        path = self.installed(METAINFO_FILE)
        run("appstreamcli", "validate", "--no-net", str(path))
        text = path.read_text(encoding="utf-8")
        self.assertIn(f"<id>{APP_ID}</id>", text)
        self.assertIn(f'<launchable type="desktop-id">{APP_ID}.desktop</launchable>', text)
        self.assertIn('<release version="2.0.0"', text)

    def test_the_package_depends_on_the_libraries_the_program_links(self):
        depends = run("dpkg-deb", "-f", str(self.deb), "Depends")
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libstdc++6"):
            self.assertIn(library, depends)
        # And the engine's sandbox, which the program will not start without.
        names = [entry.split()[0] for entry in depends.split(", ")]
        self.assertIn("bubblewrap", names)
        self.assertIn("xdg-dbus-proxy", names)

    def test_the_installed_program_is_marked_deb_and_the_build_s_own_is_not(self):
        self.assertEqual(run(KIND_OF, str(self.installed(f"usr/bin/{PACKAGE}"))).strip(), "deb")
        self.assertEqual(run(KIND_OF, PROGRAM).strip(), "none")

    def test_the_installed_program_opens_its_window(self):
        display = Display()
        home = self.tmp / "home"
        home.mkdir(exist_ok=True)
        env = dict(display.env, HOME=str(home), NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1",
                   XDG_DATA_HOME=str(home / ".local/share"), XDG_CACHE_HOME=str(home / ".cache"),
                   XDG_CONFIG_HOME=str(home / ".config"))
        program = subprocess.Popen([self.installed(f"usr/bin/{PACKAGE}")], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            windows = wait_for(lambda: find_windows(display, pid=program.pid), what="the installed program's window")
            self.assertEqual([w.title() for w in windows], ["Tarvo Lindra LMS"])
            # The class the desktop entry's StartupWMClass names is the window's.
            self.assertIn(f'"{PACKAGE}"', windows[0].prop("WM_CLASS"))
        finally:
            program.kill()
            program.wait()
            display.close()

    def test_zz_removing_the_package_removes_its_files(self):
        run(*self.dpkg, "-r", PACKAGE)
        for path in (f"usr/bin/{PACKAGE}", DESKTOP_FILE, METAINFO_FILE):
            self.assertFalse(self.installed(path).exists(), path)


if __name__ == "__main__":
    unittest.main()
