"""Where the user is: a page of another origin is named in a bar above it (with "Not secure" for
plain http); the LMS website's own pages have no bar."""

import os
import unittest
import urllib.parse

from harness import LMS_URL, E2ETestCase, LmsServer, run, wait_for
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"  # another origin on the same test server
# A host that begins as the LMS's does and is the attacker's: 241 characters, wider than the window.
# (GLib takes every name under .localhost for the loopback address.)
LONG_HOST = "lms.tarvolearn.com." + ".".join(letter * 50 for letter in "abcd") + ".attacker.localhost"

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


# The same, where a page can also step to a blob: copy of itself (a look-alike made in the
# browser, as a phishing page makes one of the LMS sign-in page): the copy reports and steps on
# at its maker's origin, whose address it uses since a blob: document has none of its own.
BLOB_STEPPING = """<script>
    const source = document.currentScript.textContent;
    const mine = Number(new URLSearchParams(location.search).get("step") || window.BLOB_STEP || 0);
    const base = location.origin;
    const tell = () => fetch(base + "/report", {method: "POST", keepalive: true,
        body: JSON.stringify({where: (location.protocol === "blob:" ? "blob:" : "") + base, height: innerHeight})});
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(tell, 200)));
    window.addEventListener("resize", tell);
    const poll = setInterval(async () => {
      const step = await fetch(base + "/step", {cache: "no-store"}).then(r => r.text(), () => "");
      const [action, number] = step.split("#");
      if (!step || Number(number) <= mine) return;
      clearInterval(poll);
      if (action === "blob") {
        const html = "<!doctype html><html><head><meta charset=utf-8><script>window.BLOB_STEP = " + number +
            "<\/script><script>" + source + "<\/script></head><body><h1>Sign in to the LMS</h1></body></html>";
        location.href = URL.createObjectURL(new Blob([html], {type: "text/html"}));
      } else {
        location.href = action + "?step=" + number;
      }
    }, 100);
    </script>"""


def bar_shows(program):
    """The texts the origin bar settled on for the width it had, in order."""
    return [line.removeprefix("lindra origin bar: shows ") for line in program.stderr().splitlines()
            if line.startswith("lindra origin bar: shows ")]


def bar_says(program):
    """What the origin bar says now, by the program's own account of each change: "hidden" or
    "names <origin>"."""
    lines = [line for line in program.stderr().splitlines()
             if line.startswith("lindra origin bar: ") and not line.startswith("lindra origin bar: shows ")]
    return lines[-1].removeprefix("lindra origin bar: ") if lines else "hidden"


class BlobOriginBarTest(E2ETestCase):
    pages = {"/": page(BLOB_STEPPING), "/other.html": page(BLOB_STEPPING), "/step": ("", "text/plain", {})}

    def test_a_blob_page_is_named_by_the_origin_that_made_it(self):
        program = self.start()
        window = self.main_window(program)
        lms_origin = LMS_URL.rstrip("/")
        full = window.client_geometry()[3]
        settled = OriginBarTest.settled
        settled(self.server, lms_origin, lambda height: height == full)

        # The LMS's own blob: page is the LMS's: no bar.
        self.step("blob", 1)
        settled(self.server, "blob:" + lms_origin, lambda height: height == full)
        self.assertEqual(bar_says(program), "hidden")

        # Another origin's page, then its blob: copy of a sign-in page: the bar names that origin.
        self.step(f"{OTHER_ORIGIN}/other.html", 2)
        other = settled(self.server, OTHER_ORIGIN, lambda height: height < full)
        self.assertEqual(bar_says(program), f"names {OTHER_ORIGIN}")
        self.step("blob", 3)
        self.assertEqual(settled(self.server, "blob:" + OTHER_ORIGIN, lambda height: height < full), other)
        self.assertEqual(bar_says(program), f"names {OTHER_ORIGIN}")
        blob_lines = [line for line in program.stderr().splitlines()
                      if line.startswith("lindra origin bar: ") and not line.startswith("lindra origin bar: shows ")]
        self.assertEqual(blob_lines[-2:], [f"lindra origin bar: names {OTHER_ORIGIN}"] * 2,
                         "the blob: page's commit names its maker again, not a blob: or unknown origin")
        self.screenshot("origin-bar-blob.png", window)
        program.end()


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
        return server.next_report_that(lambda seen: seen["where"] == where and height_ok(seen["height"]),
                                       f"a report from {where}")["height"]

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
        self.assertEqual(bar_says(program), f"names {OTHER_ORIGIN}")
        shots = os.environ.get("LINDRA_SCREENSHOT_DIR")
        if shots:
            run("import", "-window", window.id, os.path.join(shots, "origin-bar.png"), env=self.display.env)

        plain = f"http://127.0.0.1:{self.plain.port}"
        self.step(f"{plain}/plain.html", 2, server=self.server)
        self.settled(self.plain, plain, lambda height: height == other)
        self.assertEqual(bar_says(program), f"names Not secure \u00b7 {plain}")
        if shots:
            run("import", "-window", window.id, os.path.join(shots, "origin-bar-not-secure.png"), env=self.display.env)

        self.step(LMS_URL, 3, server=self.plain)
        self.settled(self.server, lms_origin, lambda height: height == full)  # the bar is gone
        self.assertEqual(bar_says(program), "hidden")
        program.end()

    def test_a_long_host_shows_its_end_and_port_never_its_head(self):
        program = self.start()
        window = self.main_window(program)
        full = window.client_geometry()[3]
        self.settled(self.server, LMS_URL.rstrip("/"), lambda height: height == full)

        long_origin = f"http://{LONG_HOST}:{self.plain.port}"
        self.step(f"{long_origin}/plain.html", 1, server=self.server)
        self.settled(self.plain, long_origin, lambda height: height < full)
        self.assertEqual(bar_says(program), f"names Not secure \u00b7 {long_origin}")
        shown = wait_for(lambda: [text for text in bar_shows(program) if "\u2026" in text],
                         what="the bar to fit the long origin to its width")[-1]
        self.screenshot("origin-bar-long-host.png", window)
        # The scheme, an ellipsis, then whole labels up to the registrable domain and the port.
        self.assertTrue(shown.startswith("http://\u2026"), shown)
        kept = shown.removeprefix("http://\u2026")
        self.assertTrue(kept.endswith(f".attacker.localhost:{self.plain.port}"), shown)
        self.assertNotIn("lms", shown)
        whole = f"{LONG_HOST}:{self.plain.port}"
        self.assertTrue(whole.endswith("." + kept), f"{shown} is the host's end, cut at a dot")
        self.assertGreater(len(kept), len(f"attacker.localhost:{self.plain.port}"),
                           "labels next to the registrable domain are kept where they fit")
        program.end()


if __name__ == "__main__":
    unittest.main()
