"""Links for other programs (mailto:, msteams:, a scheme nobody takes): the course page stays
where it is, the window asks whether the desktop's program may open the link, Alt+O opens it with
that program once the question takes answers, and Enter, Space and Escape refuse (Cancel holds the
focus); a page refused asks no more; a scheme without a program gets a short notice. A page that
asks while the user types never gets the link opened by the user's keys, and a page asks only
once without the user's click."""

import os
import unittest

from desktop import install_recorder, recorded_calls
from harness import NOTICE_TAKES, TIMEOUT, E2ETestCase, run, wait_for
from pages import page

MAIL = "mailto:teacher@example.org?subject=Essay%201"

# Reports, with an id of this very document, when shown, hidden and resized, and each key. Keys
# ask for links as scripts do: "t" three times in a row, "i" from a new frame, "z" for a scheme
# that no program takes.
COURSE = page(f"""
<a id=mail href="{MAIL}" style="position:fixed;left:20px;top:20px;font-size:40px">Mail the teacher</a>
<script>
  const id = Math.random().toString(36).slice(2);
  let sent = 0;
  function tell(what, extra) {{
    report(Object.assign({{what, n: ++sent, id, height: innerHeight}}, extra || {{}}));
  }}
  addEventListener("pageshow", () => tell("shown"));
  addEventListener("pagehide", () => tell("hidden"));
  addEventListener("resize", () => tell("resized"));
  document.addEventListener("keydown", (e) => {{
    tell("key", {{key: e.key}});
    if (e.key === "t") {{
      for (let i = 0; i < 3; ++i) setTimeout(() => {{ location.href = "msteams:/l/meetup-join/19%3Ameeting" + i; }}, i * 400);
    }}
    if (e.key === "i") {{
      const frame = document.createElement("iframe");
      frame.src = "msteams:/l/meetup-join/frame";
      document.body.appendChild(frame);
    }}
    if (e.key === "z") location.href = "lindra-nobody:nothing";
  }});
</script>""")

# A text area that has the focus. The page asks for a mail link once three letters are typed, as
# a page would that wants its link opened by the next key; Ctrl+Enter asks for another.
TYPING = page("""
<textarea id=notes style="position:fixed;left:20px;top:20px;width:400px;height:200px"></textarea>
<script>
  let sent = 0;
  const tell = (what, extra) => report(Object.assign({what, n: ++sent, height: innerHeight}, extra || {}));
  addEventListener("pageshow", () => tell("shown"));
  const notes = document.getElementById("notes");
  notes.addEventListener("focus", () => tell("focused"));
  let asked = false;
  notes.addEventListener("input", () => {
    if (asked || notes.value.length < 3) return;
    asked = true;
    location.href = "mailto:typed@example.org";
  });
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" && e.ctrlKey) location.href = "mailto:asked@example.org";
  });
</script>""")

# Frames that ask for links with nobody's click: one as the page loads, one once the question about
# the first has gone (the page's height is back).
FRAMES = page("""
<script>
  report({what: "shown"});
  const frame = (n) => {
    const made = document.createElement("iframe");
    made.src = "msteams:/l/meetup-join/unprompted" + n;
    document.body.appendChild(made);
  };
  setTimeout(() => frame(1), 300);
  const full = innerHeight;
  let resized = 0;
  addEventListener("resize", () => {
    if (++resized === 2 && innerHeight === full) setTimeout(() => frame(2), 300);
  });
</script>""")


