"""packaging/set-package-kind on copies of real executables and on small fixtures.

Environment: LINDRA_SET_PACKAGE_KIND (the tool), LINDRA_PROGRAM (the program as built),
LINDRA_PROBE (a program that prints its own package kind), LINDRA_PACKAGE_KIND_OF (prints the
kind the query answers for the marker inside a file).
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

TOOL = os.environ["LINDRA_SET_PACKAGE_KIND"]
PROGRAM = os.environ["LINDRA_PROGRAM"]
PROBE = os.environ["LINDRA_PROBE"]
KIND_OF = os.environ["LINDRA_PACKAGE_KIND_OF"]
PREFIX = b"tarvo-lindra.pkgkind.v1:"
KINDS = {"DEB": "deb", "RPM": "rpm", "APP": "appimage", "MSI": "msi", "NSS": "nsis"}


def set_kind(path, code):
    return subprocess.run([sys.executable, TOOL, str(path), code], capture_output=True, text=True)


def kind_of(path):
    return subprocess.run([KIND_OF, str(path)], capture_output=True, text=True, check=True).stdout.strip()


class SetPackageKindTest(unittest.TestCase):
    def setUp(self):
        self.tmp = Path(tempfile.mkdtemp(prefix="set-package-kind-"))

    def tearDown(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def copy(self, source, name):
        target = self.tmp / name
        shutil.copy2(source, target)
        return target

    def test_the_built_program_holds_the_prefix_once_and_answers_none(self):
        data = Path(PROGRAM).read_bytes()
        self.assertEqual(data.count(PREFIX), 1)
        at = data.find(PREFIX)
        self.assertEqual(data[at:at + 27], PREFIX + b"UNK")
        self.assertEqual(kind_of(PROGRAM), "none")

    def test_each_code_is_written_into_a_copy_of_the_program_and_nothing_else_changes(self):
        original = Path(PROGRAM).read_bytes()
        at = original.find(PREFIX) + len(PREFIX)
        for code, kind in KINDS.items():
            with self.subTest(code=code):
                copy = self.copy(PROGRAM, f"program-{code}")
                result = set_kind(copy, code)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(kind_of(copy), kind)
                rewritten = copy.read_bytes()
                self.assertEqual(rewritten[:at] + rewritten[at + 3:], original[:at] + original[at + 3:])
                self.assertEqual(rewritten[at:at + 3], code.encode())
                self.assertTrue(os.stat(copy).st_mode & stat.S_IXUSR, "the copy stays executable")
        self.assertEqual(Path(PROGRAM).read_bytes(), original, "the built program is left alone")

    def test_a_rewritten_code_replaces_an_earlier_one(self):
        copy = self.copy(PROGRAM, "program")
        self.assertEqual(set_kind(copy, "MSI").returncode, 0)
        self.assertEqual(set_kind(copy, "NSS").returncode, 0)
        self.assertEqual(kind_of(copy), "nsis")

    def test_the_running_program_answers_the_code_written_into_it(self):
        unwritten = self.copy(PROBE, "probe-unwritten")
        self.assertEqual(subprocess.run([unwritten], capture_output=True, text=True, check=True).stdout, "none\n")
        for code, kind in KINDS.items():
            with self.subTest(code=code):
                copy = self.copy(PROBE, f"probe-{code}")
                result = set_kind(copy, code)
                self.assertEqual(result.returncode, 0, result.stderr)
                answer = subprocess.run([copy], capture_output=True, text=True, check=True).stdout
                self.assertEqual(answer, kind + "\n")

    def test_files_without_exactly_one_whole_marker_are_refused_and_left_alone(self):
        cases = {
            "no marker": (b"\x7fELF" + bytes(range(256)) * 4, "was not found"),
            "two markers": (b"head" + PREFIX + b"UNK" + b"middle" + PREFIX + b"UNK" + b"tail", "occurs 2 times"),
            "two markers, one rewritten": (PREFIX + b"DEB" + PREFIX + b"UNK", "occurs 2 times"),
            "marker cut off by the end": (b"head" + PREFIX + b"UN", "cut off by the end of the file"),
            "prefix with one byte changed": (b"head" + PREFIX[:-1] + b";UNK", "was not found"),
            "empty file": (b"", "was not found"),
        }
        for what, (content, message) in cases.items():
            with self.subTest(what):
                fixture = self.tmp / "fixture"
                fixture.write_bytes(content)
                result = set_kind(fixture, "DEB")
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertIn("error", result.stderr)
                self.assertEqual(fixture.read_bytes(), content)

    def test_unknown_codes_are_refused_and_the_file_is_left_alone(self):
        copy = self.copy(PROGRAM, "program")
        before = copy.read_bytes()
        for code in ("UNK", "deb", "DEBS", "DE", "XYZ", "NSI", ""):
            with self.subTest(code=code):
                result = set_kind(copy, code)
                self.assertEqual(result.returncode, 1)
                self.assertIn("unknown package-kind code", result.stderr)
                self.assertEqual(copy.read_bytes(), before)

    def test_a_missing_file_and_wrong_arguments_are_reported(self):
        result = set_kind(self.tmp / "absent", "DEB")
        self.assertEqual(result.returncode, 1)
        self.assertIn("cannot read", result.stderr)
        usage = subprocess.run([sys.executable, TOOL, PROGRAM], capture_output=True, text=True)
        self.assertEqual(usage.returncode, 2)
        self.assertIn("usage", usage.stderr)


if __name__ == "__main__":
    unittest.main()
