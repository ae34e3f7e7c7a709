"""Handing a finished download to the desktop: the download bar's Open starts the program the
desktop names as the default for the file's type, and Show in Folder asks the desktop's file
manager (org.freedesktop.FileManager1 on the session bus) to show the file, or, with none there,
opens the folder with the default program for folders.

The desktop is the test's own: a private session bus with a stand-in file manager on it, and
default programs registered in the test's XDG_DATA_HOME that record how they were started."""

import os
import pathlib
import subprocess
import unittest

from desktop import DesktopServices, SessionBus, content_type, install_recorder, recorded_calls
from harness import E2ETestCase, run, wait_for
from pages import page

NAME = "week 3 notes.txt"
NOTES = "".join(f"{n}. read chapter {n}\n" for n in range(1, 200)).encode()

# Reports its viewport's height once loaded and whenever it changes (the download bar takes some
# of it), and follows each new step the test names.
STEPPING_PAGE = page("""<script>
    let last = "";
    const tell = () => report({height: window.innerHeight});
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(tell, 100)));
    window.addEventListener("resize", tell);
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      if (step && step !== last) {
        last = step;
        const a = document.createElement("a");
        a.href = step.split("#")[0];
        document.body.appendChild(a);
        a.click();
        a.remove();
      }
    }, 100);
    </script>""")


class DesktopHandoffTest(E2ETestCase):
    pages = {
        "/": STEPPING_PAGE,
        "/step": ("", "text/plain", {}),
        "/notes": (NOTES, "application/octet-stream", {"Content-Disposition": f'attachment; filename="{NAME}"'}),
    }

    def setUp(self):
        super().setUp()
        self.scratch = os.path.join(self.home, ".test")
        os.makedirs(self.scratch)
        # The default programs, registered where the desktop looks for the user's own: for the
        # downloaded file's type (as the desktop's file library names it) and for folders.
        sample = os.path.join(self.scratch, "sample", NAME)
        os.makedirs(os.path.dirname(sample))
        with open(sample, "wb") as f:
            f.write(NOTES)
        data_home = os.path.join(self.home, ".local", "share")
        self.file_type = content_type(sample, dict(os.environ, HOME=self.home, XDG_DATA_HOME=data_home))
        self.file_opener = install_recorder(data_home, self.scratch, "lindra-file-recorder", [self.file_type])
        self.folder_opener = install_recorder(data_home, self.scratch, "lindra-folder-recorder", ["inode/directory"])
        self.bus = SessionBus(os.path.join(self.scratch, "bus"))
        self.addCleanup(self.bus.close)

    def download(self):
        """Starts the program, downloads the notes and returns the window and the bar's rows."""
        program = self.start(extra_env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        window = self.main_window(program)
        full = window.client_geometry()[3]
        self.report_height(lambda h: h == full)
        self.step("/notes")
        saved = os.path.join(self.download_folder, NAME)
        wait_for(lambda: os.path.exists(saved), what="the download")
        with_bar = self.report_height(lambda h: h < full)
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), NOTES)
        return program, window, saved, (with_bar, full)

    def bar_buttons(self, window, rows):
        """The framed buttons of the bar's row, left to right, as (left, right) client columns,
        once the window shows the two of them (Open and Show in Folder)."""
        return wait_for(lambda: (lambda found: found if len(found) == 2 else None)(self.framed_buttons(window, rows)),
                        what="the bar's Open and Show in Folder buttons")

    def framed_buttons(self, window, rows):
        """Found in the window's pixels: a framed button's left and right borders are the only
        tall unbroken strokes at the right end of the row (letters and the flat close icon after
        the buttons are much shorter)."""
        width = window.client_geometry()[2]
        data = subprocess.run(["import", "-window", window.id, "-depth", "8", "rgb:-"], env=self.display.env,
                              capture_output=True, check=True).stdout
        top, bottom = rows

        def pixel(col, row):
            offset = (row * width + col) * 3
            return data[offset:offset + 3]

        background = pixel(width - 2, (top + bottom) // 2)

        def differs(p):
            return max(abs(a - b) for a, b in zip(p, background)) > 24

        def longest_run(col):
            best = run_length = 0
            for row in range(top + 2, bottom):
                run_length = run_length + 1 if differs(pixel(col, row)) else 0
                best = max(best, run_length)
            return best

        tall = (bottom - top) // 2
        strokes = [col for col in range(width // 2, width) if longest_run(col) >= tall]
        # Adjacent columns are one stroke; the strokes pair up as a button's two sides.
        edges = []
        for col in strokes:
            if edges and col - edges[-1][1] <= 2:
                edges[-1][1] = col
            else:
                edges.append([col, col])
        if len(edges) % 2:
            return []
        return [(edges[i][0], edges[i + 1][1]) for i in range(0, len(edges), 2)]

    def click(self, window, column, rows):
        run("xdotool", "mousemove", "--window", window.id, str(column), str((rows[0] + rows[1]) // 2), "click", "1",
            env=self.display.env)

    def test_open_and_show_in_folder_reach_the_desktop(self):
        services = DesktopServices(self.bus.env(self.display.env), file_manager=True)
        self.addCleanup(services.close)
        program, window, saved, rows = self.download()
        (open_left, open_right), (show_left, show_right) = self.bar_buttons(window, rows)
        self.screenshot("download-bar-handoff.png", window)
        self.assertGreater(show_right - show_left, open_right - open_left, "Show in Folder has the longer label")

        # Open: the default program for the file's type is started with the file.
        self.click(window, (open_left + open_right) // 2, rows)
        wait_for(lambda: recorded_calls(self.file_opener), what="the file's default program to start")
        self.assertEqual(recorded_calls(self.file_opener), [[saved]])

        # Show in Folder: the file manager is asked to show the file itself.
        self.click(window, (show_left + show_right) // 2, rows)
        shown = services.call("ShowItems", "the file manager to be asked")
        self.assertEqual(shown["uris"], [pathlib.Path(saved).as_uri()])
        self.assertEqual(services.calls("ShowFolders"), [])
        self.assertEqual(recorded_calls(self.file_opener), [[saved]], "Open was not repeated")
        self.assertIsNone(program.process.poll())
        program.end()

    def test_without_a_file_manager_show_in_folder_opens_the_folder(self):
        program, window, saved, rows = self.download()
        show_left, show_right = self.bar_buttons(window, rows)[1]

        # Nobody owns the file manager's name on the bus: the folder goes to its default program.
        self.click(window, (show_left + show_right) // 2, rows)
        wait_for(lambda: recorded_calls(self.folder_opener), what="the folders' default program to start")
        self.assertEqual(recorded_calls(self.folder_opener), [[os.path.dirname(saved)]])
        self.assertEqual(recorded_calls(self.file_opener), [], "the file itself is not opened")
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
