"""Browser keys in the Linux window: reload (and reload past the cache), back and forward by keys
and mouse buttons, stop, print, the find bar, and full screen; the page keeps the keys it takes,
and zoom, developer tools and new windows stay off."""

import threading
import time
import unittest

from harness import TIMEOUT, E2ETestCase, find_windows, program_pid, run, wait_for
from pages import page

# Every page reports what it sees with the count of its loads in this tab, its size and scale:
# when shown (also from the back-forward cache), when resized, when its selection changes, and
# each key that reaches it. Some plain keys on the page's body act: "n" follows a link, "s" opens
# a page that never finishes loading, "g" asks for full screen.
BODY = """
<p style="margin-top:450px"><span id=q1>quokka</span> one, <span id=q2>Quokka</span> two,
  <span id=q3>QUOKKA</span> three.</p>
<textarea id=notes style="position:fixed;left:20px;top:200px;width:300px;height:80px"></textarea>
<div id=editor contenteditable style="position:fixed;left:20px;top:320px;width:300px;height:80px;border:1px solid">x</div>
<script>
  const loads = Number(sessionStorage.getItem("loads") || 0) + 1;
  sessionStorage.setItem("loads", loads);
  let sent = 0;
  function tell(what, extra) {
    report(Object.assign({what, n: ++sent, where: location.pathname, loads, height: innerHeight,
                          width: innerWidth, dpr: devicePixelRatio}, extra || {}));
  }
  addEventListener("pageshow", () => tell("shown"));
  addEventListener("resize", () => tell("resized"));
  document.addEventListener("selectionchange", () => {
    const s = getSelection();
    const holder = s.anchorNode && (s.anchorNode.nodeType === 1 ? s.anchorNode : s.anchorNode.parentElement);
    tell("selection", {text: s.toString(), in: holder ? holder.id : null});
  });
  document.addEventListener("keydown", (e) => {
    // A text editor of the page's own with its own Ctrl+F.
    if (e.target.id === "editor" && e.ctrlKey && (e.key.toLowerCase() === "f" || e.code === "KeyF")) {
      e.preventDefault();
      tell("editor-find");
      return;
    }
    tell("key", {key: e.key, target: e.target.id || e.target.tagName});
    if (e.target !== document.body || e.ctrlKey || e.altKey || e.metaKey) return;
    if (e.key === "n") location.href = "/second";
    if (e.key === "s") location.href = "/slow";
    if (e.key === "g") document.documentElement.requestFullscreen().catch((err) => tell("fullscreen-refused"));
  });
  document.getElementById("notes").addEventListener("input", (e) => tell("typed", {value: e.target.value}));
</script>
"""

stall_aborted = threading.Event()


def cacheable(handler):
    """The page, which caches may keep for ten minutes."""
    data = page(BODY).encode()
    handler.send_response(200)
    handler.send_header("Content-Type", "text/html; charset=utf-8")
    handler.send_header("Content-Length", str(len(data)))
    handler.send_header("Cache-Control", "max-age=600")
    handler.send_header("ETag", '"keys-page"')
    handler.end_headers()
    handler.wfile.write(data)


def stalls(handler):
    """An image that starts and never ends; notes when the program gives up on it."""
    handler.send_response(200)
    handler.send_header("Content-Type", "image/png")
    handler.send_header("Content-Length", str(1 << 20))
    handler.end_headers()
    deadline = time.monotonic() + TIMEOUT
    try:
        while time.monotonic() < deadline:
            handler.wfile.write(b"\0" * 64)
            handler.wfile.flush()
            time.sleep(0.1)
    except OSError:
        stall_aborted.set()
    handler.close_connection = True


SLOW = page("""<p>loading</p><img src="/stall">
<script>document.addEventListener("DOMContentLoaded", () => report({what: "slow-ready"}));</script>""")


