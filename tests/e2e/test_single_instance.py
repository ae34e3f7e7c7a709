"""One program per profile folder: a second start with the same home hands over to the running
program, which brings its window forward, and ends with exit code 0; without a session bus the
profile folder's lock keeps the second start off it, which says why."""

import os
import signal
import unittest

from desktop import DesktopServices, SessionBus, active_window
from harness import TIMEOUT, E2ETestCase, find_windows, program_pid, run, wait_for
from pages import page

OTHER_WINDOW = "Another program"

# Reports when shown, then every half second, so a page that still runs is seen.
COURSE = page("""<script>
  const id = Math.random().toString(36).slice(2);
  let beat = 0;
  addEventListener("pageshow", () => report({what: "shown", id}));
  setInterval(() => report({what: "beat", id, beat: ++beat}), 500);
</script>""")


class SingleInstanceTest(E2ETestCase):
    pages = {"/": COURSE}

    def program_windows(self):
        return find_windows(self.display, name="^Tarvo Lindra LMS$")

    def first_start(self, extra_env):
        first = self.start(extra_env=extra_env)
        window = self.main_window(first)
        # The first report of its page (a program of an earlier test may have reported since).
        shown = self.report_that(lambda seen: seen["what"] == "shown", "the page shown")
        return first, window, shown["id"]

    def still_alive(self, first, page_id):
        """The first program runs on, with the same page, which goes on reporting."""
        self.assertIsNone(first.process.poll())
        while not self.server.reports.empty():
            self.server.next_report()
        beat = self.report_that(lambda seen: seen["what"] == "beat", "a beat of the first program's page")
        self.assertEqual(beat["id"], page_id)

    def test_a_second_start_brings_the_first_window_forward_and_ends(self):
        bus = SessionBus(os.path.join(self.home, ".test-bus"))
        self.addCleanup(bus.close)
        env = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
        first, window, page_id = self.first_start(env)

        # Another program's window in front.
        services = DesktopServices(bus.env(self.display.env), window_title=OTHER_WINDOW)
        self.addCleanup(services.close)
        run("xdotool", "windowactivate", "--sync", services.window, env=self.display.env)
        self.assertEqual(active_window(self.display), services.window)

        second = self.start(extra_env=env)
        self.assertEqual(second.wait(), 0)
        self.assertIn("already running", second.stderr())
        wait_for(lambda: active_window(self.display) == window.id, what="the first window to come forward")
        self.screenshot("single-instance-forward.png")
        self.assertEqual(len(self.program_windows()), 1)
        self.assertEqual(find_windows(self.display, pid=program_pid(second)), [])
        self.still_alive(first, page_id)

        # Again, once the first window was closed and reopened by a fresh start: the name went with
        # the first program, and the new one takes it.
        window.close()
        self.assertEqual(first.wait(), 0, first.stderr()[-4000:])
        third, _window, third_page = self.first_start(env)
        fourth = self.start(extra_env=env)
        self.assertEqual(fourth.wait(), 0)
        self.assertEqual(len(self.program_windows()), 1)
        self.still_alive(third, third_page)

    def test_a_first_program_that_holds_the_name_but_does_not_answer_still_keeps_a_second_start_off(self):
        bus = SessionBus(os.path.join(self.home, ".test-bus"))
        self.addCleanup(bus.close)
        env = {"DBUS_SESSION_BUS_ADDRESS": bus.address}
        first, _window, page_id = self.first_start(env)
        # Stopped, the first program keeps its name on the bus but answers nothing.
        os.kill(program_pid(first), signal.SIGSTOP)
        try:
            second = self.start(extra_env=env)
            # The second start gives up asking after its own 10 s, then meets the folder's lock.
            self.assertEqual(second.wait(timeout=TIMEOUT + 10), 0)
        finally:
            os.kill(program_pid(first), signal.SIGCONT)
        self.assertIn("the running program did not answer on the session bus", second.stderr())
        self.assertIn("holds the profile folder", second.stderr())
        self.assertEqual(find_windows(self.display, pid=program_pid(second)), [])
        self.assertEqual(len(self.program_windows()), 1)
        self.still_alive(first, page_id)

    def test_without_a_session_bus_the_profile_lock_keeps_a_second_start_off(self):
        runtime = os.path.join(self.home, ".test-runtime")
        os.makedirs(runtime, mode=0o700)
        env = {"DBUS_SESSION_BUS_ADDRESS": "", "XDG_RUNTIME_DIR": runtime}
        first, _window, page_id = self.first_start(env)
        second = self.start(extra_env=env)
        self.assertEqual(second.wait(), 0)
        self.assertIn("holds the profile folder", second.stderr())
        self.assertEqual(len(self.program_windows()), 1)
        self.still_alive(first, page_id)

        # Another home is another profile folder: a program of its own starts there.
        other_home = os.path.join(self.home, "other")
        os.makedirs(other_home)
        other = self.start(home=other_home, extra_env=env)
        wait_for(lambda: len(self.program_windows()) == 2, what="the other home's window")
        self.assertIsNone(other.process.poll())


if __name__ == "__main__":
    unittest.main()
