"""Signing in where the site asks for it: HTTP authentication through the engine's own dialog, and
client certificates through the program's."""

import base64
import os
import subprocess
import unittest

from harness import (E2ETestCase, LmsServer, find_windows, near, red_pixels, run, screen_pixel,
                     screen_pixels, wait_for)
from pages import page

USER, PASSWORD = "student", "correct horse"
SIGNED_IN = page("<script>report({signedIn: true, where: location.origin});</script>")


def basic_auth(handler):
    """The page, for the right name and password; otherwise a challenge."""
    expected = "Basic " + base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
    if handler.headers.get("Authorization") == expected:
        body = SIGNED_IN.encode()
        handler.send_response(200)
        handler.send_header("Content-Type", "text/html; charset=utf-8")
    else:
        body = b"sign in first"
        handler.send_response(401)
        handler.send_header("WWW-Authenticate", 'Basic realm="Course files"')
        handler.send_header("Content-Type", "text/plain")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)


def focus_ring_pixels(display, x, y, width, height):
    """How many pixels of the rectangle have the colour of a focused field's ring."""
    return screen_pixels(display, x, y, width, height, near((53, 132, 228), 30))


def key(display, *keys):
    run("xdotool", "key", "--delay", "30", *keys, env=display.env)


def type_text(display, text):
    run("xdotool", "type", "--delay", "20", text, env=display.env)


class BasicAuthTest(E2ETestCase):
    pages = {"/": basic_auth}

    def test_a_page_behind_basic_auth_can_be_signed_into(self):
        program = self.start()
        window = self.main_window(program)
        x, y, width, height = window.client_geometry()
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env, check=False)
        # The engine's dialog dims the page behind it: the empty page's white turns grey.
        wait_for(lambda: screen_pixel(self.display, x + 20, y + 20)[0] < 200, what="the sign-in dialog")
        # Typing goes to the name field once it shows the focus ring (only in the active window).
        wait_for(lambda: focus_ring_pixels(self.display, x, y, width, height) > 40, what="the name field focused")
        type_text(self.display, USER)
        key(self.display, "Tab")
        type_text(self.display, PASSWORD)
        key(self.display, "Return")
        self.assertEqual(self.server.next_report()["signedIn"], True)
        program.end()


class ClientCertificateTest(E2ETestCase):
    pages = {}  # the test points "/" at the server that asks for a certificate

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        folder = os.path.join(cls.tmp, "client")
        os.makedirs(folder)
        cls.client_key = os.path.join(folder, "client.key")
        cls.client_cert = os.path.join(folder, "client.crt")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=Student One", "-keyout", cls.client_key, "-out", cls.client_cert],
                       check=True, capture_output=True)
        cls.client_p12 = os.path.join(folder, "student.p12")
        subprocess.run(["openssl", "pkcs12", "-export", "-inkey", cls.client_key, "-in", cls.client_cert,
                        "-passout", "pass:p12 secret", "-out", cls.client_p12], check=True, capture_output=True)

    def test_the_site_gets_the_certificate_the_user_chooses(self):
        secured = LmsServer(self.certificate, {"/": SIGNED_IN}, port=0, client_ca=self.client_cert)
        self.addCleanup(secured.close)
        self.server.pages["/"] = page(f"<script>location.href = 'https://localhost:{secured.port}/';</script>")
        program = self.start()
        self.main_window(program)
        dialog = wait_for(lambda: find_windows(self.display, name="Certificate Required"), what="the certificate dialog")[0]
        run("xdotool", "windowactivate", "--sync", dialog.id, env=self.display.env, check=False)

        # A file with the certificate alone is refused in the dialog, which stays open.
        type_text(self.display, self.client_cert)
        key(self.display, "Return")
        x, y, width, height = dialog.client_geometry()
        wait_for(lambda: red_pixels(self.display, x, y, width, height) > 20, what="the dialog to say why")
        # Then the protected file with its password.
        key(self.display, "ctrl+a")
        type_text(self.display, self.client_p12)
        key(self.display, "Tab", "Tab")  # past Browse to the password
        type_text(self.display, "p12 secret")
        key(self.display, "Return")
        seen = secured.next_report()
        self.assertEqual(seen, {"signedIn": True, "where": f"https://localhost:{secured.port}"})
        self.assertEqual(find_windows(self.display, name="Certificate Required"), [])
        program.end()


if __name__ == "__main__":
    unittest.main()
