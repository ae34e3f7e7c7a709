"""Downloads on Linux: saved into the user's download folder under a name that never replaces a
file, written under a temporary name until complete, and nothing left behind when one breaks off."""

import os
import unittest

from harness import E2ETestCase, wait_for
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


class DownloadTest(E2ETestCase):
    pages = {
        "/": STEPPING_PAGE,
        "/step": ("", "text/plain", {}),
        "/course-notes.bin": attachment("course-notes.bin", NOTES),
        "/sneaky.bin": attachment("../../.profile", b"not a profile"),
        "/lecture.bin": breaks_off,
    }

    def step(self, number, path):
        self.server.pages["/step"] = (f"{path}#{number}", "text/plain", {})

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
        self.step(1, "/course-notes.bin")
        wait_for(lambda: "course-notes (1).bin" in self.listing(), what="the first download")
        self.step(2, "/course-notes.bin")
        wait_for(lambda: "course-notes (2).bin" in self.listing(), what="the second download")
        known = {"course-notes.bin", "course-notes (1).bin", "course-notes (2).bin"}
        self.step(3, "/sneaky.bin")
        sneaky = wait_for(lambda: set(self.listing()) - known, what="a download whose name holds a path")
        self.step(4, "/lecture.bin")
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
        program.kill()

    def test_without_a_download_folder_files_go_to_the_home_folder(self):
        self.downloads = self.home
        program = self.start()
        self.assertEqual(self.server.next_report(), "ready")
        self.step(1, "/course-notes.bin")
        wait_for(lambda: "course-notes.bin" in self.listing(), what="the download")
        with open(os.path.join(self.home, "course-notes.bin"), "rb") as f:
            self.assertEqual(f.read(), NOTES)
        self.assertEqual([n for n in self.listing() if n.endswith(".part")], [])
        program.kill()


if __name__ == "__main__":
    unittest.main()
