"""Where the user is: a page of another origin is named in a bar above it (with "Not secure" for
plain http); the LMS website's own pages have no bar."""

import os
import unittest
import urllib.parse

from harness import LMS_URL, E2ETestCase, LmsServer, run
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"  # another origin on the same test server

# Each page reports where it is and how tall its viewport is, once loaded and whenever its size
# changes (the bar appears after the page begins to load), and follows the next link the test
# names ("/step" holds "<url>#<n>") when the step is newer than the one that brought it here.
STEPPING = """<script>
    const mine = Number(new URLSearchParams(location.search).get("step") || 0);
    const tell = () => report({where: location.origin, height: window.innerHeight});
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(tell, 200)));
    window.addEventListener("resize", tell);
    const poll = setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      const [url, number] = step.split("#");
      if (step && Number(number) > mine) {
        clearInterval(poll);
        location.href = url + "?step=" + number;
      }
    }, 100);
    </script>"""


class OriginBarTest(E2ETestCase):
    pages = {"/": page(STEPPING), "/other.html": page(STEPPING), "/step": ("", "text/plain", {})}

    def setUp(self):
        super().setUp()
        self.plain = LmsServer(self.certificate, {"/plain.html": page(STEPPING), "/step": ("", "text/plain", {})},
                               port=0, tls=False)
        self.addCleanup(self.plain.close)

    @staticmethod
    def settled(server, where, height_ok):
        """The page's reports until one from `where` whose height passes `height_ok`."""
        while True:
            seen = server.next_report()
            if seen["where"] == where and height_ok(seen["height"]):
                return seen["height"]

    def test_other_origins_are_named_above_the_page(self):
        program = self.start()
        window = self.main_window(program)
        lms_origin = LMS_URL.rstrip("/")
        # Without a bar the page has the whole client area.
        full = window.client_geometry()[3]
        self.settled(self.server, lms_origin, lambda height: height == full)

        # A bar above the page takes some of its height; a slim one.
        self.step(f"{OTHER_ORIGIN}/other.html", 1, server=self.server)
        other = self.settled(self.server, OTHER_ORIGIN, lambda height: height < full)
        self.assertGreater(other, full - 40, "the bar is slim")
        shots = os.environ.get("LINDRA_SCREENSHOT_DIR")
        if shots:
            run("import", "-window", window.id, os.path.join(shots, "origin-bar.png"), env=self.display.env)

        plain = f"http://127.0.0.1:{self.plain.port}"
        self.step(f"{plain}/plain.html", 2, server=self.server)
        self.settled(self.plain, plain, lambda height: height == other)
        if shots:
            run("import", "-window", window.id, os.path.join(shots, "origin-bar-not-secure.png"), env=self.display.env)

        self.step(LMS_URL, 3, server=self.plain)
        self.settled(self.server, lms_origin, lambda height: height == full)  # the bar is gone
        program.kill()


if __name__ == "__main__":
    unittest.main()
