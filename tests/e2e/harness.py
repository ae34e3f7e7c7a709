"""End-to-end harness: a real X server with a window manager, a loopback HTTPS server standing in
for the LMS website, and the real program started against it.

The program under test is built with the loopback LMS address (LINDRA_E2E_LMS_URL). Its engine
trusts only the system's CA bundle, so the program runs in a private mount namespace in which the
test certificate is bind-mounted over that bundle; nothing on the machine itself changes.
"""

import http.server
import json
import os
import queue
import re
import shutil
import signal
import socketserver
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

SYSTEM_CA_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"
PROGRAM = os.environ.get("LINDRA_E2E_PROGRAM", "")
LMS_URL = os.environ.get("LINDRA_E2E_LMS_URL", "https://127.0.0.1:48443/")
# A sanitizer build of the program: slower, and its memory figures mean nothing.
SANITIZED = os.environ.get("LINDRA_E2E_SANITIZED", "0") == "1"
TIMEOUT = float(os.environ.get("LINDRA_E2E_TIMEOUT", "90" if SANITIZED else "30"))
# What the program says as a question's buttons stop and start taking input.
QUESTION_HOLDS = "the permission question holds its answers"
QUESTION_TAKES = "the permission question takes answers"
NOTICE_TAKES = "the notice takes answers"


def question_takes_answers(text):
    """Whether, by the program's output `text`, the permission question now takes answers."""
    return text.rfind(QUESTION_TAKES) > text.rfind(QUESTION_HOLDS)


# How long a program may take to end once its window is closed. Under the sanitizers the leak check
# at exit walks the whole heap and symbolizes what it reports.
END_TIMEOUT = 120 if SANITIZED else 30

# To look into a leak: LINDRA_E2E_MALLOC_CONTEXT=30 and LINDRA_E2E_LEAK_SUPPRESSIONS=0 show whole
# stacks and every leak, the libraries' too.
MALLOC_CONTEXT = int(os.environ.get("LINDRA_E2E_MALLOC_CONTEXT", "2"))
LEAK_SUPPRESSIONS = os.environ.get("LINDRA_E2E_LEAK_SUPPRESSIONS", "1") == "1"

# The first line of every report of AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer.
SANITIZER_REPORT = re.compile(r"^(==\d+==ERROR: (Address|Leak)Sanitizer|.*: runtime error: )", re.MULTILINE)


def sanitizer_options():
    """The sanitizers' settings for a program under test: every report goes to its stderr, and a leak
    counts when the code that allocated it is the program's own.

    Leaks are suppressed by module (the toolkit and the engine keep their caches for the life of the
    process), and a suppression matches any frame of an allocation's stack. Every event handler of
    the program runs below the toolkit's main loop, so with whole stacks a leak of ours in a handler
    would be suppressed too; keeping the allocator's frame and its caller alone lets the list speak
    of who allocated, not of who called. Use-after-free reports keep their own access stack whole.
    """
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "../sanitizers/lsan.supp")
    symbolizer = shutil.which("llvm-symbolizer-19") or shutil.which("llvm-symbolizer") or ""
    return {
        "ASAN_SYMBOLIZER_PATH": symbolizer,
        "ASAN_OPTIONS": "detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
                        f":malloc_context_size={MALLOC_CONTEXT}" + os.environ.get("LINDRA_E2E_ASAN_EXTRA", ""),
        "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
        "LSAN_OPTIONS": f"suppressions={os.path.normpath(suppressions)}:print_suppressions=0" if LEAK_SUPPRESSIONS
                        else "print_suppressions=0",
    }


def sanitizer_reports(text):
    """Each sanitizer report in a program's output, from its first line to the end of its summary
    (or of its block, for a report without one)."""
    reports = []
    for match in SANITIZER_REPORT.finditer(text):
        summary = text.find("\nSUMMARY: ", match.start())
        end = text.find("\n", summary + 1) if summary >= 0 else text.find("\n\n", match.start())
        report = text[match.start():end if end >= 0 else len(text)]
        reports.append(report[:6000] if LEAK_SUPPRESSIONS else report)
    return reports


