"""A page in full screen: the bars around it go, so a notice over it names whose page it is and
says how to leave, for a few seconds; a permission prompt or a download brings the window out of
full screen, so that they show where they belong."""

import unittest
import urllib.parse

from harness import LMS_URL, E2ETestCase, run, screen_pixels, wait_for
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"  # another origin on the same test server

# Green from edge to edge; a click asks for full screen. Reports when ready, each change of full
# screen and of its size, and does what the test names in "/step" ("<action>#<n>").
STEPPING = page("""<script>
    const tell = (event) => report({event, full: !!document.fullscreenElement, height: innerHeight});
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(() => tell("ready"), 100)));
    window.addEventListener("resize", () => tell("resize"));
    document.addEventListener("fullscreenchange", () => tell("fullscreen"));
    document.addEventListener("click", () => document.documentElement.requestFullscreen());
    let last = "";
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      if (!step || step === last) return;
      last = step;
      const action = step.split("#")[0];
      if (action === "camera") {
        navigator.mediaDevices.getUserMedia({video: true}).then(() => tell("camera"), () => tell("camera"));
      } else if (action.startsWith("get:")) {
        const a = document.createElement("a");
        a.href = action.slice(4);
        document.body.appendChild(a);
        a.click();
        a.remove();
      }
    }, 100);
    </script>""", head="<style>html, body { margin: 0; height: 100%; background: #00c000; }</style>")


class FullScreenTest(E2ETestCase):
    pages = {
        "/": page("<script>location.href = '" + OTHER_ORIGIN + "/green.html';</script>"),
        "/green.html": STEPPING,
        "/step": ("", "text/plain", {}),
        "/file.bin": ("x" * 1000, "application/octet-stream", {"Content-Disposition": 'attachment; filename="file.bin"'}),
    }

    def out_of_full_screen_below(self, height):
        """Waits for the page to be out of full screen, with a bar taking some of `height`: the
        resize and the full-screen change come in either order."""
        self.report_event(None, lambda seen: not seen["full"] and seen["height"] < height)

    def notice_pixels(self):
        """How many pixels near the top middle of the screen are the notice's dark grey, not the
        page's green."""
        return screen_pixels(self.display, self.display.width // 2 - 300, 20, 600, 70,
                             lambda r, g, b: max(r, g, b) < 90)

    def enter_full_screen(self, window):
        self.press_in_front(window, "Escape")  # Escape leaves nothing here
        x, y, width, height = window.client_geometry()
        run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1", env=self.display.env)
        return self.report_event("fullscreen", lambda seen: seen["full"])

    def test_the_notice_names_the_page_and_questions_and_downloads_end_full_screen(self):
        program = self.start()
        window = self.main_window(program)
        ready = self.report_event("ready")
        self.enter_full_screen(window)
        wait_for(lambda: self.notice_pixels() > 2000, what="the notice over the page")
        self.screenshot("full-screen-notice.png")
        # It goes by itself; the page stays full screen.
        wait_for(lambda: self.notice_pixels() == 0, what="the notice to go")
        self.assertIn("_NET_WM_STATE_FULLSCREEN", window.prop("_NET_WM_STATE"), "the page is still full screen")
        while not self.server.reports.empty():
            self.assertTrue(self.server.reports.get()["full"])

        # A question for the user: out of full screen, the prompt above the page.
        self.step("camera")
        self.out_of_full_screen_below(ready["height"])
        self.screenshot("full-screen-left-for-a-prompt.png", window)
        self.answer_prompt(window, "alt+b")
        self.report_event("camera")

        # A download: out of full screen, its row below the page.
        self.enter_full_screen(window)
        self.step("get:/file.bin")
        self.out_of_full_screen_below(ready["height"])
        self.screenshot("full-screen-left-for-a-download.png", window)
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
