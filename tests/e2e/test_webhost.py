"""The web content host as a page and a user see it."""

import os
import stat
import urllib.parse

from harness import LMS_URL, E2ETestCase, find_windows, pixel_share, run, wait_for, window_capture
from pages import page

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"  # another origin on the same test server

EXPECTED_GLOBALS = {
    "marker": True, "markerWritable": False, "hostFrozen": True, "postMessage": "function",
    "hostKeys": ["post_message"], "namespace": "object", "plugins": ["event", "path"],
    "windowLabel": "main", "webviewLabel": "main", "pattern": "brownfield", "patternFrozen": True,
    "dispatch": "function", "events": "function", "pathSep": "/",
}


def profile_holds(folder, data):
    """Whether any file below `folder` holds `data`."""
    for root, _folders, files in os.walk(folder):
        for name in files:
            try:
                with open(os.path.join(root, name), "rb") as f:
                    if data in f.read():
                        return True
            except OSError:
                pass  # a file the engine removed meanwhile
    return False


class WebHostTest(E2ETestCase):
    def drain_reports(self):
        while not self.server.reports.empty():
            self.server.reports.get_nowait()

    def setUp(self):
        super().setUp()
        self.drain_reports()

    def test_page_scripts_run_first_in_every_frame(self):
        frame = page("<script>report({frame: window.__seenAtStart})</script>")
        self.serve("/frame.html", frame)
        self.serve("/", page(f"""
            <script>report({{top: window.__seenAtStart}})</script>
            <iframe src="/frame.html"></iframe>
            <iframe src="{OTHER_ORIGIN}/frame.html"></iframe>"""))
        program = self.start()
        seen = {}
        while len(seen) < 3:
            report = self.server.next_report()
            key, value = next(iter(report.items()))
            seen[value["where"] if key == "frame" else "top"] = value
        for where, value in seen.items():
            for name, expected in EXPECTED_GLOBALS.items():
                self.assertEqual(value[name], expected, f"{name} in {where}")
        self.assertTrue(seen["top"]["top"])
        self.assertIn(f"{OTHER_ORIGIN}/frame.html", seen)
        program.end()

    def test_new_window_requests_do_nothing_and_plain_links_navigate(self):
        self.serve("/", page("""
            <a id=blank href="/blank-target" target="_blank"
               style="position:fixed;left:0;top:0;width:300px;height:100px;display:block;background:#ccc">blank</a>
            <button id=open onclick="window.open('/opened')"
               style="position:fixed;left:0;top:150px;width:300px;height:100px">open</button>
            <a id=plain href="/plain"
               style="position:fixed;left:0;top:300px;width:300px;height:100px;display:block;background:#ddd">plain</a>
            <script>window.addEventListener("load", () => report("loaded"))</script>"""))
        self.serve("/plain", page("<script>report({arrived: location.pathname, history: history.length})</script>"))
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report(), "loaded")
        x, y, _, _ = window.client_geometry()
        for offset_y in (50, 200):  # the "_blank" link, then the window.open button
            run("xdotool", "mousemove", str(x + 100), str(y + offset_y), "click", "1", env=self.display.env)
        # The plain link's page comes after whatever the two clicks before it would have done.
        run("xdotool", "mousemove", str(x + 100), str(y + 350), "click", "1", env=self.display.env)
        self.assertEqual(self.server.next_report(), {"arrived": "/plain", "history": 2})
        self.assertEqual(len(find_windows(self.display, pid=program.process.pid)), 1)
        paths = [urllib.parse.urlsplit(r[1]).path for r in self.server.requests]
        self.assertNotIn("/blank-target", paths)
        self.assertNotIn("/opened", paths)
        program.end()

    def test_sign_in_survives_a_restart_in_a_private_profile_folder(self):
        self.serve("/", page("""<script>
            const before = {cookie: document.cookie, stored: localStorage.getItem("session")};
            document.cookie = "session=abc123; Max-Age=86400; Secure; SameSite=Lax";
            localStorage.setItem("session", "signed-in");
            report(before);
            </script>"""))
        first = self.start()
        self.assertEqual(self.server.next_report(), {"cookie": "", "stored": None})
        window = self.main_window(first)
        profile = os.path.join(self.home, ".local/share/com.tarvolearn.lindradesktop")
        # The engine writes its stores on its own time: the cookie and the stored value, each found in
        # some file of the profile folder (site storage keeps text as UTF-16).
        wait_for(lambda: profile_holds(profile, b"abc123") and profile_holds(profile, "signed-in".encode("utf-16-le")),
                 what="the cookie and the stored value on disk")
        window.close()
        self.assertEqual(first.wait(), 0)

        self.assertTrue(os.path.isdir(profile))
        self.assertEqual(stat.S_IMODE(os.stat(profile).st_mode), 0o700)
        self.assertTrue(os.path.exists(os.path.join(profile, "cookies.sqlite")))

        second = self.start()
        self.assertEqual(self.server.next_report(), {"cookie": "session=abc123", "stored": "signed-in"})
        second.end()

    def test_an_existing_profile_folder_others_could_read_comes_out_private(self):
        profile = os.path.join(self.home, ".local/share/com.tarvolearn.lindradesktop")
        os.makedirs(profile, mode=0o755)
        os.chmod(profile, 0o755)  # as an older install or a restored backup left it
        self.serve("/", page("<script>report('loaded')</script>"))
        program = self.start()
        self.assertEqual(self.server.next_report(), "loaded")
        self.assertEqual(stat.S_IMODE(os.stat(profile).st_mode), 0o700)
        program.end()

    def test_a_profile_path_that_is_not_the_users_folder_ends_start_up(self):
        profile = os.path.join(self.home, ".local/share/com.tarvolearn.lindradesktop")
        os.makedirs(os.path.dirname(profile))
        cases = [
            (lambda: os.symlink(os.path.join(self.home, "gone"), profile), "is a link to nothing"),
            (lambda: (os.mkdir(profile), os.chown(profile, 65534, 65534)), "belongs to another user (user id 65534)"),
        ]
        for make, message in cases:
            with self.subTest(message):
                make()
                program = self.start()
                self.assertEqual(program.wait(), 101)
                self.assertIn(f"the profile folder {profile} {message}", program.stderr())
                self.assertEqual(find_windows(self.display, pid=program.process.pid), [])
                if os.path.islink(profile):
                    os.unlink(profile)
                else:
                    os.rmdir(profile)

    def test_zoom_keys_and_wheel_leave_the_page_at_its_size(self):
        self.serve("/", page("""<script>
            window.addEventListener("load", () => report({width: innerWidth, ratio: devicePixelRatio}));
            window.addEventListener("keyup", (e) => { if (e.key === "Control")
              setTimeout(() => report({width: innerWidth, ratio: devicePixelRatio}), 300); });
            </script><p style="height:3000px">zoom me</p>"""))
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report(), {"width": 1440, "ratio": 1})
        x, y, _, _ = window.client_geometry()
        run("xdotool", "mousemove", str(x + 400), str(y + 400), "click", "1", env=self.display.env)
        run("xdotool", "key", "--delay", "50", "ctrl+plus", "ctrl+plus", "ctrl+equal", "ctrl+minus", env=self.display.env)
        run("xdotool", "keydown", "ctrl", "click", "4", "click", "4", "click", "5", "keyup", "ctrl",
            env=self.display.env)
        self.assertEqual(self.server.next_report(), {"width": 1440, "ratio": 1})
        program.end()

    def test_title_stays_and_close_leaves_the_window_open(self):
        self.serve("/", page("""<script>
            document.title = "A page title";
            window.addEventListener("load", () => report("titled"));
            </script><style>body { background: #c00; height: 100vh; margin: 0 }</style>
            <button id=close onclick="window.close()" style="position:fixed;left:0;top:0;width:200px;height:60px">close</button>"""))
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report(), "titled")
        red = lambda r, g, b: r > 180 and g < 40 and b < 40
        wait_for(lambda: pixel_share(window_capture(window), red, step=7) > 0.5, what="the red page")
        # A page script closes its window: the web view goes, the window stays. The close comes after
        # the title from the same page, so once the view is gone a title taken from the page would show.
        self.server.pages["/"] = page("")
        x, y, _, _ = window.client_geometry()
        run("xdotool", "mousemove", str(x + 20), str(y + 10), "click", "1", env=self.display.env)
        wait_for(lambda: pixel_share(window_capture(window), red, step=7) == 0, what="the page to go from the window")
        self.assertIsNone(program.process.poll())
        self.assertEqual([w.id for w in find_windows(self.display, pid=program.process.pid)], [window.id])
        self.assertEqual(window.title(), "Tarvo Lindra LMS")
        window.close()
        self.assertEqual(program.wait(), 0)

    def test_developer_tools_stay_closed(self):
        # The page reports its size at load and each key it gets; an inspector docked in the window
        # would take height from it, one of its own would be a second window.
        self.serve("/", page("""<script>
            const size = () => ({width: innerWidth, height: innerHeight});
            window.addEventListener("load", () => report({up: size()}));
            document.addEventListener("keydown", (e) => report({key: e.key, ...size()}));
            </script><p style="height:2000px">inspect me</p>"""))
        program = self.start()
        window = self.main_window(program)
        up = self.server.next_report()["up"]
        x, y, _, _ = window.client_geometry()
        run("xdotool", "windowactivate", "--sync", window.id, "mousemove", str(x + 400), str(y + 400), "click", "1",
            env=self.display.env)
        # Real key presses (events sent to one window are marked as sent and the engine ignores them),
        # then a key the page reports: it comes after whatever the chords before it did.
        run("xdotool", "key", "--delay", "100", "F12", "ctrl+shift+i", "ctrl+shift+c", "ctrl+shift+j", "k",
            env=self.display.env)
        seen = self.report_that(lambda r: r.get("key") == "k", "the key after the chords")
        self.assertEqual((seen["width"], seen["height"]), (up["width"], up["height"]))
        self.assertEqual(len(find_windows(self.display, pid=program.process.pid)), 1)
        program.end()

    def test_embedded_content_scheme_answers_asset_not_found(self):
        self.serve("/", page("""<script>
            (async () => {
              const results = [];
              for (const path of ["", "some/pa%74h/", "a%20b?query#hash", "%ff%fe"]) {
                try {
                  const response = await fetch("lindra://localhost/" + path);
                  results.push([response.status, await response.text()]);
                } catch (error) { results.push(["error", String(error)]); }
              }
              report(results);
            })();
            </script>"""))
        program = self.start()
        self.assertEqual(self.server.next_report(), [
            [500, "asset not found: index.html"],
            [500, "asset not found: some/path"],
            [500, "asset not found: a b"],
            [500, "asset not found: \ufffd\ufffd"],
        ])
        program.end()

    def test_media_may_play_with_sound_without_a_click(self):
        self.serve("/", page("""<script>
            // One second of a quiet tone as a WAV file, made here so no media file is needed.
            const rate = 8000, samples = new Int16Array(rate);
            for (let i = 0; i < rate; i++) samples[i] = Math.sin(i / 10) * 1000;
            const header = new DataView(new ArrayBuffer(44));
            const text = (at, s) => [...s].forEach((c, k) => header.setUint8(at + k, c.charCodeAt(0)));
            text(0, "RIFF"); header.setUint32(4, 36 + samples.byteLength, true); text(8, "WAVEfmt ");
            header.setUint32(16, 16, true); header.setUint16(20, 1, true); header.setUint16(22, 1, true);
            header.setUint32(24, rate, true); header.setUint32(28, rate * 2, true); header.setUint16(32, 2, true);
            header.setUint16(34, 16, true); text(36, "data"); header.setUint32(40, samples.byteLength, true);
            const audio = new Audio(URL.createObjectURL(new Blob([header, samples], {type: "audio/wav"})));
            audio.muted = false;
            audio.play().then(() => report({played: true, muted: audio.muted}),
                              (error) => report({played: false, error: error.name}));
            </script>"""))
        program = self.start()
        result = self.server.next_report()
        # The engine may still fail for lack of a sound device; what it must not do is refuse for
        # want of a user gesture.
        self.assertNotEqual(result.get("error"), "NotAllowedError", result)
        program.end()
