"""The page's web content process, ended or stuck: a killed process leaves a page of the
program's own that says so, with Reload (Enter, F5); a page in an endless loop gets a notice with
Wait and Reload, which goes by itself when the page answers again, and F5 reloads it at once."""

import os
import signal
import time
import unittest

from harness import E2ETestCase, near, pixel_share, process_tree, program_pid, run, wait_for, window_capture
from pages import page

# Reports when shown, with its height; "h" loops for ever, "b" is busy for a while and then
# reports that it is done. Each says so before it starts.
COURSE = page("""<p>Course page</p>
<script>
  const tell = (what) => report({what, height: innerHeight});
  addEventListener("pageshow", () => tell("shown"));
  addEventListener("resize", () => tell("resized"));
  document.addEventListener("keydown", (e) => {
    if (e.key === "h") {
      report_now({what: "stuck", height: innerHeight});
      for (;;) {}
    }
    if (e.key === "b") {
      report_now({what: "busy", height: innerHeight});
      const until = Date.now() + 9000;
      while (Date.now() < until) {}
      tell("done");
    }
  });
</script>""")


def blue_pixels(window):
    """How many pixels of the window are the blue of the program's page buttons (#3584e4)."""
    data = window_capture(window)
    share = pixel_share(data, near((0x35, 0x84, 0xE4), 12))
    return round(share * (len(data) // 3))


def web_processes(program):
    out = []
    for pid in process_tree(program_pid(program))[1:]:
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if b"WebKitWebProcess" in f.read().split(b"\0")[0]:
                    out.append(pid)
        except OSError:
            pass
    return out


class PageProcessTest(E2ETestCase):
    pages = {"/": COURSE}

    def open(self):
        program = self.start()
        window = self.main_window(program)
        shown = self.expect("shown")
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
        x, y, _w, _h = window.client_geometry()
        run("xdotool", "mousemove", str(x + 700), str(y + 400), "click", "1", env=self.display.env)
        return program, window, shown["height"]

    def expect(self, what, ok=lambda r: True):
        return self.report_that(lambda seen: seen["what"] == what and ok(seen), what)

    def key(self, *keys):
        run("xdotool", "key", *keys, env=self.display.env)

    def loads(self):
        return len([r for r in self.server.requests if r[0] == "GET" and r[1] == "/"])

    def kill_web_process(self, program):
        processes = wait_for(lambda: web_processes(program), what="the web process")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)

    def test_a_killed_page_says_so_and_reload_brings_it_back(self):
        program, window, _full = self.open()
        for reload_key, count in (("Return", 1), ("F5", 2)):
            loads = self.loads()
            self.kill_web_process(program)
            wait_for(lambda: program.stderr().count("the web process of https://127.0.0.1") == count,
                     what="the crash to be noticed")
            # The program's page, with its Reload button, in place of the frozen page.
            wait_for(lambda: blue_pixels(window) > 1000, what="the crashed page's Reload button")
            if count == 1:
                self.screenshot("page-crashed.png", window)
            # Nothing loads the page by itself meanwhile.
            time.sleep(1)
            self.assertEqual(self.loads(), loads)
            # Reload is focused on the page (Enter), and F5 works as anywhere.
            self.key(reload_key)
            self.expect("shown")
            self.assertEqual(self.loads(), loads + 1)
        self.assertIsNone(program.process.poll())

    def test_a_stuck_page_offers_wait_and_reload(self):
        program, window, full = self.open()
        # A page that comes back by itself: the notice shows and goes again without a word.
        self.key("b")
        self.expect("busy")
        self.key("x")  # input the stuck page does not take: the engine notices it is stuck
        wait_for(lambda: "is not responding" in program.stderr(), what="the notice")
        self.screenshot("page-not-responding.png", window)
        self.expect("done")
        wait_for(lambda: "the page answers again" in program.stderr(), what="the notice to go")
        self.expect("resized", lambda r: r["height"] == full)

        # A page that stays stuck: Reload (Alt+R) ends its process and loads it again.
        loads = self.loads()
        self.key("h")
        self.expect("stuck")
        self.key("x")
        wait_for(lambda: program.stderr().count("is not responding") == 2, what="the notice again")
        self.wait_notice_takes_answers(program, 2)
        self.key("alt+r")
        self.expect("shown", lambda r: r["height"] == full)
        self.assertEqual(self.loads(), loads + 1)
        self.assertIn("the stuck page is reloaded", program.stderr())

        # Stuck again: F5 does not wait behind the stuck script but reloads at once, as Reload.
        self.key("h")
        self.expect("stuck")
        self.key("x")
        wait_for(lambda: program.stderr().count("is not responding") == 3, what="the notice a third time")
        self.key("F5")
        self.expect("shown", lambda r: r["height"] == full)
        self.assertEqual(self.loads(), loads + 2)
        self.assertEqual(program.stderr().count("the stuck page is reloaded"), 2)
        self.assertNotIn("crashed", program.stderr())
        self.assertIsNone(program.process.poll())


if __name__ == "__main__":
    unittest.main()
