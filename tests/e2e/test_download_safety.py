"""What a hostile (or merely broken) page cannot do with downloads: a download cut off before its
announced length is a failure that leaves nothing behind and can be retried; a name as long as
the file system takes is saved; a file that can run (a launcher, a program under a harmless
name) is never opened from the bar; a page's second download of its own asks first, and Block
keeps it out; a page runs only a few downloads at once, and closing the window cancels them
without leaving a partial file."""

import os
import unittest
import urllib.parse

from desktop import content_type, install_recorder, recorded_calls
from harness import E2ETestCase, run, wait_for
from pages import page
# Follows a link whenever the test names a new step: downloads the page starts by itself, with
# no click of the user's.
from test_downloads import STEPPING_PAGE, slowly

# A link over the whole page, for the user to click.
LINK_PAGE = page("""<a href="/first.bin" style="display: block; height: 100vh">Week 1 notes</a>
    <script>window.addEventListener("load", () => report("ready"));</script>""", head="<style>body { margin: 0; }</style>")

CJK_NAME = "講" * 80  # 240 bytes
LONGEST_NAME = "n" * 251 + ".pdf"  # 255 bytes, as long as a file system takes
ELF = b"\x7fELF\x02\x01\x01\x00" + bytes(56)


def attachment(name, data, content_type="application/octet-stream"):
    disposition = f"attachment; filename*=UTF-8''{urllib.parse.quote(name)}"
    return (data, content_type, {"Content-Disposition": disposition})


def cut_off(handler):
    """Announces 3,000,000 bytes and, after 100,000, closes the connection as a finished one is
    closed (TLS close_notify): the engine itself calls such a download finished."""
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Content-Disposition", 'attachment; filename="broken-notes.bin"')
    handler.send_header("Content-Length", "3000000")
    handler.send_header("Connection", "close")
    handler.end_headers()
    handler.wfile.write(b"n" * 100_000)
    handler.wfile.flush()
    handler.close_connection = True
    try:
        handler.request.unwrap()
    except OSError:
        pass


