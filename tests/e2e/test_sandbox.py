"""The engine's sandbox: web content runs in processes that cannot see the user's files, and a
machine where the sandbox cannot start gets a clear message instead of a crash."""

import os
import unittest

from harness import E2ETestCase, find_windows, wait_for
from pages import page


def children(pid):
    """Process ids of all descendants of `pid`."""
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        try:
            with open(f"/proc/{parent}/task/{parent}/children") as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            continue
        found += kids
        todo += kids
    return found


def command_of(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")[0].decode(errors="replace")
    except OSError:
        return ""


class SandboxTest(E2ETestCase):
    def test_web_content_runs_where_the_users_files_are_out_of_reach(self):
        secret = os.path.join(self.home, "secret.txt")
        with open(secret, "w") as f:
            f.write("the user's own")
        self.server.pages["/"] = page(f"""<script>
            fetch("file://{secret}").then(r => r.text()).then(t => report({{read: t}}), e => report({{failed: String(e)}}));
            </script>""")
        program = self.start()
        self.assertIn("failed", self.server.next_report(), "a page cannot read a file of the user's")

        web = wait_for(lambda: [p for p in children(program.process.pid) if command_of(p).endswith("WebKitWebProcess")],
                       what="the web process")
        for pid in web:
            with open(f"/proc/{pid}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
            self.assertTrue(command_of(parent).endswith("bwrap"), f"the web process {pid} runs under bubblewrap")
            # What the web process sees of the file system: the home folder is not there.
            self.assertFalse(os.path.exists(f"/proc/{pid}/root{secret}"),
                             "the user's file is out of the web process's reach")
        self.assertTrue(os.path.exists(f"/proc/{program.process.pid}/root{secret}"), "the program itself sees it")
        program.end()

    def test_a_machine_where_the_sandbox_cannot_start_gets_a_message(self):
        program = self.start(mounts=[("/bin/false", "/usr/bin/bwrap")])
        self.assertEqual(program.wait(), 101)
        self.assertIn("the engine's sandbox cannot start on this system", program.stderr())
        self.assertEqual(len(program.stderr().strip().splitlines()), 1, program.stderr())
        self.assertEqual(find_windows(self.display, pid=program.process.pid), [])


if __name__ == "__main__":
    unittest.main()
