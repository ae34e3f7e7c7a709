"""Pages that cannot be loaded: an error page with the reason and Try Again in place of the page,
which loads the page by itself once the site answers again; a certificate that is not trusted
gets a page that says the connection is not secure and offers no way on."""

import tempfile
import unittest
import urllib.parse

from harness import LMS_URL, Certificate, E2ETestCase, LmsServer, run, wait_for
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
LMS_ORIGIN = f"{LMS.scheme}://{LMS.hostname}:{LMS.port}"

# Reports once loaded, then follows each new step the test names ("/step" holds "<url>#<n>").
STEPPING_PAGE = page("""<script>
    let last = "";
    window.addEventListener("load", () => report("ready"));
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      if (step && step !== last) {
        last = step;
        location.href = step.split("#")[0];
      }
    }, 100);
    </script>""")


class ErrorPageTest(E2ETestCase):
    pages = {"/": STEPPING_PAGE, "/step": ("", "text/plain", {})}

    def failures(self, program, kind):
        return program.stderr().count(f"({kind})")

    def test_the_error_page_retries_by_itself_and_never_offers_to_skip_a_certificate(self):
        # The program starts while nothing listens at the LMS address.
        self.server.close()
        program = self.start()
        window = self.main_window(program)
        wait_for(lambda: f"cannot load {LMS_ORIGIN} (unreachable)" in program.stderr(), what="the error page")
        self.screenshot("error-page-refused.png", window)

        # The site comes back without any change of network: the page loads by itself.
        type(self).server = LmsServer(self.certificate, self.pages)
        self.assertEqual(self.server.next_report(), "ready")

        # A site whose certificate nobody trusts: the page says so, and Enter on the focused
        # Try Again only tries again; no request ever reaches that site.
        folder = tempfile.mkdtemp(dir=self.tmp)
        untrusted = LmsServer(Certificate(folder), {"/": page("not to be shown")}, port=0)
        self.addCleanup(untrusted.close)
        self.step(f"https://127.0.0.1:{untrusted.port}/", 1)
        wait_for(lambda: self.failures(program, "not secure") == 1, what="the not-secure page")
        self.screenshot("error-page-not-secure.png", window)
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
        run("xdotool", "key", "Return", env=self.display.env)
        wait_for(lambda: self.failures(program, "not secure") == 2, what="Try Again by keyboard")
        self.assertEqual(untrusted.requests, [])
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