class DownloadSafetyTest(E2ETestCase):
    pages = {
        "/": STEPPING_PAGE,
        "/step": ("", "text/plain", {}),
        "/links.html": LINK_PAGE,
        "/broken-notes.bin": cut_off,
        "/cjk": attachment(CJK_NAME, b"lecture notes"),
        "/longest": attachment(LONGEST_NAME, b"the longest name"),
        "/syllabus": attachment("Syllabus\u202efdp.jar", b"PK"),
        "/tool": attachment("course-tool.desktop", b"[Desktop Entry]\nType=Application\nName=Tool\nExec=sh -c true\n"),
        "/handout": attachment("handout.pdf", ELF),
        "/notes": attachment("week 3 notes.txt", b"read chapter 3\n"),
        "/first.bin": attachment("first.bin", b"1" * 4096),
        "/second.bin": attachment("second.bin", b"2" * 4096),
        **{f"/slow-{n}.bin": slowly(f"slow-{n}.bin") for n in range(1, 5)},
    }

    def listing(self):
        return self.downloaded()

    def start_page(self):
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report(), "ready")
        return program, window

    def key(self, window, key):
        self.press_in_front(window, key)

    def test_a_cut_off_download_fails_leaves_nothing_and_can_be_retried(self):
        program, window = self.start_page()
        self.step("/broken-notes.bin")
        reason = "the download of broken-notes.bin failed: the connection ended after 100.0 kB of 3.0 MB"
        wait_for(lambda: reason in program.stderr(), what="the cut-off download to fail")
        self.assertEqual(self.listing(), [], "nothing under its name, and no hidden file")
        self.screenshot("download-cut-off.png", window)

        # Retry (Alt+R on the row) asks the server again, as the user's own download: no question.
        self.key(window, "alt+r")
        wait_for(lambda: program.stderr().count(reason) == 2, what="the retried download to fail too")
        self.assertEqual(len([r for r in self.server.requests if r[1] == "/broken-notes.bin"]), 2)
        self.assertNotIn("may download several files", program.stderr())
        self.assertEqual(self.listing(), [])
        self.assertIsNone(program.process.poll())
        program.end()

    def test_names_as_long_as_the_file_system_takes_are_saved(self):
        program, window = self.start_page()
        self.step("/cjk")
        wait_for(lambda: CJK_NAME in self.listing(), what="the 240-byte name")
        self.step("/longest")
        self.allow_page_downloads(program, window)
        wait_for(lambda: LONGEST_NAME in self.listing(), what="the 255-byte name")
        with open(os.path.join(self.download_folder, CJK_NAME), "rb") as f:
            self.assertEqual(f.read(), b"lecture notes")
        self.assertEqual(self.listing(), sorted([CJK_NAME, LONGEST_NAME]))
        self.assertNotIn("too long", program.stderr())
        program.end()

    def test_a_name_keeps_no_text_direction_character(self):
        program, window = self.start_page()
        self.step("/syllabus")
        saved = wait_for(lambda: [n for n in self.listing() if n.startswith("Syllabus")], what="the syllabus")
        # The name reads as it is: a Java archive, not a PDF (the engine puts "_" in its place).
        self.assertEqual(len(saved), 1)
        self.assertNotIn("\u202e", saved[0])
        self.assertTrue(saved[0].endswith("fdp.jar"), saved[0])
        program.end()

    def test_files_that_can_run_are_never_opened_from_the_bar(self):
        # Default programs for the three files' types that record being started.
        data_home = os.path.join(self.home, ".local", "share")
        scratch = os.path.join(self.home, ".test")
        os.makedirs(scratch)
        env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=data_home)
        types = {}
        for name, data in (("course-tool.desktop", b"[Desktop Entry]\n"), ("handout.pdf", b"%PDF-1.4\n"),
                           ("week 3 notes.txt", b"read\n")):
            sample = os.path.join(scratch, name)
            with open(sample, "wb") as f:
                f.write(data)
            types[name] = content_type(sample, env)
        openers = {name: install_recorder(data_home, scratch, f"lindra-recorder-{i}", [types[name]])
                   for i, name in enumerate(types)}

        program, window = self.start_page()
        # A launcher, then a program named as a PDF: their rows offer no Open, so Alt+O does nothing.
        self.step("/tool")
        wait_for(lambda: "course-tool.desktop" in self.listing(), what="the launcher")
        self.key(window, "alt+o")
        self.step("/handout")
        self.allow_page_downloads(program, window)
        wait_for(lambda: "handout.pdf" in self.listing(), what="the program named as a PDF")
        self.key(window, "alt+o")
        self.screenshot("download-bar-no-open.png", window)
        # Notes: their row's Open (the only one on the bar) starts their program.
        self.step("/notes")
        wait_for(lambda: "week 3 notes.txt" in self.listing(), what="the notes")
        self.key(window, "alt+o")
        wait_for(lambda: recorded_calls(openers["week 3 notes.txt"]), what="the notes' program")
        self.assertEqual(recorded_calls(openers["week 3 notes.txt"]), [[os.path.join(self.download_folder, "week 3 notes.txt")]])
        self.assertEqual(recorded_calls(openers["course-tool.desktop"]), [])
        self.assertEqual(recorded_calls(openers["handout.pdf"]), [])
        program.end()

    def test_downloads_the_user_clicks_are_never_asked_about(self):
        program, window = self.start_page()
        self.step("/links.html")
        self.assertEqual(self.server.next_report(), "ready")
        x, y, width, height = window.client_geometry()
        for saved in ("first.bin", "first (1).bin", "first (2).bin"):
            run("xdotool", "mousemove", str(x + width // 2), str(y + height // 3), "click", "1", env=self.display.env)
            wait_for(lambda: saved in self.listing(), what=saved)
        self.assertNotIn("may download several files", program.stderr())
        program.end()

    def test_block_keeps_a_pages_further_downloads_out(self):
        program, window = self.start_page()
        self.step("/first.bin")
        wait_for(lambda: "first.bin" in self.listing(), what="the page's first download")
        self.step("/second.bin")
        wait_for(lambda: "may download several files" in program.stderr(), what="the question")
        self.screenshot("download-question.png", window)
        self.answer_prompt(window, "alt+b")
        wait_for(lambda: "refused a download the page started on its own" in program.stderr(), what="the refusal")
        self.step("/second.bin")
        wait_for(lambda: program.stderr().count("refused a download the page started on its own") == 2,
                 what="the page's next try to be refused without a question")
        self.assertEqual(program.stderr().count("may download several files"), 1)
        self.assertEqual(self.listing(), ["first.bin"])
        program.end()

    def test_a_page_runs_a_few_downloads_and_closing_the_window_leaves_no_partial_file(self):
        program, window = self.start_page()

        def partial():
            return [n for n in self.listing() if n.endswith(".part")]

        self.step("/slow-1.bin")
        wait_for(lambda: len(partial()) == 1, what="the first download")
        self.step("/slow-2.bin")
        self.allow_page_downloads(program, window)
        wait_for(lambda: len(partial()) == 2, what="the second download")
        self.step("/slow-3.bin")
        wait_for(lambda: len(partial()) == 3, what="the third download")
        self.step("/slow-4.bin")
        wait_for(lambda: "not started: this page has 3 downloads running already" in program.stderr(),
                 what="the fourth to be refused")
        self.assertEqual(len(partial()), 3)
        self.screenshot("download-bar-three-running.png", window)

        window.close()
        self.assertEqual(program.wait(), 0)
        self.assertEqual(self.listing(), [], "no partial file, nothing under a final name")


if __name__ == "__main__":
    unittest.main()
