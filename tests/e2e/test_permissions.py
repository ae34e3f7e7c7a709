"""Permission prompts on Linux: a page that asks for notifications or the camera gets a prompt
above it naming its origin; the answer is remembered per origin in the profile (across a restart)
until the user forgets it from the page's menu; a damaged permissions file is kept aside.

The prompt is answered from the keyboard with its mnemonics (Alt+A "Allow", Alt+B "Block"),
as a user may, with the page keeping the focus."""

import json
import os
import subprocess
import threading
import unittest
import urllib.parse

from harness import LMS_URL, TIMEOUT, E2ETestCase, find_windows, question_takes_answers, run, wait_for
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
LMS_ORIGIN = f"https://{LMS.hostname}:{LMS.port}"
OTHER_ORIGIN = f"https://localhost:{LMS.port}"  # another origin on the same test server
PROFILE = ".local/share/com.tarvolearn.lindradesktop"

# The page reports when it is ready and whenever its height changes (a prompt above it takes
# some), and does what the test names in "/step" ("<action>#<n>") when the step is newer than
# the one that brought it here.
STEPPING = page("""<script>
    const mine = Number(new URLSearchParams(location.search).get("step") || 0);
    const tell = (what) => report(Object.assign(
        {where: location.origin, height: window.innerHeight, permission: Notification.permission}, what));
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(() => tell({event: "ready"}), 100)));
    window.addEventListener("resize", () => tell({event: "resize"}));
    const actions = {
      async notify() {
        const result = await Notification.requestPermission();
        tell({event: "notify", result});
      },
      async camera() {
        try {
          const stream = await navigator.mediaDevices.getUserMedia({video: true});
          const tracks = stream.getVideoTracks();
          tell({event: "camera", tracks: tracks.length, live: tracks.map(t => t.readyState)});
          stream.getTracks().forEach(t => t.stop());
        } catch (e) {
          tell({event: "camera", error: e.name});
        }
      },
      async microphone() {
        try {
          const stream = await navigator.mediaDevices.getUserMedia({audio: true});
          tell({event: "microphone", tracks: stream.getAudioTracks().length});
          stream.getTracks().forEach(t => t.stop());
        } catch (e) {
          tell({event: "microphone", error: e.name});
        }
      },
      geolocation() {
        navigator.geolocation.getCurrentPosition(() => tell({event: "geolocation", found: true}),
                                                 (e) => tell({event: "geolocation", error: e.code}));
      },
      async query() {
        const state = (await navigator.permissions.query({name: "camera"})).state;
        tell({event: "query", state});
      },
    };
    // A load elsewhere: "goto:<url>" follows a link, "post:<url>" sends a form there.
    function leave(action, number) {
      const target = action.slice(5);
      if (action.startsWith("goto:")) {
        location.href = target + "?step=" + number;
        return;
      }
      const form = document.createElement("form");
      form.method = "POST";
      form.action = target;
      const field = document.createElement("input");
      field.name = "answer";
      field.value = "42";
      form.append(field);
      document.body.append(form);
      form.submit();
    }
    const act = (action, number) => (action.startsWith("goto:") || action.startsWith("post:") ?
                                      leave(action, number) : actions[action]());
    let last = mine;
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      const [action, number] = step.split("#");
      if (!step || Number(number) <= last) return;
      last = Number(number);
      if (action.startsWith("click:")) {
        // Some requests are honoured only in answer to the user: the test clicks the page.
        window.addEventListener("click", () => actions[action.slice(6)](), {once: true});
        tell({event: "armed"});
      } else if (action.startsWith("clicks:")) {
        // One action for each of the user's next clicks, in order ("clicks:<a>|<b>|..."): while a
        // load of its own is under way the page hears nothing more from the test server.
        const queued = action.slice(7).split("|");
        window.addEventListener("click", function next() {
          act(queued.shift(), number);
          if (queued.length === 0) window.removeEventListener("click", next);
        });
        tell({event: "armed"});
      } else {
        act(action, number);
      }
    }, 100);
    </script>""")


