"""The desktop around the program: other X clients beside it, started by the tests."""

import os
import queue
import subprocess
import threading

from harness import TIMEOUT

DRAG_SOURCE = os.environ.get("LINDRA_E2E_DRAG_SOURCE", "")


class Helper:
    """A helper program whose stdout lines are read as they come; commands go to its stdin."""

    def __init__(self, args, env, parse=lambda line: line):
        self.lines = queue.Queue()
        self.process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        self.seen = []

        def read():
            for line in self.process.stdout:
                self.lines.put(parse(line.rstrip("\n")))
            self.lines.put(None)

        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()

    def next(self, what, timeout=TIMEOUT):
        """The next line, whatever it is."""
        try:
            line = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}; seen {self.seen}") from None
        if line is None:
            raise AssertionError(f"the helper ended while waiting for {what}; seen {self.seen}")
        self.seen.append(line)
        return line

    def expect(self, matches, what, timeout=TIMEOUT):
        """The next line that `matches`; the ones before it are kept in `seen`."""
        while True:
            line = self.next(what, timeout)
            if matches(line):
                return line

    def send(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()

    def close(self):
        try:
            self.process.stdin.close()
        except OSError:
            pass
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.reader.join(5)
        self.process.stdout.close()


class DragSource(Helper):
    """A window of another X client that drags `path` as a text/uri-list."""

    def __init__(self, display, path):
        super().__init__([DRAG_SOURCE, path], display.env)
        self.window = self.expect(lambda line: line.startswith("ready "), "the drag source's window").split()[1]