def wait_for(predicate, timeout=TIMEOUT, interval=0.05, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def run(*args, env=None, check=True):
    return subprocess.run(args, env=env, check=check, capture_output=True, text=True).stdout


def screen_capture(display):
    """The whole screen as RGB bytes, row after row of display.width pixels."""
    return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                          env=display.env, check=True, capture_output=True).stdout


def window_capture(window):
    """The window's client area as RGB bytes, row after row."""
    return subprocess.run(["import", "-window", window.id, "-depth", "8", "rgb:-"], env=window.display.env,
                          check=True, capture_output=True).stdout


def pixel_share(data, matches, step=1):
    """The share of the RGB pixels in `data` for which `matches(r, g, b)` holds, looking at every
    `step`-th pixel."""
    sampled = range(0, len(data) - 2, 3 * step)
    hits = sum(1 for i in sampled if matches(data[i], data[i + 1], data[i + 2]))
    return hits / max(len(sampled), 1)


def screen_pixel(display, x, y):
    offset = (y * display.width + x) * 3
    return tuple(screen_capture(display)[offset:offset + 3])


def near(colour, tolerance):
    """A pixel test for `pixel_share` and `screen_pixels`: each channel within `tolerance` of
    `colour`'s."""
    return lambda r, g, b: abs(r - colour[0]) < tolerance and abs(g - colour[1]) < tolerance and \
        abs(b - colour[2]) < tolerance


def screen_pixels(display, x, y, width, height, matches):
    """How many pixels of the screen's rectangle `matches(r, g, b)` holds for."""
    screen = screen_capture(display)
    count = 0
    for row in range(y, y + height):
        line = screen[(row * display.width + x) * 3:(row * display.width + x + width) * 3]
        count += sum(1 for i in range(0, len(line) - 2, 3) if matches(line[i], line[i + 1], line[i + 2]))
    return count


def red_pixels(display, x, y, width, height):
    """How many pixels of the screen's rectangle are red, as the marks under misspelt words and an
    error message's text are (anti-aliased: pink to dark red)."""
    return screen_pixels(display, x, y, width, height,
                         lambda r, g, b: r > 150 and g < 150 and b < 150 and r - max(g, b) > 80)


class Display:
    """Xvfb with openbox on a free display number."""

    def __init__(self, width=1920, height=1080):
        self.width, self.height = width, height
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            # No key repeat: a key held a moment too long by a busy machine would type twice.
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp", "-r"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"
        self.env = dict(os.environ, DISPLAY=self.name)
        self.env.pop("WAYLAND_DISPLAY", None)
        # What the window manager says is kept, so that a start that fails says why.
        self.wm_log = tempfile.TemporaryFile()
        self.wm = None
        try:
            # Xvfb names its display once it listens, yet a client was once refused right after
            # (another test's server on the same number was ending beside it): the window manager
            # starts once a client has been let in, and starts again if it still could not connect.
            wait_for(self._server_answers, what=f"Xvfb {self.name} to let a client in")
            for attempt in range(3):
                self.wm_log.seek(0)
                self.wm_log.truncate()
                self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                           stdout=self.wm_log, stderr=subprocess.STDOUT)
                if wait_for(self._window_manager_ready, what="the window manager") == "again":
                    continue
                break
            else:
                raise AssertionError(f"the window manager could not connect three times: {self._state()}")
        except AssertionError as error:
            state = self._state()
            self.close()  # no X server is left behind by a class that never started
            raise AssertionError(f"{error}; {state}") from None
        except BaseException:
            self.close()
            raise

    def _server_answers(self):
        if self.xvfb.poll() is not None:
            raise AssertionError(f"Xvfb {self.name} ended with {self.xvfb.returncode}")
        return subprocess.run(["xprop", "-root", "-len", "0"], env=self.env, capture_output=True).returncode == 0

    def _window_manager_ready(self):
        if self.xvfb.poll() is not None:
            raise AssertionError(f"Xvfb {self.name} ended with {self.xvfb.returncode}")
        if self.wm.poll() is not None:
            if b"Failed to open the display" in self._wm_said():
                return "again"
            raise AssertionError(f"the window manager did not start: {self._state()}")
        return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", env=self.env, check=False)

    def _wm_said(self):
        self.wm_log.seek(0)
        return self.wm_log.read()[-2000:]

    def _state(self):
        said = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                              text=True)
        wm = ("not started" if self.wm is None else
              "running" if self.wm.poll() is None else f"ended with {self.wm.returncode}")
        wm_said = self._wm_said().decode(errors="replace").strip()
        return (f"Xvfb {self.name} {'running' if self.xvfb.poll() is None else f'ended with {self.xvfb.returncode}'}, "
                f"openbox {wm} and said {wm_said!r}; xprop said {(said.stdout + said.stderr).strip()!r}")

    def close(self):
        for process in (self.wm, self.xvfb):
            if process is None:
                continue
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        self.wm_log.close()