class KeysTest(E2ETestCase):
    pages = {"/": cacheable, "/second": cacheable, "/slow": SLOW, "/stall": stalls}

    # --- driving the program --------------------------------------------------------------

    def open_window(self):
        self.turn_off_animations()
        program = self.start()
        self.window = self.main_window(program)
        self.program = program
        self.first = self.expect(lambda r: r["what"] == "shown")
        run("xdotool", "windowactivate", "--sync", self.window.id, env=self.display.env)
        self.click_page()
        return program

    # Keys go through XTEST to the focused window, as a keyboard's would: aimed at a window with
    # --window, xdotool sends synthetic events, which the engine does not take as input.
    def key(self, *keys):
        run("xdotool", "key", *keys, env=self.display.env)

    def type(self, text):
        run("xdotool", "type", text, env=self.display.env)

    def at(self, dx, dy):
        x, y, _w, _h = self.window.client_geometry()
        run("xdotool", "mousemove", str(x + dx), str(y + dy), env=self.display.env)

    def click_page(self, dx=700, dy=150, button="1"):
        """A click on the page's empty body (or wherever dx, dy point)."""
        self.at(dx, dy)
        run("xdotool", "click", button, env=self.display.env)

    def expect(self, predicate, what="a report"):
        """The page's next report that passes `predicate`, skipping the others."""
        return self.report_that(lambda seen: isinstance(seen, dict) and predicate(seen), what)

    def expect_all(self, **predicates):
        """Reports passing each of `predicates`, in whatever order the page sends them."""
        left = dict(predicates)
        seen = {}
        while left:
            report = self.expect(lambda r: any(p(r) for p in left.values()), " and ".join(left))
            for name, predicate in list(left.items()):
                if predicate(report):
                    seen[name] = report
                    del left[name]
        return seen

    def shown(self, where):
        return self.expect(lambda r: r["what"] == "shown" and r["where"] == where, f"{where} shown")

    def sentinel(self, key="x"):
        """A key that reaches the page, and what the page saw along with it."""
        self.key(key)
        return self.expect(lambda r: r["what"] == "key" and r["key"] == key, f"the key {key}")

    def requests_for(self, path):
        return [r for r in self.server.requests if r[1] == path]

    def windows(self):
        return find_windows(self.display, pid=program_pid(self.program))

    # --- the tests ---------------------------------------------------------------------------

    def test_reload_history_stop_print_and_the_keys_that_stay_off(self):
        self.open_window()
        loads = self.first["loads"]

        # Reloads, each a new load of the page; only the bypassing ones tell caches not to answer.
        for keys, bypass in ((["F5"], False), (["ctrl+r"], False), (["ctrl+shift+r"], True), (["ctrl+F5"], True)):
            before = len(self.requests_for("/"))
            self.key(*keys)
            loads += 1
            self.expect(lambda r: r["what"] == "shown" and r["loads"] == loads, f"a reload on {keys}")
            request = wait_for(lambda: self.requests_for("/")[before:], what="the reload's request")[-1]
            headers = {name.lower(): value.lower() for name, value in request[2].items()}
            asked_fresh = "no-cache" in headers.get("cache-control", "") or "no-cache" in headers.get("pragma", "")
            self.assertEqual(asked_fresh, bypass, f"{keys}: {request[2]}")

        # Zoom, developer tools, new windows and tabs: nothing changes and no window opens.
        size = self.sentinel()
        run("xdotool", "keydown", "ctrl", "click", "4", "click", "4", "keyup", "ctrl", env=self.display.env)
        for chord in ("ctrl+plus", "ctrl+equal", "ctrl+minus", "ctrl+0", "F12", "ctrl+shift+i", "ctrl+n", "ctrl+t"):
            self.key(chord)
        after = self.sentinel()
        self.assertEqual((after["dpr"], after["width"], after["height"], after["loads"]),
                         (size["dpr"], size["width"], size["height"], size["loads"]))
        self.assertEqual(len(self.windows()), 1)

        # Back and forward: Alt+Left / Alt+Right and the mouse's buttons 8 / 9.
        self.key("n")
        self.shown("/second")
        for keys, where in ((["alt+Left"], "/"), (["alt+Right"], "/second")):
            self.key(*keys)
            self.shown(where)
        for button, where in (("8", "/"), ("9", "/second")):
            self.click_page(button=button)
            self.shown(where)

        # In a text field Alt+Left stays with the text: no navigation, and typing goes on there.
        self.click_page(100, 240)
        self.type("ab")
        self.expect(lambda r: r["what"] == "typed" and r["value"] == "ab")
        self.key("alt+Left")
        self.type("c")
        typed = self.expect(lambda r: r["what"] == "typed" and r["value"].endswith("c"))
        self.assertEqual(typed["where"], "/second")

        # Ctrl+P: the print dialog, a window of the program's own, which Escape closes.
        self.click_page()
        self.key("ctrl+p")
        wait_for(lambda: len(self.windows()) == 2, what="the print dialog")
        self.screenshot("keys-print.png")
        dialog = next(w for w in self.windows() if w.id != self.window.id)
        run("xdotool", "windowactivate", "--sync", dialog.id, env=self.display.env)
        self.key("Escape")
        wait_for(lambda: len(self.windows()) == 1, what="the print dialog to close")

        # Escape with nothing loading is the page's key; while a load goes on, it stops it.
        run("xdotool", "windowactivate", "--sync", self.window.id, env=self.display.env)
        self.click_page()
        self.sentinel("Escape")
        stall_aborted.clear()
        self.key("s")
        self.expect(lambda r: r["what"] == "slow-ready", "the slow page")
        self.assertFalse(stall_aborted.is_set())
        self.key("Escape")
        self.assertTrue(stall_aborted.wait(TIMEOUT), "the load was stopped")
        self.assertIsNone(self.program.process.poll())

    def test_find_bar_the_pages_own_keys_and_full_screen(self):
        self.open_window()
        full = self.first["height"]

        # A page editor that takes Ctrl+F keeps it: its handler ran and no bar took any height.
        self.click_page(100, 360)
        self.key("ctrl+f")
        self.expect(lambda r: r["what"] == "editor-find")
        self.assertEqual(self.sentinel("y")["height"], full)

        # Ctrl+F in a plain text area opens the bar below the page, which becomes shorter.
        self.click_page(100, 240)
        self.key("ctrl+f")
        opened = self.expect(lambda r: r["what"] == "resized" and r["height"] < full, "the bar to open")["height"]
        self.assertGreater(opened, full - 80, "the bar is slim")

        # Typing finds the word without regard to case; Enter and F3 go on, Shift+Enter back.
        self.type("quokka")
        self.expect(lambda r: r["what"] == "selection" and r["text"].lower() == "quokka" and r["in"] == "q1", "q1")
        self.screenshot("keys-find-bar.png")
        for keys, match in ((["Return"], "q2"), (["F3"], "q3"), (["F3"], "q1"), (["shift+Return"], "q3"),
                            (["shift+F3"], "q2")):
            self.key(*keys)
            self.expect(lambda r: r["what"] == "selection" and r["in"] == match, f"{keys} to select {match}")

        # Escape closes the bar and the keys go to the page again, to the text area that had the
        # focus (the engine's search left the page's selection on the match).
        self.key("Escape")
        self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "the bar to close")
        self.assertEqual(self.sentinel("z")["target"], "notes")

        # F3 with the bar closed opens it again on the last text.
        self.click_page()
        self.key("F3")
        self.expect_all(bar_open=lambda r: r["what"] == "resized" and r["height"] == opened,
                        found=lambda r: r["what"] == "selection" and r["text"].lower() == "quokka")

        # A word the page does not hold.
        self.key("ctrl+f")
        self.type("wombat")
        # A new text starts from the top of the page: the selection goes, and nothing is found.
        self.expect(lambda r: r["what"] == "selection" and r["text"] == "", "the search for a missing word")
        self.screenshot("keys-find-none.png")

        # Full screen: the window fills the screen and the bar goes; Escape brings both back.
        self.click_page()
        self.key("g")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in self.window.prop("_NET_WM_STATE"), what="full screen")
        self.expect(lambda r: r["what"] == "resized" and r["height"] == 1080, "the page alone to fill the screen")
        self.screenshot("keys-full-screen.png")
        self.key("Escape")
        wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" not in self.window.prop("_NET_WM_STATE"), what="full screen to end")
        self.expect(lambda r: r["what"] == "resized" and r["height"] == opened, "the bar to come back")
        self.assertIsNone(self.program.process.poll())

    def test_letter_chords_on_layouts_of_other_scripts(self):
        self.open_window()
        full = self.first["height"]
        loads = self.first["loads"]
        self.addCleanup(run, "setxkbmap", "-layout", "us", env=self.display.env)

        # The keys that read F and R on a US keyboard, on layouts alone (no Latin group to ask:
        # the physical key decides) and on one with a Latin group after the active one.
        for layout, f_key, r_key in (("ru", "Cyrillic_a", "Cyrillic_ka"), ("gr", "Greek_phi", "Greek_rho"),
                                     ("il", "hebrew_kaph", "hebrew_resh"), ("ru,us", "Cyrillic_a", "Cyrillic_ka")):
            run("setxkbmap", "-layout", layout, env=self.display.env)
            self.click_page()
            # The page sees the layout's own letter, not a Latin one.
            self.key(f_key)
            typed = self.expect(lambda r: r["what"] == "key" and r["target"] == "BODY", f"{f_key} on the page")
            self.assertNotIn(typed["key"].lower(), ("f", ""), layout)

            self.key(f"ctrl+{f_key}")
            self.expect(lambda r: r["what"] == "resized" and r["height"] < full, f"Ctrl+F on {layout} to open the bar")
            if layout == "ru":
                self.screenshot("keys-find-bar-cyrillic.png")
            self.key("Escape")
            self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "the bar to close")

            self.click_page()
            self.key(f"ctrl+{r_key}")
            loads += 1
            self.expect(lambda r: r["what"] == "shown" and r["loads"] == loads, f"Ctrl+R on {layout} to reload")

        # The page's editor keeps its Ctrl+F on these layouts too: no bar takes any height.
        self.click_page(100, 360)
        self.key("ctrl+Cyrillic_a")
        self.expect(lambda r: r["what"] == "editor-find", "the editor's own Ctrl+F")
        self.key("Cyrillic_ve")
        seen = self.expect(lambda r: r["what"] == "key" and r["target"] == "editor", "a key in the editor")
        self.assertEqual(seen["height"], full)
        self.assertIsNone(self.program.process.poll())


if __name__ == "__main__":
    unittest.main()
