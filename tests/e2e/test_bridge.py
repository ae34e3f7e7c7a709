"""The page command bridge in the real program: what a page's calls get back."""

import time
import urllib.parse

from harness import LMS_URL, E2ETestCase, run, wait_for
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"

# Calls and the outcome each must get, as [settled how, value].
CALLS = """
const CALLS = [
  ["plugin:window|scale_factor", {}, undefined],
  ["plugin:event|listen", {event: "x", handler: 1}, undefined],
  ["plugin:event|emit", {event: "x"}, undefined],
  ["plugin:window", {}, undefined],
  ["plugin:", {}, undefined],
  ["Plugin:window|title", {}, undefined],
  ["", {}, undefined],
  ["plugin:__lindra-channel|fetch", {}, undefined],
  ["plugin:__lindra-channel|fetch", {}, {headers: {"Lindra-Channel-Id": "7"}}],
  ["plugin:__lindra-channel|fetchx", {}, undefined],
  ["plugin:__LINDRA-channel|fetch", {}, undefined],
];
async function callAll() {
  const outcomes = [];
  for (const [cmd, args, options] of CALLS) {
    try {
      outcomes.push(["resolved", await window.__LINDRA_INTERNALS__.invoke(cmd, args, options)]);
    } catch (error) {
      outcomes.push(["rejected", error]);
    }
  }
  return outcomes;
}
"""

EXPECTED = [
    ["rejected", "Command plugin:window|scale_factor not allowed by ACL"],
    ["rejected", "Command plugin:event|listen not allowed by ACL"],
    ["rejected", "Command plugin:event|emit not allowed by ACL"],
    ["rejected", "Command plugin:window not allowed by ACL"],
    ["rejected", "Command plugin: not allowed by ACL"],
    ["rejected", "Command Plugin:window|title not found"],
    ["rejected", "Command  not found"],
    ["rejected", "missing channel id header"],
    ["rejected", "data not found"],
    ["rejected", "Command plugin:__lindra-channel|fetchx not allowed by ACL"],
    ["rejected", "Command plugin:__LINDRA-channel|fetch not allowed by ACL"],
]


# Records the bridge's requests as the transport sends them, by wrapping the page's fetch.
WATCH_FETCH = """<script>
window.__bridgeCalls = [];
const realFetch = window.fetch;
window.fetch = function (url, init) {
  if (String(url).startsWith("lindra-ipc:")) window.__bridgeCalls.push(String(url));
  return realFetch.apply(this, arguments);
};
</script>"""


def bridge_entries_script():
    return "window.__bridgeCalls"


class BridgeTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        while not self.server.reports.empty():
            self.server.reports.get_nowait()

    def test_refusals_reach_the_promises_on_the_request_channel(self):
        self.serve("/", page(f"<script>{CALLS}</script>", WATCH_FETCH) + f"""<script>
            callAll().then(outcomes => report({{outcomes, channel: {bridge_entries_script()}.length > 0}}));
            </script>""")
        program = self.start()
        result = self.server.next_report()
        self.assertEqual(result["outcomes"], EXPECTED)
        self.assertTrue(result["channel"], "the calls went over the request channel")
        program.end()

    def test_the_message_channel_gives_the_same_answers_when_the_scheme_is_blocked(self):
        policy = {"Content-Security-Policy": "default-src 'self' 'unsafe-inline'; connect-src 'self'"}
        self.serve("/", page(f"<script>{CALLS}</script>") + """<script>
            let blocked = 0;
            document.addEventListener("securitypolicyviolation", () => blocked++);
            callAll().then(outcomes => report({outcomes, blocked}));
            </script>""", policy)
        program = self.start()
        result = self.server.next_report()
        self.assertEqual(result["outcomes"], EXPECTED)
        # Only the first call tried the blocked scheme; the page then stayed on the message channel.
        self.assertEqual(result["blocked"], 1)
        program.end()

    def test_a_wrong_key_gets_no_answer_and_the_next_good_call_does(self):
        self.serve("/", page("""<script>
            (async () => {
              const wrong = fetch("lindra-ipc://localhost/plugin%3Awindow%7Ctitle", {method: "POST",
                headers: {"Content-Type": "application/json", "Lindra-Callback": "1", "Lindra-Error": "2",
                          "Lindra-Invoke-Key": "00000000000000000000"}, body: "{}"}).then(() => "answered", () => "failed");
              const missing = fetch("lindra-ipc://localhost/plugin%3Awindow%7Ctitle", {method: "POST",
                headers: {"Content-Type": "application/json", "Lindra-Callback": "1", "Lindra-Error": "2"},
                body: "{}"}).then(r => r.status + " " + r.headers.get("Lindra-Response"), () => "failed");
              window.__LINDRA_HOST__.post_message(JSON.stringify({cmd: "x", callback: 5, error: 6, options: {},
                payload: {}, __LINDRA_INVOKE_KEY__: "wrong"}));
              const timeout = new Promise(resolve => setTimeout(() => resolve("pending"), 1500));
              const first = await Promise.race([wrong, timeout]);
              const get = await fetch("lindra-ipc://localhost/plugin%3Awindow%7Ctitle").then(
                async r => [r.status, await r.text()]);
              let good;
              try { await window.__LINDRA_INTERNALS__.invoke("plugin:window|title"); }
              catch (error) { good = error; }
              report({wrong: first, missing: await missing, get, good});
            })();
            </script>"""))
        program = self.start()
        result = self.server.next_report()
        self.assertEqual(result["wrong"], "pending")
        self.assertEqual(result["missing"], "500 null")
        self.assertEqual(result["get"], [405, "only POST and OPTIONS are allowed"])
        self.assertEqual(result["good"], "Command plugin:window|title not allowed by ACL")
        self.assertIsNone(program.process.poll())
        self.assertIn("wrong", program.stderr().lower())
        program.end()

    def test_wrong_keys_are_logged_escaped_and_at_a_bounded_pace(self):
        self.serve("/", page("""<script>
            const post = (key) => window.__LINDRA_HOST__.post_message(JSON.stringify({cmd: "x", callback: 1,
              error: 2, options: {}, payload: {}, __LINDRA_INVOKE_KEY__: key}));
            post("\\x1b[31m\\n\\0\\"x");
            post("k".repeat(1000));
            for (let i = 0; i < 500; i++) post("flood-" + i);
            setTimeout(() => report("sent"), 1000);
            </script>"""))
        program = self.start()
        self.assertEqual(self.server.next_report(), "sent")
        lines = program.stderr().splitlines()
        log = "lindra bridge: a request carried a wrong bridge key: "
        logged = [line for line in lines if line.startswith(log)]
        self.assertEqual(logged[0], log + '"\\x1b[31m\\x0a\\x00\\"x"')
        self.assertEqual(logged[1], f'{log}"{"k" * 64}" (cut; 1000 bytes in all)')
        self.assertEqual(len(logged), 20, "a burst of lines, then the rest are counted")
        self.assertIn("lindra bridge: wrong bridge keys arrive too often; the next ones in this minute are only counted",
                      lines)
        self.assertNotIn("\x1b", program.stderr())
        program.end()

    def test_an_iframe_of_another_origin_calls_too(self):
        self.serve("/frame.html", page("""<script>
            window.__LINDRA_INTERNALS__.invoke("plugin:window|scale_factor").then(
              v => report({frame: ["resolved", v]}), e => report({frame: ["rejected", e]}));
            </script>"""))
        self.serve("/", page(f'<iframe src="{OTHER_ORIGIN}/frame.html"></iframe>'))
        program = self.start()
        self.assertEqual(self.server.next_report(),
                         {"frame": ["rejected", "Command plugin:window|scale_factor not allowed by ACL"]})
        program.end()

    def test_an_iframe_whose_policy_blocks_the_scheme_gets_its_answers_on_the_message_channel(self):
        # The frame's own policy refuses the request channel, so its calls go over the message
        # channel; the answers must come back to the frame, not to the top document.
        policy = {"Content-Security-Policy": "default-src 'self' 'unsafe-inline'; connect-src 'self'"}
        self.serve("/frame.html", page(f"<script>{CALLS}</script>") + """<script>
            let blocked = 0;
            document.addEventListener("securitypolicyviolation", () => blocked++);
            callAll().then(outcomes => {
              report({frame: outcomes, blocked});
              parent.postMessage("frame done", "*");
            });
            </script>""", policy)
        self.serve("/", page(f"""<script>
            const warnings = [];
            const warn = console.warn.bind(console);
            console.warn = (...args) => {{ warnings.push(args.join(" ")); warn(...args); }};
            window.addEventListener("message", () => setTimeout(() => report({{top: warnings}}), 300));
            </script><iframe src="{OTHER_ORIGIN}/frame.html"></iframe>"""))
        program = self.start()
        frame = self.server.next_report()
        self.assertEqual(frame["frame"], EXPECTED)
        self.assertEqual(frame["blocked"], 1, "the frame's first call tried the blocked scheme")
        self.assertEqual(self.server.next_report(), {"top": []}, "no answer strayed into the top document")
        program.end()

    def test_an_overlong_message_is_refused_by_its_length_before_it_is_copied(self):
        # One more character than the cap is refused by the engine string's length; a string of
        # fewer characters whose UTF-8 form is over the cap is refused by the bridge after it.
        cap = 128 << 20
        self.serve("/", page("""<script>
            const errors = [];
            console.error = (...args) => errors.push(args.join(" "));
            const wait = () => new Promise(done => setTimeout(done, 100));
            (async () => {
              for (const text of ["x".repeat(%d), "\u00e9".repeat(%d)]) {
                const before = errors.length;
                window.__LINDRA_HOST__.post_message(text);
                for (let i = 0; i < 300 && errors.length === before; i++) await wait();
              }
              report({errors});
            })();
            </script>""" % (cap + 1, cap // 2 + 1)))
        program = self.start()
        self.assertEqual(self.server.next_report(timeout=120), {"errors": [
            f"the bridge message is too long ({cap + 1} characters; at most {cap} bytes)",
            f"the bridge message is too long ({cap + 2} bytes; at most {cap})"]})
        program.end()

    def test_drag_regions_ask_for_the_refused_window_commands(self):
        self.serve("/", page(f"""
            {WATCH_FETCH}
            <div data-lindra-drag-region style="position:fixed;left:0;top:0;width:400px;height:200px;background:#9cf">drag</div>
            <div data-lindra-drag-region="false" style="position:fixed;left:0;top:300px;width:400px;height:200px;background:#fc9">no</div>
            <script>
            window.addEventListener("load", () => report("ready"));
            window.addEventListener("mouseup", () => setTimeout(() => report({{bridge: {bridge_entries_script()}}}), 500));
            </script>"""))
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report(), "ready")
        before = window.client_geometry()
        x, y = before[0], before[1]
        env = self.display.env
        run("xdotool", "mousemove", str(x + 200), str(y + 400), "click", "1", env=env)  # "false": nothing
        self.assertEqual(self.server.next_report(), {"bridge": []})
        run("xdotool", "mousemove", str(x + 200), str(y + 100), "mousedown", "1", "mousemove", str(x + 300),
            str(y + 150), "mouseup", "1", env=env)
        self.assertEqual(self.server.next_report(),
                         {"bridge": ["lindra-ipc://localhost/plugin%3Awindow%7Cstart_dragging"]})
        time.sleep(0.6)
        run("xdotool", "mousemove", str(x + 200), str(y + 100), "click", "--repeat", "2", "--delay", "80", "1", env=env)
        entries = wait_for(lambda: [r for r in [self.server.next_report()] if
                                    any("internal_toggle_maximize" in n for n in r["bridge"])], what="a double press")
        self.assertTrue(entries)
        self.assertEqual(window.client_geometry(), before, "the window neither moved nor maximised")
        program.end()