class Certificate:
    """A self-signed certificate for 127.0.0.1, trusted by the program under test only."""

    def __init__(self, folder):
        self.key = os.path.join(folder, "server.key")
        self.cert = os.path.join(folder, "server.crt")
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-addext", "basicConstraints=critical,CA:TRUE",
             "-keyout", self.key, "-out", self.cert],
            check=True, capture_output=True)


class LmsServer:
    """The stand-in LMS website: serves pages from a dict and collects what pages report.

    A page is its HTML text; a tuple (body, content type, extra headers); or a function that is
    given the request handler and writes the whole response itself.

    A page reports with `fetch("/report", {method: "POST", body: JSON.stringify(value)})`.
    """

    def __init__(self, certificate, pages=None, port=None, tls=True, client_ca=None):
        """`client_ca`: a certificate file; when given, only clients with a certificate it signed connect."""
        url = urllib.parse.urlsplit(LMS_URL)
        self.pages = dict(pages or {})
        self.requests = []
        self.reports = queue.Queue()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server.requests.append(("GET", self.path, dict(self.headers), time.monotonic()))
                path = urllib.parse.urlsplit(self.path).path
                page = server.pages.get(path)
                if callable(page):  # a page that writes its own response
                    page(self)
                    return
                if page is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                body, content_type, headers = (page + ("text/html; charset=utf-8", {}))[:3] \
                    if isinstance(page, tuple) else (page, "text/html; charset=utf-8", {})
                data = body.encode() if isinstance(body, str) else body
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(data)))
                self.send_header("Cache-Control", "no-store")
                for name, value in headers.items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(data)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if len(body) < length:
                    # Cut off: a program killed while its page was reporting. No report at all.
                    self.close_connection = True
                    return
                server.requests.append(("POST", self.path, dict(self.headers), time.monotonic()))
                page = server.pages.get(urllib.parse.urlsplit(self.path).path)
                if callable(page):  # a page that writes its own response, to a form's POST as well
                    page(self)
                    return
                if self.path == "/report":
                    server.reports.put(json.loads(body or b"null"))
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

        class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
            daemon_threads = True
            allow_reuse_address = True

        self.httpd = Server((url.hostname, (url.port or 443) if port is None else port), Handler)
        if tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(certificate.cert, certificate.key)
            if client_ca:
                context.verify_mode = ssl.CERT_REQUIRED
                context.load_verify_locations(cafile=client_ca)
            self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def next_report(self, timeout=TIMEOUT):
        try:
            return self.reports.get(timeout=timeout)
        except queue.Empty:
            raise AssertionError(f"no report from the page within {timeout}s") from None

    def next_report_that(self, predicate, what="a report", timeout=TIMEOUT):
        """The next report that passes `predicate`, skipping the others, within `timeout` in all."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no report of {what} within {timeout}s")
            seen = self.next_report(timeout=left)
            if predicate(seen):
                return seen

    def wait_for_request(self, path, timeout=TIMEOUT):
        return wait_for(lambda: [r for r in self.requests if urllib.parse.urlsplit(r[1]).path == path],
                        timeout, what=f"a request for {path}")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Program:
    """The program under test, in its own mount namespace with the test certificate trusted."""

    def __init__(self, display, home, certificate, args=(), program=PROGRAM, extra_env=None, mounts=()):
        """`mounts`: more (source, target) pairs bound over the machine's files for this program."""
        env = dict(display.env, HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   NO_AT_BRIDGE="1", LIBGL_ALWAYS_SOFTWARE="1")
        if SANITIZED:
            env.update(sanitizer_options())
        env.update(extra_env or {})
        self.display = display
        self.stderr_path = os.path.join(home, f"stderr-{time.monotonic_ns()}.txt")
        script = 'while [ "$1" != -- ]; do mount --bind "$1" "$2" || exit 1; shift 2; done; shift; exec "$@"'
        pairs = [certificate.cert, SYSTEM_CA_BUNDLE] + [path for pair in mounts for path in pair]
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh",
                   *pairs, "--", program, *args]
        with open(self.stderr_path, "w") as stderr:
            self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                                            stdin=subprocess.DEVNULL, start_new_session=True)
        self.env = env
        self.ended_by_test = False

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def wait(self, timeout=TIMEOUT):
        return self.process.wait(timeout)

    def kill(self):
        """Ends the program at once, as a crash would: no exit handlers, no leak check."""
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.process.wait()

    def end(self):
        """Ends the program as its user does, by closing its window, and expects exit code 0.

        The plain build is simply killed: it has nothing to say at exit. The sanitizer build runs its
        exit handlers, among them the leak check, whose report the test then reads."""
        self.ended_by_test = True
        if not SANITIZED:
            self.kill()
            return
        if self.process.poll() is None:
            # A window that is still being mapped is not found at once: each one found is closed,
            # until the program ends or the time is up.
            closed = set()
            deadline = time.monotonic() + END_TIMEOUT
            while self.process.poll() is None and time.monotonic() < deadline:
                for window in find_windows(self.display, pid=self.process.pid):
                    if window.id not in closed:
                        window.close()
                        closed.add(window.id)
                try:
                    self.process.wait(0.5)
                except subprocess.TimeoutExpired:
                    pass
            if self.process.poll() is None:
                left = find_windows(self.display, pid=self.process.pid)
                self.kill()
                raise AssertionError(f"the program (home {self.env['HOME']}) did not end within {END_TIMEOUT}s of "
                                     f"closing its windows {sorted(closed)} (open then: {[w.id for w in left]}); "
                                     f"the end of its output:\n{self.stderr()[-3000:]}")
            if self.process.returncode != 0:
                raise AssertionError(f"the program ended with {self.process.returncode} once its window closed; "
                                     f"the end of its output:\n{self.stderr()[-3000:]}")

    def sanitizer_reports(self):
        return sanitizer_reports(self.stderr())


