"""File drops on Linux: a file dragged from another program onto the window is taken by the
program. The page's own drag-and-drop handlers never see it, not even a drop zone that asks for
files, and the view is not sent to the file's file:// address. A drag that starts inside the page
is the page's own (the LMS's drag-and-drop questions) and reaches it whole.

The drag comes from a real second X client (a GTK window offering a text/uri-list, as a file
manager does) and is driven with real pointer moves, so it travels the X drag-and-drop protocol
between the two programs."""

import os
import unittest

from desktop import DragSource
from harness import E2ETestCase, Window, near, pixel_share, run, wait_for, window_capture
from pages import page

ZONE = (46, 125, 50)    # the drop zone's green: the left half of the page
PLAIN = (21, 101, 192)  # the rest of the page: blue
CARD = (255, 193, 7)    # a card the page lets the user drag, low in the right half

# The page records every drag event it gets (and reports each at once, so that one fired just
# before a navigation still arrives), and reports what it saw when the test names a new step.
DROP_PAGE = page(f"""
    <div id="zone" style="position:fixed;left:0;top:0;width:50%;height:100%;background:rgb{ZONE}">drop files here</div>
    <div id="plain" style="position:fixed;right:0;top:0;width:50%;height:100%;background:rgb{PLAIN}"></div>
    <div id="card" draggable="true"
         style="position:fixed;left:60%;top:75%;width:30%;height:15%;background:rgb{CARD}">answer B</div>
    <script>
    const document_id = Math.random().toString(36).slice(2);
    const seen = [];
    document.getElementById("card").addEventListener("dragstart", (e) => e.dataTransfer.setData("text/plain", "answer B"));
    for (const type of ["dragstart", "dragenter", "dragover", "dragleave", "drop"]) {{
      window.addEventListener(type, (e) => {{
        const files = e.dataTransfer ? Array.from(e.dataTransfer.files, f => f.name) : [];
        const text = type === "drop" && e.dataTransfer ? e.dataTransfer.getData("text/plain") : undefined;
        seen.push({{type, target: e.target.id, files}});
        report({{event: type, target: e.target.id, files, text}});
      }}, true);
    }}
    // The drop zone wants files: it takes the drag over it and the drop.
    const zone = document.getElementById("zone");
    zone.addEventListener("dragover", (e) => e.preventDefault());
    zone.addEventListener("drop", (e) => e.preventDefault());
    const tell = (event) => report({{event, where: location.href, document: document_id, height: window.innerHeight,
                                     seen}});
    window.addEventListener("load", () => requestAnimationFrame(() => setTimeout(() => tell("ready"), 100)));
    let last = "";
    setInterval(async () => {{
      const step = await fetch("/step", {{cache: "no-store"}}).then(r => r.text(), () => "");
      if (step && step !== last) {{
        last = step;
        tell("status");
      }}
    }}, 100);
    </script>""", head="<style>html, body { margin: 0; }</style>")


def colour_shares(display, window, colours):
    """The share of the window's pixels that are each of `colours` (within a small tolerance)."""
    data = window_capture(window)
    # Every seventh pixel tells the shares well enough.
    return [pixel_share(data, near(c, 8), step=7) for c in colours]


