"""The Windows program under Wine, on an X server of its own with a window manager, as a user on a
machine without the web view runtime sees it: the missing-runtime dialog, and the program ending
with exit code 101 and the set-up failure on standard error once the dialog is dismissed with
Escape. The screenshot of the dialog is kept in LINDRA_SCREENSHOT_DIR.

Where the main window lies is read inside a Wine desktop of a chosen size and scale, by a probe that
runs beside the program while its dialog is open."""
import os
import pathlib
import subprocess
import time
import unittest

WINE_RUN = os.environ["LINDRA_WINE_RUN"]
PROGRAM = os.environ["LINDRA_PROGRAM"]
BADURL_PROGRAM = os.environ["LINDRA_BADURL_PROGRAM"]
SCREENSHOT_DIR = pathlib.Path(os.environ["LINDRA_SCREENSHOT_DIR"])
WINDOW_PROBE = os.environ["LINDRA_WINDOW_PROBE"]
TITLE = "Tarvo Lindra LMS"


class Display:
    """Xvfb on a free display number, with openbox so that windows get focus as on a desktop."""

    def __init__(self, size="1920x1080"):
        self.size = size

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.size + "x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            self.name = ":" + numbers.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.name)
        self.window_manager = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL)
        # Windows get focus as on a desktop only once the window manager has taken the screen.
        deadline = time.monotonic() + 30
        while not self._window_manager_ready():
            if time.monotonic() > deadline or self.window_manager.poll() is not None:
                self.__exit__()
                raise AssertionError(f"openbox did not take display {self.name} within 30 s")
            time.sleep(0.1)
        return self

    def _window_manager_ready(self):
        said = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                              text=True)
        return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in said.stdout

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


class Placement:
    """One line of the window probe: the main window's frame and client area, the work area and the
    screen, in physical pixels."""

    def __init__(self, line):
        words = line.split()
        numbers = {}
        key = None
        for word in words:
            if word.lstrip("-").isdigit():
                numbers.setdefault(key, []).append(int(word))
            else:
                key = word
        self.window = numbers["window"]
        self.client = numbers["client"]
        self.work = numbers["work"]
        self.screen = numbers["screen"]
        self.dpi = numbers["dpi"][0]
        self.line = line

    def inside(self, area):
        left, top, right, bottom = self.window
        return area[0] <= left and area[1] <= top and right <= area[2] and bottom <= area[3]


def placement_in_wine_desktop(size, log_pixels=None):
    """Starts the program in a Wine desktop of `size` ("WxH") and reads where its main window lies.
    Without the runtime the program waits in its dialog, which leaves the window where it was put.
    A scale other than 100 % gets a prefix of its own, since the setting stays in the prefix."""
    width, height = (int(n) for n in size.split("x"))
    env_extra = {"LINDRA_WINE_DESKTOP": size}
    if log_pixels is not None:
        env_extra.update(LINDRA_WINE_LOG_PIXELS=str(log_pixels), LINDRA_WINE_PREFIX="wine-prefix-dpi%d" % log_pixels)
    # The X screen holds the whole Wine desktop and its frame.
    with Display("%dx%d" % (width + 200, height + 200)) as display:
        env = dict(display.env, **env_extra)
        output = SCREENSHOT_DIR / ("placement-%s-%s.txt" % (size, log_pixels or 96))
        output.unlink(missing_ok=True)
        program = subprocess.Popen([WINE_RUN, PROGRAM], env=env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        # The probe's Wine desktop process stays with the desktop, so the probe is not waited for:
        # its file says when it is done, and the end of the Wine session ends them all.
        probe = subprocess.Popen([WINE_RUN, WINDOW_PROBE, TITLE, "Z:" + str(output).replace("/", "\\")],
                                 env=dict(env, LINDRA_WINE_WAIT="0"), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, text=True)
        try:
            deadline = time.monotonic() + 240
            while not output.exists() and probe.poll() is None and time.monotonic() < deadline:
                time.sleep(0.5)
            time.sleep(1)  # the probe's file complete, and the dialog painted for the picture
            display.screenshot(SCREENSHOT_DIR / ("wine-desktop-%s-%s.png" % (size, log_pixels or 96)))
        finally:
            subprocess.run(["wineserver", "-k"], env=dict(env, WINEPREFIX=wine_prefix(env)), capture_output=True)
            _, probe_errors = probe.communicate(timeout=60)
            program.wait(timeout=60)
        if not output.exists():
            raise AssertionError("the probe found no main window: %s" % probe_errors)
        return Placement(output.read_text())


def wine_prefix(env):
    """The prefix that wine-run uses for the program's build tree."""
    build = pathlib.Path(PROGRAM).resolve().parent
    while not (build / "CMakeCache.txt").exists():
        build = build.parent
    return str(build / env.get("LINDRA_WINE_PREFIX", "wine-prefix"))


class ScreenTest(unittest.TestCase):
    def test_on_a_1366x768_screen_the_whole_window_lies_on_the_work_area(self):
        placed = placement_in_wine_desktop("1366x768")
        self.assertEqual(placed.screen, [1366, 768], placed.line)
        self.assertTrue(placed.inside(placed.work), placed.line)
        # The window is as large as the work area lets it be, not a small default.
        left, top, right, bottom = placed.window
        work_width, work_height = placed.work[2] - placed.work[0], placed.work[3] - placed.work[1]
        self.assertGreater(right - left, work_width * 0.9, placed.line)
        self.assertGreater(bottom - top, work_height * 0.9, placed.line)

    def test_at_150_percent_on_a_large_screen_the_client_area_is_one_and_a_half_times_the_size(self):
        placed = placement_in_wine_desktop("2560x1600", log_pixels=144)
        self.assertEqual(placed.dpi, 144, placed.line)
        self.assertEqual(placed.client, [2160, 1380], placed.line)
        self.assertTrue(placed.inside(placed.work), placed.line)


if __name__ == "__main__":
    unittest.main()