class Window:
    """A top-level X window as the window manager manages it."""

    def __init__(self, display, window_id):
        self.display = display
        self.id = window_id

    def prop(self, name):
        return run("xprop", "-id", self.id, name, env=self.display.env, check=False)

    def title(self):
        text = self.prop("_NET_WM_NAME")
        return text.split("=", 1)[1].strip().strip('"') if "=" in text else None

    def client_geometry(self):
        """(x, y, width, height) of the client area in root coordinates."""
        info = run("xwininfo", "-id", self.id, env=self.display.env)
        values = {}
        for line in info.splitlines():
            line = line.strip()
            for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
                if line.startswith(key + ":"):
                    values[key] = int(line.split(":")[1])
        return (values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"], values["Height"])

    def frame_extents(self):
        text = self.prop("_NET_FRAME_EXTENTS")
        if "=" not in text:
            return None
        return tuple(int(v) for v in text.split("=", 1)[1].split(","))

    def min_size(self):
        for line in self.prop("WM_NORMAL_HINTS").splitlines():
            if "minimum size" in line:
                width, height = line.split(":")[1].strip().split(" by ")
                return int(width), int(height)
        return None

    def close(self):
        """Asks the window manager to close the window, as the title bar's close button does."""
        run("wmctrl", "-i", "-c", self.id, env=self.display.env)


def find_windows(display, pid=None, name=None):
    args = ["xdotool", "search", "--all", "--onlyvisible"]
    if pid is not None:
        args += ["--pid", str(pid)]
    if name is not None:
        args += ["--name", name]
    else:
        args += ["--name", "."]
    out = run(*args, env=display.env, check=False)
    return [Window(display, w) for w in out.split()]


def process_tree(pid):
    """`pid` and every process below it, found through their parents."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                parent = int(f.read().rsplit(")", 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(parent, []).append(int(entry))
    tree = [pid]
    for p in tree:
        tree.extend(children.get(p, []))
    return tree


def program_pid(program):
    """The program's own process id: the namespace wrapper execs into it."""
    return program.process.pid


class E2ETestCase(unittest.TestCase):
    """Per test class: one display and one certificate. Per test: a fresh home folder."""

    pages = {}
    # The X screen's size (width, height) for the class's display.
    screen = (1920, 1080)

    @classmethod
    def setUpClass(cls):
        if not PROGRAM:
            raise unittest.SkipTest("LINDRA_E2E_PROGRAM is not set")
        cls.tmp = tempfile.mkdtemp(prefix="lindra-e2e-")
        cls.display = Display(*cls.screen)
        try:
            cls.certificate = Certificate(cls.tmp)
            cls.server = LmsServer(cls.certificate, cls.pages)
        except BaseException:
            cls.display.close()
            shutil.rmtree(cls.tmp, ignore_errors=True)
            raise

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        cls.display.close()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    @property
    def download_folder(self):
        """Where the program saves downloads when the user's folder settings name none."""
        return os.path.join(self.home, "Downloads")

    def downloaded(self):
        """The names in the download folder, none before the program has made it."""
        try:
            return sorted(os.listdir(self.download_folder))
        except FileNotFoundError:
            return []

    def setUp(self):
        # What pages of an earlier test's programs reported is not this test's.
        while not self.server.reports.empty():
            self.server.reports.get_nowait()
        self.home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
        self.programs = []
        self.step_number = 0
        if "/step" in self.server.pages:
            self.server.pages["/step"] = ("", "text/plain", {})

    def tearDown(self):
        # Every program the test left running ends as its user ends it, so that the sanitizer
        # build's exit checks run; then any sanitizer report in any program's output fails the test.
        problems = []
        for program in self.programs:
            if program.process.poll() is None:
                try:
                    program.end()
                except AssertionError as problem:
                    problems.append(str(problem))
            problems += program.sanitizer_reports()
        if problems:
            self.fail("\n\n".join(problems))

    def start(self, *args, program=PROGRAM, home=None, extra_env=None, mounts=()):
        p = Program(self.display, home or self.home, self.certificate, args, program, extra_env, mounts)
        self.programs.append(p)
        return p

    def serve(self, path, html, headers=None, server=None):
        """Serves `html` at `path` (of the class's server unless another is named)."""
        (server or self.server).pages[path] = (html, "text/html; charset=utf-8", headers or {})

    def step(self, target, number=None, server=None):
        """Names the next step for a stepping page, whose "/step" holds "<target>#<n>": the page
        acts on a step newer than the one that brought it. Numbered 1, 2, ... unless `number`."""
        if number is None:
            self.step_number += 1
            number = self.step_number
        (server or self.server).pages["/step"] = (f"{target}#{number}", "text/plain", {})

    def screenshot(self, name, window=None):
        """For the eye only: the window (or the whole screen) saved as `name` in
        LINDRA_SCREENSHOT_DIR when that is set; nothing otherwise."""
        folder = os.environ.get("LINDRA_SCREENSHOT_DIR")
        if folder:
            time.sleep(0.5)  # the last repaint
            run("import", "-window", window.id if window is not None else "root", os.path.join(folder, name),
                env=self.display.env)

    def report_that(self, predicate, what="a report", timeout=TIMEOUT, server=None):
        """The page's next report that passes `predicate`, skipping the others (to the class's
        server unless another is named)."""
        return (server or self.server).next_report_that(predicate, what, timeout)

    def report_height(self, ok, what="a height"):
        """The "height" of the page's next report whose height passes `ok`."""
        return self.report_that(lambda seen: ok(seen["height"]), what)["height"]

    def report_event(self, event, ok=lambda seen: True, timeout=TIMEOUT):
        """The page's next report whose "event" is `event` (any, for None) and that passes `ok`;
        the ones in between are dropped."""
        return self.report_that(lambda seen: event in (None, seen["event"]) and ok(seen), event or "a report",
                                timeout)

    def turn_off_animations(self, home=None):
        """Bars appear at once rather than sliding in, so each height the page reports is final."""
        settings = os.path.join(home or self.home, ".config", "gtk-3.0")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "settings.ini"), "w") as f:
            f.write("[Settings]\ngtk-enable-animations=false\n")

    def running_program(self):
        running = [p for p in self.programs if p.process.poll() is None]
        if len(running) != 1:
            raise AssertionError(f"{len(running)} programs run; name the one meant")
        return running[0]

    def wait_question_takes_answers(self, program, window):
        """Brings the window to the front and waits until the permission question above its page
        takes answers, as the program says: its buttons take no input for a moment after it appears
        and again after the window comes to the front."""
        active = run("xdotool", "getactivewindow", env=self.display.env, check=False).strip()
        if active != window.id:
            holds = program.stderr().count(QUESTION_HOLDS)
            run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env, check=False)
            wait_for(lambda: program.stderr().count(QUESTION_HOLDS) > holds,
                     what="the question to hold its answers as the window came to the front")
        wait_for(lambda: question_takes_answers(program.stderr()), what="the question to take answers")

    def press_in_front(self, window, key):
        """Brings the window to the front and presses `key`, as a user who comes back to it does."""
        run("xdotool", "windowactivate", "--sync", window.id, env=self.display.env, check=False)
        run("xdotool", "key", "--clearmodifiers", key, env=self.display.env)

    def answer_prompt(self, window, key, program=None):
        """Answers the prompt above the page with a mnemonic ("alt+a", "alt+b") as a user who has
        read it does: with the window in front, once the prompt takes answers."""
        self.wait_question_takes_answers(program or self.running_program(), window)
        run("xdotool", "key", "--clearmodifiers", key, env=self.display.env)

    def wait_notice_takes_answers(self, program, count=1):
        """Waits until the `count`-th notice with buttons the program showed takes answers (its
        buttons take no input for a moment after it appears)."""
        wait_for(lambda: program.stderr().count(NOTICE_TAKES) >= count,
                 what=f"notice {count} to take answers")

    def allow_page_downloads(self, program, window, asked=1):
        """Waits for the `asked`-th question whether the page may download several files (its
        second download of its own asks), and allows them."""
        wait_for(lambda: program.stderr().count("may download several files") >= asked,
                 what="the question about the page's downloads")
        self.answer_prompt(window, "alt+a")

    def main_window(self, program):
        windows = wait_for(lambda: find_windows(self.display, pid=program_pid(program)),
                           what="the program's window")
        self.assertEqual(len(windows), 1, "the program opens exactly one window")
        return windows[0]
