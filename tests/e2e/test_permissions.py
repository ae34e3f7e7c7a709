"""Permission prompts on Linux: a page that asks for notifications or the camera gets a prompt
above it naming its origin; the answer is remembered per origin in the profile (across a restart)
until the user forgets it from the page's menu; a damaged permissions file is kept aside.

The prompt is answered from the keyboard with its mnemonics (Alt+A "Allow", Alt+B "Block"),
as a user may, with the page keeping the focus."""

import json
import os
import subprocess
import unittest
import urllib.parse

from harness import LMS_URL, E2ETestCase, find_windows, question_takes_answers, run, wait_for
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
      async query() {
        const state = (await navigator.permissions.query({name: "camera"})).state;
        tell({event: "query", state});
      },
    };
    let last = mine;
    setInterval(async () => {
      const step = await fetch("/step", {cache: "no-store"}).then(r => r.text(), () => "");
      const [action, number] = step.split("#");
      if (!step || Number(number) <= last) return;
      last = Number(number);
      if (action.startsWith("goto:")) {
        location.href = action.slice(5) + "?step=" + number;
      } else if (action.startsWith("click:")) {
        // Some requests are honoured only in answer to the user: the test clicks the page.
        window.addEventListener("click", () => actions[action.slice(6)](), {once: true});
        tell({event: "armed"});
      } else {
        actions[action]();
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

    def click_page(self, window, action):
        """Has the page do `action` when the user clicks it, as the engine asks some things only then."""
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
