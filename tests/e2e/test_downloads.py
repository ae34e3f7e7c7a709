"""Downloads on Linux: saved into the user's download folder under a name that never replaces a
file, written under a temporary name until complete, and nothing left behind when one breaks off;
shown in a bar below the page, where a running one can be cancelled; a PDF is shown, not saved."""

import os
import time
import unittest

from harness import E2ETestCase, pixel_share, run, wait_for, window_capture
from pages import page

NOTES = bytes(range(256)) * 64  # 16 KiB

# The page follows a link whenever the test names a new step: "/step" holds "<path>#<n>".
STEPPING_PAGE = page("""<script>
    let last = "";
    function follow(path) {
      const a = document.createElement("a");
      a.href = path;
      document.body.appendChild(a);
      a.click();
      a.remove();
    }
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      if (step && step !== last) {
        last = step;
        follow(step.split("#")[0]);
      }
    }, 100);
    window.addEventListener("load", () => report("ready"));
    </script>""")


def attachment(name, data):
    return (data, "application/octet-stream", {"Content-Disposition": f'attachment; filename="{name}"'})


def breaks_off(handler):
    """Promises a megabyte and closes the connection after a kilobyte."""
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Disposition", 'attachment; filename="lecture.bin"')
    handler.send_header("Content-Length", str(1024 * 1024))
    handler.end_headers()
    handler.wfile.write(b"x" * 1024)
    handler.wfile.flush()
    handler.close_connection = True
    handler.request.shutdown(2)


def slowly(name):
    """Promises ten megabytes of `name` and sends a kilobyte every 50 ms until the other side goes away."""
    def send(handler):
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.send_header("Content-Disposition", f'attachment; filename="{name}"')
        handler.send_header("Content-Length", str(10 * 1000 * 1000))
        handler.end_headers()
        try:
            for _ in range(10 * 1000):
                handler.wfile.write(b"r" * 1000)
                handler.wfile.flush()
                time.sleep(0.05)
        except OSError:
            pass
        handler.close_connection = True
    return send


sends_slowly = slowly("recording.bin")


def red_page_pdf():
    """A one-page PDF that is one red rectangle, so a view that shows it is mostly red."""
    content = b"1 0 0 rg 20 20 572 752 re f"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def red_share(display, window):
    """The share of the window's pixels that are plainly red."""
    return pixel_share(window_capture(window), lambda r, g, b: r > 200 and g < 60 and b < 60)


class DownloadTest(E2ETestCase):
    pages = {
        "/": STEPPING_PAGE,
        "/step": ("", "text/plain", {}),
        "/course-notes.bin": attachment("course-notes.bin", NOTES),
        "/sneaky.bin": attachment("../../.profile", b"not a profile"),
        "/bashrc.bin": attachment(".bashrc", b"echo trapped"),
        "/lecture.bin": breaks_off,
    }

    def listing(self):
        return sorted(os.listdir(self.downloads))

    def test_downloads_never_replace_a_file_and_leave_no_partial_one(self):
        # The download folder as the user's folder settings name it, holding a file of the same name.
        self.downloads = os.path.join(self.home, "Downloads")
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        os.makedirs(self.downloads)
        earlier = os.path.join(self.downloads, "course-notes.bin")
        with open(earlier, "wb") as f:
            f.write(b"my own notes")

        program = self.start()
        self.assertEqual(self.server.next_report(), "ready")
        self.step("/course-notes.bin", 1)
        wait_for(lambda: "course-notes (1).bin" in self.listing(), what="the first download")
        # The page's second download of its own waits for the user, who lets it download.
        self.step("/course-notes.bin", 2)
        window = self.main_window(program)
        self.allow_page_downloads(program, window)
        wait_for(lambda: "course-notes (2).bin" in self.listing(), what="the second download")
        known = {"course-notes.bin", "course-notes (1).bin", "course-notes (2).bin"}
        self.step("/sneaky.bin", 3)
        # Its hidden temporary file shows up first; the saved file is the one that is not hidden.
        sneaky = wait_for(lambda: {n for n in self.listing() if not n.startswith(".")} - known,
                          what="a download whose name holds a path")
        self.step("/lecture.bin", 4)
        wait_for(lambda: "lecture.bin failed" in program.stderr(), what="the broken download to fail")

        # The name with a path in it lands inside the folder as a plain name (the engine and the
        # program both take the last component), and the broken download left nothing at all.
        self.assertEqual(len(sneaky), 1)
        with open(os.path.join(self.downloads, sneaky.pop()), "rb") as f:
            self.assertEqual(f.read(), b"not a profile")
        self.assertEqual(len(self.listing()), 4, self.listing())
        with open(earlier, "rb") as f:
            self.assertEqual(f.read(), b"my own notes", "the earlier file is untouched")
        for name in ("course-notes (1).bin", "course-notes (2).bin"):
            with open(os.path.join(self.downloads, name), "rb") as f:
                self.assertEqual(f.read(), NOTES)
        self.assertFalse(os.path.exists(os.path.join(self.home, ".profile")), "no name climbs out of the folder")
        self.assertIsNone(program.process.poll())
        program.end()

    def test_without_a_download_folder_files_go_to_downloads_made_in_the_home_folder(self):
        self.downloads = os.path.join(self.home, "Downloads")
        program = self.start()
        self.assertEqual(self.server.next_report(), "ready")
        self.step("/course-notes.bin", 1)
        wait_for(lambda: os.path.isdir(self.downloads) and "course-notes.bin" in self.listing(), what="the download")
        with open(os.path.join(self.downloads, "course-notes.bin"), "rb") as f:
            self.assertEqual(f.read(), NOTES)
        self.assertEqual([n for n in self.listing() if n.endswith(".part")], [])
        self.assertNotIn("course-notes.bin", os.listdir(self.home))
        program.end()

    def test_a_download_folder_that_is_the_home_folder_is_not_used_and_hidden_names_come_out_visible(self):
        # What the desktop's own tool writes once the user has deleted Downloads.
        os.makedirs(os.path.join(self.home, ".config"))
        with open(os.path.join(self.home, ".config", "user-dirs.dirs"), "w") as f:
            f.write('XDG_DOWNLOAD_DIR="$HOME/"\n')
        self.downloads = os.path.join(self.home, "Downloads")
        program = self.start()
        self.assertEqual(self.server.next_report(), "ready")
        self.step("/bashrc.bin", 1)
        wait_for(lambda: os.path.isdir(self.downloads) and "bashrc" in self.listing(), what="the download")
        with open(os.path.join(self.downloads, "bashrc"), "rb") as f:
            self.assertEqual(f.read(), b"echo trapped")
        self.assertFalse(os.path.exists(os.path.join(self.home, ".bashrc")))
        self.assertFalse(os.path.exists(os.path.join(self.home, "bashrc")))
        program.end()