class ExternalLinksTest(E2ETestCase):
    pages = {"/": COURSE}

    def setUp(self):
        super().setUp()
        self.turn_off_animations()
        scratch = os.path.join(self.home, ".test")
        os.makedirs(scratch)
        data_home = os.path.join(self.home, ".local", "share")
        self.recorder = install_recorder(data_home, scratch, "lindra-link-recorder",
                                         ["x-scheme-handler/mailto", "x-scheme-handler/msteams"], field="%u")

    def expect(self, predicate, what, timeout=TIMEOUT):
        """The next report that passes `predicate`; every report on the way comes from the first
        document, which never went."""
        def check(seen):
            self.assertNotEqual(seen.get("what"), "hidden", "the course page was left")
            self.assertEqual(seen.get("id"), self.first["id"], "another document reports")
            return predicate(seen)
        return self.report_that(check, what, timeout)

    def key(self, *keys):
        run("xdotool", "key", *keys, env=self.display.env)

    def back_to_page(self, window):
        """As the user comes back from the program a link started: the window in front, a click
        on the page, a key that the page sees. Right after a start the desktop's startup
        notification may swallow the first input (under openbox with no window of the started
        program ever coming), so the click and key are tried a few times."""
        x, y, _w, _h = window.client_geometry()
        for attempt in range(5):
            run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
            run("xdotool", "mousemove", str(x + 700), str(y + 400), "click", "1", env=self.display.env)
            self.key("k")
            try:
                self.expect(lambda r: r["what"] == "key" and r["key"] == "k", "a key on the course page", timeout=2)
                return
            except AssertionError:
                if attempt == 4:
                    raise

    def test_links_for_other_programs_are_asked_about_and_the_page_stays(self):
        program = self.start()
        window = self.main_window(program)
        self.first = self.server.next_report()
        self.assertEqual(self.first["what"], "shown")
        full = self.first["height"]
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
        x, y, _w, _h = window.client_geometry()

        # A click on the mail link: a question above the page names the site and the program.
        run("xdotool", "mousemove", str(x + 60), str(y + 45), "click", "1", env=self.display.env)
        self.expect(lambda r: r["what"] == "resized" and r["height"] < full, "the question to appear")
        self.screenshot("external-link-question.png", window)
        self.assertEqual(recorded_calls(self.recorder), [])
        self.wait_notice_takes_answers(program, 1)
        # Alt+O takes Open: the program gets the address, the question goes.
        self.key("alt+o")
        wait_for(lambda: recorded_calls(self.recorder), what="the mail program to start")
        self.assertEqual(recorded_calls(self.recorder), [[MAIL]])
        self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "the question to go")

        # A frame's navigation asks the same question; Alt+O opens it.
        self.back_to_page(window)
        self.key("i")
        asked = self.expect(lambda r: r["what"] == "resized" and r["height"] < full, "the frame's question")["height"]
        self.wait_notice_takes_answers(program, 2)
        self.key("alt+o")
        wait_for(lambda: len(recorded_calls(self.recorder)) == 2, what="the meeting program to start")
        self.assertIn(["msteams:/l/meetup-join/frame"], recorded_calls(self.recorder))
        self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "the question to go")

        # A scheme no program takes: a notice says so, and goes by itself; no error page.
        self.back_to_page(window)
        self.key("z")
        self.expect(lambda r: r["what"] == "resized" and r["height"] < full, "the notice")
        self.screenshot("external-link-no-program.png", window)
        self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "the notice to go by itself")
        self.assertIn("no program opens lindra-nobody: links", program.stderr())
        self.assertNotIn("cannot load", program.stderr())

        # A script asks three times in a row: one question, the others dropped; Escape refuses,
        # and the page asks no more.
        self.back_to_page(window)
        self.key("t")
        self.expect(lambda r: r["what"] == "resized" and r["height"] == asked, "the third question")
        wait_for(lambda: program.stderr().count("dropped: another msteams: link") == 2, what="the repeats dropped")
        self.wait_notice_takes_answers(program, 3)
        self.key("Escape")
        self.expect(lambda r: r["what"] == "resized" and r["height"] == full, "Escape to refuse")
        self.key("i")
        wait_for(lambda: "which the user refused one before" in program.stderr(), what="the next link dropped")
        self.assertEqual(sorted(recorded_calls(self.recorder)), [[MAIL], ["msteams:/l/meetup-join/frame"]],
                         "nothing more handed out")

        # Still the same document, which still takes keys.
        self.back_to_page(window)
        self.assertEqual(len(recorded_calls(self.recorder)), 2)
        self.assertIsNone(program.process.poll())


    def test_a_page_that_asks_while_the_user_types_gets_no_launch_from_the_keys(self):
        self.serve("/", TYPING)
        self.addCleanup(self.serve, "/", COURSE)
        program = self.start()
        window = self.main_window(program)
        shown = self.server.next_report()
        self.assertEqual(shown["what"], "shown")
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
        x, y, _w, _h = window.client_geometry()
        run("xdotool", "mousemove", str(x + 100), str(y + 100), "click", "1", env=self.display.env)
        self.report_that(lambda r: r["what"] == "focused", "the text area to take the focus")

        # The third letter raises the question; the user, looking at the text, types on: spaces,
        # Enters and the letter o, for over two seconds, through the question's guard and past it.
        run("xdotool", "type", "--delay", "100", "abc" + " \n o" * 8, env=self.display.env)
        wait_for(lambda: "the notice holds its answers" in program.stderr(), what="the question to be raised")
        # A question that came up only after the last key is refused here, as the user would.
        self.key("Escape")
        wait_for(lambda: "refused: a mailto: link" in program.stderr(), what="the question to be refused")
        self.assertEqual(program.stderr().count("the notice holds its answers"), 1, "asked once")
        # Asked again at once, the refused page gets no question.
        self.key("ctrl+Return")
        wait_for(lambda: "which the user refused one before" in program.stderr(), what="the second link dropped")
        self.assertEqual(program.stderr().count("the notice holds its answers"), 1, "still asked once")

        # The recorder does record a launch: on the page loaded again, the user opens a link with
        # Alt+O, once it may be answered.
        self.key("F5")
        self.report_that(lambda r: r["what"] == "shown", "the page loaded again")
        taken = program.stderr().count(NOTICE_TAKES)
        self.key("ctrl+Return")
        self.wait_notice_takes_answers(program, taken + 1)
        self.key("alt+o")
        wait_for(lambda: recorded_calls(self.recorder), what="the mail program to start")
        self.assertEqual(recorded_calls(self.recorder), [["mailto:asked@example.org"]],
                         "only the address the user opened")

    def test_a_page_asks_only_once_without_the_users_click(self):
        self.serve("/", FRAMES)
        self.addCleanup(self.serve, "/", COURSE)
        program = self.start()
        window = self.main_window(program)
        self.report_that(lambda r: r["what"] == "shown", "the page")
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env)
        self.wait_notice_takes_answers(program, 1)
        self.key("alt+o")
        wait_for(lambda: recorded_calls(self.recorder), what="the meeting program to start")
        wait_for(lambda: "without the user's click, asked once already" in program.stderr(),
                 what="the second frame's link dropped")
        self.assertEqual(program.stderr().count("the notice holds its answers"), 1, "one question")
        self.assertEqual(recorded_calls(self.recorder), [["msteams:/l/meetup-join/unprompted1"]])


if __name__ == "__main__":
    unittest.main()