class FileDropTest(E2ETestCase):
    pages = {"/": DROP_PAGE, "/step": ("", "text/plain", {})}

    def setUp(self):
        super().setUp()
        self.dragged = os.path.join(self.home, "essay draft.txt")
        with open(self.dragged, "w") as f:
            f.write("my essay, not for the page\n")

    def xdotool(self, *args):
        run("xdotool", *args, env=self.display.env)

    def status(self):
        """Asks the page what it has seen; every report it sent before is returned as well."""
        self.step("status")
        before = []
        while True:
            try:
                seen = self.server.next_report()
            except AssertionError as error:
                raise AssertionError(f"the page no longer answers; its last reports: {before}") from error
            if seen["event"] == "status":
                return seen, before
            before.append(seen)

    def drag(self, source, to):
        """Drags the source's file to the root position `to` and drops it about there, with the
        pointer as a person moves it: press, move past the drag threshold, move over the window,
        wait for its answer, move on a little, release. Returns the source's account of the drag."""
        x, y, width, height = Window(self.display, source.window).client_geometry()
        start = (x + width // 2, y + height // 2)
        self.xdotool("mousemove", "--sync", str(start[0]), str(start[1]), "mousedown", "1")
        self.xdotool("mousemove", "--sync", str(start[0] + 20), str(start[1] + 20))
        source.expect(lambda line: line == "begin", "the drag to begin")
        # Over the window in steps, as a hand moves: what is under the pointer sees a drag that
        # enters and moves (the engine left to itself hands the page dragenter, dragover, drop).
        for step in range(-6, 1):
            self.xdotool("mousemove", "--sync", str(to[0] + 10 * step), str(to[1]))
        # The window answers that it would take a copy (the program says so for file lists).
        source.expect(lambda line: line.startswith("action ") and line != "action none", "the window to accept the drag")
        for step in range(1, 6):
            self.xdotool("mousemove", "--sync", str(to[0] + step), str(to[1]))
        self.xdotool("mouseup", "1")
        source.expect(lambda line: line.startswith("end "), "the drag to end")
        return list(source.seen)

    def assert_taken(self, account):
        """The program took the drop: it read the file list once on entering and once on the
        drop, and told the source the drop succeeded."""
        self.assertEqual([line for line in account if line in ("data", "end 1") or line.startswith("failed")],
                         ["data", "data", "end 1"], account)

    def test_a_dropped_file_neither_reaches_the_page_nor_opens_in_the_view(self):
        program = self.start()
        window = self.main_window(program)
        ready = self.server.next_report()
        self.assertEqual(ready["event"], "ready")
        wait_for(lambda: min(colour_shares(self.display, window, [ZONE, PLAIN])) > 0.3, what="the page to be drawn")

        source = DragSource(self.display, self.dragged)
        self.addCleanup(source.close)
        # The drag source stands beside the program's window, not over it.
        self.xdotool("windowmove", "--sync", source.window, "0", "0")
        self.xdotool("windowactivate", "--sync", source.window)
        sx, sy, sw, sh = Window(self.display, source.window).client_geometry()
        x, y, width, height = window.client_geometry()
        self.assertLessEqual(sx + sw, x, "the drag source is left of the program's window")

        # Onto the drop zone, which would take the files if they got to the page.
        zone_account = self.drag(source, (x + width // 4, y + height // 2))
        self.screenshot("file-drop-zone.png", window)
        self.assert_taken(zone_account)
        after_zone, reports = self.status()
        self.assertEqual((after_zone["seen"], reports), ([], []), "no drag event reached the page")

        # Onto the rest of the page, which asks for nothing: a drop there must not send the view
        # to the file's address either.
        source.seen.clear()
        self.assert_taken(self.drag(source, (x + 3 * width // 4, y + height // 2)))
        self.screenshot("file-drop-plain.png", window)
        after_plain, reports = self.status()
        self.assertEqual((after_plain["seen"], reports), ([], []), "no drag event reached the page")
        self.assertEqual((after_plain["where"], after_plain["document"], after_plain["height"]),
                         (ready["where"], ready["document"], ready["height"]),
                         "the same document at the same address, and no bar above it")

        # What the window shows is still the page, both halves of it.
        zone_share, plain_share = colour_shares(self.display, window, [ZONE, PLAIN])
        self.assertGreater(zone_share, 0.3)
        self.assertGreater(plain_share, 0.3)
        self.assertIsNone(program.process.poll())
        program.end()

    def test_a_drag_inside_the_page_reaches_the_page(self):
        program = self.start()
        window = self.main_window(program)
        self.assertEqual(self.server.next_report()["event"], "ready")
        wait_for(lambda: min(colour_shares(self.display, window, [ZONE, CARD])) > 0.02, what="the page to be drawn")
        x, y, width, height = window.client_geometry()
        self.xdotool("windowactivate", "--sync", window.id)
        # The card, dragged by hand onto the drop zone.
        card = (x + int(width * 0.75), y + int(height * 0.82))
        zone = (x + width // 4, y + height // 2)
        self.xdotool("mousemove", "--sync", str(card[0]), str(card[1]), "mousedown", "1")
        for step in range(1, 11):
            self.xdotool("mousemove", "--sync", str(card[0] + (zone[0] - card[0]) * step // 10),
                         str(card[1] + (zone[1] - card[1]) * step // 10))
        dropped = self.report_that(lambda seen: seen["event"] == "dragover" and seen["target"] == "zone",
                                   "the drag over the drop zone")
        self.assertEqual(dropped["files"], [])
        self.xdotool("mousemove", "--sync", str(zone[0] + 3), str(zone[1] + 3))
        self.xdotool("mouseup", "1")
        drop = self.report_that(lambda seen: seen["event"] == "drop", "the drop")
        self.assertEqual((drop["target"], drop["text"], drop["files"]), ("zone", "answer B", []))
        self.assertIsNone(program.process.poll())
        program.end()


if __name__ == "__main__":
    unittest.main()