# Reports its viewport's height once loaded and whenever it changes (the download bar takes some
# of it), and follows each new step the test names.
MEASURING_PAGE = page("""<script>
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


class DownloadBarTest(E2ETestCase):
    pages = {
        "/": MEASURING_PAGE,
        "/step": ("", "text/plain", {}),
        "/recording.bin": sends_slowly,
        "/course-notes.bin": attachment("course-notes.bin", NOTES),
        "/handout.pdf": (red_page_pdf(), "application/pdf", {}),
    }

    def listing(self):
        return self.downloaded()

    def click(self, window, x, y):
        run("xdotool", "mousemove", "--window", window.id, str(x), str(y), "click", "1", env=self.display.env)

    def test_the_bar_shows_downloads_cancels_them_and_a_pdf_is_shown_not_saved(self):
        program = self.start()
        window = self.main_window(program)
        full = window.client_geometry()[3]
        self.report_height(lambda h: h == full)

        # A download takes a bar below the page, which is then shorter.
        self.step("/recording.bin", 1)
        wait_for(lambda: any(n.startswith(".download-") and n.endswith(".part") for n in self.listing()),
                 what="the slow download")
        with_bar = self.report_height(lambda h: h < full)
        self.screenshot("download-bar-running.png", window)

        # Its Cancel button sits at the right end of the bar's only row: a click leaves nothing.
        width = window.client_geometry()[2]
        button = (width - 26, with_bar + (full - with_bar) // 2)
        self.click(window, *button)
        wait_for(lambda: not any("recording" in n for n in self.listing()), what="the cancelled download to go")
        self.screenshot("download-bar-cancelled.png", window)
        # Where Cancel was, the finished row has its button to leave the list: the bar goes.
        self.click(window, *button)
        self.report_height(lambda h: h == full)

        # The page's second download of its own: the user lets it download.
        self.step("/course-notes.bin", 2)
        self.allow_page_downloads(program, window)
        wait_for(lambda: "course-notes.bin" in self.listing(), what="the download")
        self.report_height(lambda h: h < full)
        with open(os.path.join(self.download_folder, "course-notes.bin"), "rb") as f:
            self.assertEqual(f.read(), NOTES)
        self.screenshot("download-bar-done.png", window)

        # A PDF opens in the view (the page is then mostly the document's red) and is not saved.
        self.step("/handout.pdf", 3)
        self.server.wait_for_request("/handout.pdf")
        wait_for(lambda: red_share(self.display, window) > 0.2, what="the PDF to be shown")
        self.screenshot("pdf.png", window)
        self.assertEqual([n for n in self.listing() if "handout" in n], [])
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
