"""The Windows program under Wine, on an X server of its own with a window manager, as a user on a
machine without the web view runtime sees it: the missing-runtime dialog, and the program ending
with exit code 101 and the set-up failure on standard error once the dialog is dismissed with
Escape. The screenshot of the dialog is kept in LINDRA_SCREENSHOT_DIR."""
import os
import pathlib
import shutil
import subprocess
import time
import unittest

WINE_RUN = os.environ["LINDRA_WINE_RUN"]
PROGRAM = os.environ["LINDRA_PROGRAM"]
BADURL_PROGRAM = os.environ["LINDRA_BADURL_PROGRAM"]
SCREENSHOT_DIR = pathlib.Path(os.environ["LINDRA_SCREENSHOT_DIR"])


class Display:
    """Xvfb on a free display number, with openbox so that windows get focus as on a desktop."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.window_manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        time.sleep(1)
        return self

    def __exit__(self, *exc):
        for process in (self.window_manager, self.xvfb):
            process.terminate()
            process.wait(timeout=10)

    def find_window(self, title, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=self.env,
                                   capture_output=True, text=True)
            if found.stdout.strip():
                return found.stdout.split()[0]
            time.sleep(0.5)
        return None

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", str(path)], env=self.env, check=True)

    def key(self, window, key):
        subprocess.run(["xdotool", "windowactivate", "--sync", window], env=self.env, check=False,
                       capture_output=True)
        subprocess.run(["xdotool", "key", key], env=self.env, check=True)


class ProgramTest(unittest.TestCase):
    def test_without_runtime_shows_the_dialog_and_escape_ends_with_101(self):
        with Display() as display:
            program = subprocess.Popen([WINE_RUN, PROGRAM], env=display.env, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, text=True)
            try:
                dialog = display.find_window("Error", timeout=120)
                self.assertIsNotNone(dialog, "the missing-runtime dialog did not appear")
                self.assertIsNotNone(display.find_window("Tarvo Lindra LMS", timeout=5), "no main window")
                time.sleep(1)  # let the dialog paint before the picture is taken
                display.screenshot(SCREENSHOT_DIR / "missing-runtime-dialog.png")
                display.key(dialog, "Escape")
                _, stderr = program.communicate(timeout=60)
            finally:
                if program.poll() is None:
                    program.kill()
                    program.wait()
        self.assertEqual(program.returncode, 101, stderr)
        self.assertIn("Failed to setup app: Could not find the webview runtime, make sure it is installed\n", stderr)

    def test_a_context_that_cannot_be_built_ends_with_101_before_any_window(self):
        with Display() as display:
            result = subprocess.run([WINE_RUN, BADURL_PROGRAM], env=display.env, capture_output=True, text=True,
                                    timeout=120)
            self.assertIsNone(display.find_window("Tarvo Lindra LMS", timeout=1))
        self.assertEqual(result.returncode, 101, result.stderr)
        self.assertIn("the generated application context failed during creation", result.stderr)


if __name__ == "__main__":
    unittest.main()