class PermissionPromptTest(E2ETestCase):
    pages = {"/": STEPPING, "/step": ("", "text/plain", {})}

    def setUp(self):
        super().setUp()
        self.profile = os.path.join(self.home, PROFILE)
        self.permissions_file = os.path.join(self.profile, "site-permissions.json")

    def prompt_shown(self, full):
        """Waits for the page to lose height to a prompt above it."""
        return self.report_event("resize", lambda seen: seen["height"] < full)

    def click_page(self, window, action=None):
        """Has the page do `action` when the user clicks it, as the engine asks some things only
        then; without one, clicks a page armed already."""
        if action is not None:
            self.step(f"click:{action}")
            self.report_event("armed")
        x, y, width, height = window.client_geometry()
        run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "1", env=self.display.env)

    def answer(self, window, key, shot=None):
        if shot and os.environ.get("LINDRA_SCREENSHOT_DIR"):
            run("import", "-window", window.id, os.path.join(os.environ["LINDRA_SCREENSHOT_DIR"], shot),
                env=self.display.env)
        self.answer_prompt(window, key)

    def remembered(self):
        with open(self.permissions_file) as f:
            return json.load(f)["sites"]

    def test_notification_answers_are_remembered_per_origin_across_a_restart(self):
        program = self.start()
        window = self.main_window(program)
        ready = self.report_event("ready")
        self.assertEqual((ready["where"], ready["permission"]), (LMS_ORIGIN, "default"))
        full = ready["height"]

        self.click_page(window, "notify")
        self.prompt_shown(full)
        self.assertFalse(os.path.exists(self.permissions_file), "nothing is remembered before the answer")
        self.answer(window, "alt+a", "permission-prompt.png")
        granted = self.report_event("notify")
        self.assertEqual((granted["result"], granted["permission"]), ("granted", "granted"))
        self.assertEqual(self.remembered(), {LMS_ORIGIN: {"notifications": "allow"}})
        program.end()

        # Same profile: the page knows at once, and asking again needs no prompt.
        program = self.start()
        window = self.main_window(program)
        ready = self.report_event("ready")
        self.assertEqual(ready["permission"], "granted")
        self.click_page(window, "notify")
        again = self.report_event("notify")
        # No prompt, and the page keeps its permission. The promise itself is the engine's: when
        # its web process asks the program again (it does in some runs, though it knew the answer
        # at load), the program allows at once and the engine still resolves "denied".
        self.assertEqual((again["permission"], again["height"]), ("granted", ready["height"]), again)
        self.assertIn(again["result"], ("granted", "denied"))

        # Another origin is asked for itself, and Block is remembered for it alone.
        self.step(f"goto:{OTHER_ORIGIN}/")
        other = self.report_event("ready")
        self.assertEqual((other["where"], other["permission"]), (OTHER_ORIGIN, "default"))
        self.click_page(window, "notify")
        self.prompt_shown(other["height"])
        self.answer(window, "alt+b")
        denied = self.report_event("notify")
        self.assertEqual((denied["result"], denied["permission"]), ("denied", "denied"))
        self.assertEqual(self.remembered(), {LMS_ORIGIN: {"notifications": "allow"},
                                             OTHER_ORIGIN: {"notifications": "block"}})
        self.assertEqual([n for n in os.listdir(self.profile) if n.startswith("site-permissions")],
                         ["site-permissions.json"], "no temporary file is left")
        program.end()

    def test_camera_grant_delivers_a_stream_and_can_be_forgotten(self):
        # A damaged file from an earlier run: kept aside, and the program starts regardless.
        os.makedirs(self.profile, mode=0o700)
        damaged = b'{"version": 1, "sites": {"https://lms.example": {"camera": "maybe"'
        with open(self.permissions_file, "wb") as f:
            f.write(damaged)

        program = self.start()
        window = self.main_window(program)
        ready = self.report_event("ready")
        with open(self.permissions_file + ".damaged", "rb") as f:
            self.assertEqual(f.read(), damaged)
        self.assertIn("site-permissions.json.damaged", program.stderr())

        self.step("query")
        self.assertEqual(self.report_event("query")["state"], "prompt")
        self.step("camera")
        self.prompt_shown(ready["height"])
        self.answer(window, "alt+a", "camera-prompt.png")
        camera = self.report_event("camera")
        self.assertEqual((camera.get("error"), camera.get("tracks"), camera.get("live")), (None, 1, ["live"]))
        self.assertEqual(self.remembered(), {LMS_ORIGIN: {"camera": "allow"}})
        self.step("query")
        self.assertEqual(self.report_event("query")["state"], "granted")

        # "Forget Site Permissions", the last item of the page's menu.
        def visible_windows():
            return set(run("xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid), "--classname", "",
                           env=self.display.env, check=False).split())
        before = visible_windows()
        x, y, width, height = window.client_geometry()
        run("xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click", "3", env=self.display.env)
        wait_for(lambda: visible_windows() - before, what="the page's menu")
        run("xdotool", "key", "Up", "Return", env=self.display.env)
        # The engine keeps a grant for the running page itself; the file is what the next start reads.
        wait_for(lambda: self.remembered() == {}, what="the answers to be forgotten")

        # Another origin is asked for itself; this time the user blocks it.
        self.step(f"goto:{OTHER_ORIGIN}/")
        ready = self.report_event("ready")
        self.assertEqual(ready["where"], OTHER_ORIGIN)
        self.step("camera")
        self.prompt_shown(ready["height"])
        self.answer(window, "alt+b")
        self.assertEqual(self.report_event("camera").get("error"), "NotAllowedError")
        self.assertEqual(self.remembered(), {OTHER_ORIGIN: {"camera": "block"}})
        self.assertIsNone(program.process.poll())
        program.end()

    def test_a_page_on_its_way_to_the_lms_asks_as_itself(self):
        """Another origin's page starts a load that the server sends on towards the LMS and then holds
        (a link, then a form's POST) and asks meanwhile: the question is its own, though the view's
        address is the LMS's by then, so the LMS's remembered grants are not lent to it. (The engine
        moves the view's address to where a page's own load goes only at a redirect: a load
        straight to the LMS would not tell.)"""
        os.makedirs(self.profile, mode=0o700)
        with open(self.permissions_file, "w") as f:
            json.dump({"version": 1, "sites": {LMS_ORIGIN: {"geolocation": "allow", "notifications": "allow"}}}, f)
        held = threading.Event()
        self.addCleanup(held.set)

        def held_back(handler):
            # No answer while the test runs: the load stays under way.
            held.wait(TIMEOUT)
            handler.close_connection = True
        self.server.pages["/slow"] = held_back

        def bounce(handler):
            # On towards the LMS, a POST as a POST: the view's address is the LMS's from here on.
            handler.send_response(307)
            handler.send_header("Location", f"{LMS_ORIGIN}/slow")
            handler.send_header("Content-Length", "0")
            handler.end_headers()
        self.server.pages["/bounce"] = bounce

        def slow_loads():
            return [r[0] for r in self.server.requests if urllib.parse.urlsplit(r[1]).path == "/slow"]

        for load, method, kind in [("goto", "GET", "geolocation"), ("post", "POST", "notifications")]:
            self.server.pages["/step"] = ("", "text/plain", {})  # a fresh start follows no old step
            program = self.start()
            window = self.main_window(program)
            self.assertEqual(self.report_event("ready")["where"], LMS_ORIGIN)
            self.step(f"goto:{OTHER_ORIGIN}/")
            self.assertEqual(self.report_event("ready")["where"], OTHER_ORIGIN)
            # The page may not be able to tell the test anything while its load is under way (the
            # engine holds some of its requests meanwhile): the user's clicks start the load and the
            # question, and the program's own account and the permission file say what came of it.
            action = "geolocation" if kind == "geolocation" else "notify"
            self.step(f"clicks:{load}:{OTHER_ORIGIN}/bounce|{action}")
            self.report_event("armed")
            self.click_page(window)
            wait_for(lambda: method in slow_loads(), what=f"the {method} towards the LMS to reach the server")
            self.click_page(window)
            # The question is asked, so the LMS's grant was not lent; Block is kept for the asking page.
            self.answer(window, "alt+b")
            wait_for(lambda: self.remembered().get(OTHER_ORIGIN, {}).get(kind) == "block",
                     what=f"the {kind} question's Block to be kept for {OTHER_ORIGIN}")
            program.end()
        self.assertEqual(self.remembered(), {LMS_ORIGIN: {"geolocation": "allow", "notifications": "allow"},
                                             OTHER_ORIGIN: {"geolocation": "block", "notifications": "block"}})

    def test_a_double_click_on_a_decoy_never_answers_the_prompt(self):
        program = self.start()
        window = self.main_window(program)
        ready = self.report_event("ready")
        x, y, width, _ = window.client_geometry()
        allow = (str(x + width - 97), str(y + 22))  # where Allow appears, at the prompt's right end

        # The page's decoy sits where Allow will be: its click asks for the camera, and the
        # double-click's second click lands on Allow, just shown.
        self.step("click:camera")
        self.report_event("armed")
        run("xdotool", "mousemove", *allow, "click", "1", env=self.display.env)
        self.prompt_shown(ready["height"])
        run("xdotool", "click", "1", env=self.display.env)
        self.screenshot("prompt-after-a-double-click.png", window)
        # Allow took no input: the prompt is still there for Block to answer.
        self.answer(window, "alt+b")
        self.assertEqual(self.report_event("camera").get("error"), "NotAllowedError")

        # A prompt that waited while another window was in front: the window's coming back holds
        # Allow again, so a click that brought it back (or lands right after) does not answer.
        other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "Another program"], env=self.display.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: (other.kill(), other.wait()))
        other_window = wait_for(lambda: find_windows(self.display, name="^xmessage$"), what="another window")[0]
        self.step("microphone")
        self.prompt_shown(ready["height"])
        wait_for(lambda: question_takes_answers(program.stderr()), what="the prompt to take answers")
        run("xdotool", "windowactivate", "--sync", other_window.id, env=self.display.env)
        run("xdotool", "windowactivate", "--sync", window.id, "mousemove", *allow, "click", "1", env=self.display.env)
        self.answer(window, "alt+b")
        self.assertEqual(self.report_event("microphone").get("error"), "NotAllowedError")

        # The spot is Allow's: a prompt that has been there a moment takes a click there.
        self.click_page(window, "notify")
        self.prompt_shown(ready["height"])
        wait_for(lambda: question_takes_answers(program.stderr()), what="the prompt to take answers")
        run("xdotool", "mousemove", *allow, "click", "1", env=self.display.env)
        self.assertEqual(self.report_event("notify").get("result"), "granted")
        self.assertEqual(self.remembered(), {LMS_ORIGIN: {"camera": "block", "microphone": "block",
                                                          "notifications": "allow"}})
        program.end()


if __name__ == "__main__":
    unittest.main()
