"""Desktop notifications: a download that ends while the window is in the background is told on
the desktop ("Download complete", "Download failed"), one that ends in front of the user is not,
and a click on the notification brings the window back to the front. A page's own notification,
once allowed, goes to the desktop too, and its click brings the window back and reaches the page.

The notification server is a stand-in on the test's private session bus: it records each Notify
call and clicks as a server does on X11, sending the click's time as an activation token
(a startup id) before the "default" action."""

import os
import unittest

from desktop import DesktopServices, SessionBus, active_window
from harness import E2ETestCase, run, wait_for
from pages import page

OTHER_WINDOW = "Another program"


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


# The page reports when it is ready, when it gains or loses the focus, and does what the test
# names in "/step" ("<action>#<n>"): follow a link, ask for notifications on the next click, say
# whether it has the focus, or show a notification (and report its click).
STEPPING = page("""<script>
    const tell = (event, what) => report(Object.assign(
        {event, focused: document.hasFocus(), height: window.innerHeight, permission: Notification.permission}, what));
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(() => tell("ready"), 100)));
    window.addEventListener("focus", () => tell("focus"));
    window.addEventListener("blur", () => tell("blur"));
    window.addEventListener("resize", () => tell("resize"));
    let last = "";
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      if (!step || step === last) return;
      last = step;
      const action = step.split("#")[0];
      if (action.startsWith("get:")) {
        const a = document.createElement("a");
        a.href = action.slice(4);
        document.body.appendChild(a);
        a.click();
        a.remove();
      } else if (action === "ask") {
        window.addEventListener("click", async () => tell("asked", {result: await Notification.requestPermission()}),
                                {once: true});
        tell("armed");
      } else if (action === "status") {
        tell("status");
      } else if (action === "notify") {
        // Markup in both: the title is plain text to the server; the body is read as markup by
        // servers that say so, and must show as the page wrote it.
        const shown = new Notification("<b>Quiz</b> opens", {body: "Week 3 <i>quiz</i> & <a href='https://x.example'>more</a>"});
        shown.onshow = () => tell("shown");
        shown.onclick = () => tell("clicked");
      }
    }, 100);
    </script>""")


class NotificationTest(E2ETestCase):
    pages = {
        "/": STEPPING,
        "/step": ("", "text/plain", {}),
        "/first.bin": attachment("first.bin", b"1" * 4096),
        "/second.bin": attachment("second.bin", b"2" * 4096),
        "/lecture.bin": breaks_off,
    }

    def setUp(self):
        super().setUp()
        self.bus = SessionBus(os.path.join(self.home, ".test-bus"))
        self.addCleanup(self.bus.close)
        # The notification server, and a window of another program to put in front.
        self.services = DesktopServices(self.bus.env(self.display.env), notifications=True,
                                        window_title=OTHER_WINDOW)
        self.addCleanup(self.services.close)

    def start_in_front(self):
        program = self.start(extra_env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address})
        window = self.main_window(program)
        ready = self.report_event("ready")
        if not ready["focused"]:
            run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
            self.report_event("focus")
        self.assertEqual(active_window(self.display), window.id)
        return program, window, ready

    def to_background(self):
        """Puts the other program's window in front, and waits for the page to know it has lost
        the focus (the program knows its window is inactive before the page hears of it)."""
        run("xdotool", "windowactivate", "--sync", self.services.window, env=self.display.env)

        def lost_focus():
            self.step("status")
            return not self.report_event("status")["focused"]
        wait_for(lost_focus, what="the page to hear that its window lost the focus")
        self.assertEqual(active_window(self.display), self.services.window)

    def click_and_expect_front(self, notification, window):
        """Clicks the notification; the window comes to the front. Returns the click's time as the
        activation token gave it."""
        token = self.services.click(notification["id"])["token"]
        wait_for(lambda: active_window(self.display) == window.id, what="the window to come to the front")
        return int(token.rsplit("_TIME", 1)[1])

    def user_time(self, window):
        """The time of the window's last user action as the program told the window manager:
        _NET_WM_USER_TIME, on the window _NET_WM_USER_TIME_WINDOW names if the program set it
        there, else on the window itself."""
        holder = window.prop("_NET_WM_USER_TIME_WINDOW")
        holders = [holder.split("#", 1)[1].strip()] if "#" in holder else []
        for candidate in holders + [window.id]:
            text = run("xprop", "-id", candidate, "_NET_WM_USER_TIME", env=self.display.env)
            if "=" in text:
                return int(text.split("=", 1)[1])
        return None

    def test_a_download_that_ends_in_the_background_is_told_and_its_click_raises_the_window(self):
        program, window, _ = self.start_in_front()

        # In front of the user: the bar says it, the desktop is not bothered. The page's second
        # download of its own asks first; the user lets the page download.
        self.step("get:/first.bin")
        wait_for(lambda: os.path.exists(os.path.join(self.download_folder, "first.bin")), what="the first download")
        self.step("get:/first.bin")
        self.allow_page_downloads(program, window)
        wait_for(lambda: os.path.exists(os.path.join(self.download_folder, "first (1).bin")), what="the allowed download")

        self.to_background()
        self.step("get:/second.bin")
        told = self.services.call("Notify", "a notification")
        # The first notification is the second download's: the first one told nobody.
        self.assertEqual((told["summary"], told["body"], told["icon"]), ("Download complete", "second.bin",
                                                                          "folder-download"))
        self.assertIn("default", told["actions"][::2], "a click on the notification is an action")
        self.assertTrue(os.path.exists(os.path.join(self.download_folder, "second.bin")))

        clicked_at = self.click_and_expect_front(told, window)
        self.report_event("focus")
        # The window came forward as of the click: the server's activation token gave its time.
        self.assertEqual(self.user_time(window), clicked_at)

        # A failed download is told as well, with its reason; its click raises the window too.
        self.to_background()
        self.step("get:/lecture.bin")
        failed = self.services.call("Notify", "the failure's notification")
        self.assertEqual((failed["summary"], failed["icon"]), ("Download failed", "dialog-error"))
        self.assertTrue(failed["body"].startswith("lecture.bin: "), failed["body"])
        self.assertNotEqual(failed["id"], told["id"])
        self.click_and_expect_front(failed, window)
        self.assertIsNone(program.process.poll())
        program.end()

    def test_a_page_notification_is_shown_and_its_click_raises_the_window(self):
        program, window, ready = self.start_in_front()

        # The page asks on a click, and the user allows (Alt+A on the prompt above the page).
        self.step("ask")
        self.report_event("armed")
        x, y, width, height = window.client_geometry()
        run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1", env=self.display.env)
        self.report_that(lambda seen: seen["event"] == "resize" and seen["height"] < ready["height"], "the prompt")
        self.answer_prompt(window, "alt+a")
        self.assertEqual(self.report_event("asked")["result"], "granted")

        self.to_background()
        self.step("notify")
        told = self.services.call("Notify", "the page's notification")
        # The server reads the body as markup (it says so): the program sends it escaped, so it shows
        # as the page wrote it, no bold, no link.
        self.assertEqual((told["summary"], told["body"]),
                         ("<b>Quiz</b> opens",
                          "Week 3 &lt;i&gt;quiz&lt;/i&gt; &amp; &lt;a href=&apos;https://x.example&apos;&gt;more&lt;/a&gt;"))
        self.assertIn("default", told["actions"][::2])
        self.report_event("shown")

        self.click_and_expect_front(told, window)
        self.report_event("clicked")
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
