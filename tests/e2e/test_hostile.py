"""A hostile page against the real program's bridge: wrong and missing keys, forged identifiers,
floods, 64 MiB bodies and messages, malformed JSON, command names that are not UTF-8, header
values with control characters, all of it from a frame of another origin too, and a page that
replaces the bridge's globals.

One program runs the whole class, with one page that stays loaded: what a page leaves behind in
the program must be seen across cases. The page takes the bridge key the way any page script
could (it wraps fetch while the bridge makes a call), so it can forge requests and messages. After
each case the program must still run, still refuse a good call with the permission table's
message, and its process tree (the program and its engine processes) must be back near the memory
it used once the page had loaded and used the bridge.
"""

import json
import os
import re
import sys
import tempfile
import time
import unittest
import urllib.parse

from harness import LMS_URL, SANITIZED, TIMEOUT, E2ETestCase, Program, process_tree

LMS = urllib.parse.urlsplit(LMS_URL)
OTHER_ORIGIN = f"https://localhost:{LMS.port}"
HERE = os.path.dirname(os.path.abspath(__file__))

MIB = 1 << 20
WRONG_KEY_LOG = "lindra bridge: a request carried a wrong bridge key: "
WRONG_KEY_BURST = 20  # lines a minute
BIG = 64 * MIB
BIG_BYTES = {"size": BIG, "fill": "a", "as": "bytes"}
BIG_STRING = {"size": BIG, "fill": "a", "head": '"', "tail": '"'}
TITLE = "plugin:window|title"
ACL = f"Command {TITLE} not allowed by ACL"
GOOD_CALL = ["rejected", ACL]

# How far above the baseline (taken after a warm-up, see setUpClass) the process tree may stay
# once a case is over and the page has let its collector run. Measured over several runs of this
# class: cases settle between 30 MiB below and 28 MiB above the baseline, the most after 10,000
# calls in flight (the page's script heap, which the engine shrinks only later) and after the
# frame's 8 MiB bodies (up to 17 MiB more heap kept for reuse by the C library in the program).
# Leaks are larger: before the bound on unanswered requests, 2,000 wrong-key requests kept 56 MiB
# and every pending 64 MiB body 128 MiB, for as long as the page stayed.
MARGIN_MIB = 40
MARGIN_FRACTION = 0.10
# How long the page may take to give its garbage back, prompted by its own churn; each wait ends as
# soon as the memory is back. A clean-clone run once saw the web process keep 64 MiB texts for over
# 30 s of churn (and give them back by the next case); a held body never comes back at all.
SETTLE_TIMEOUT = 60

# A message whose payload is a 64 MiB string.
BIG_MESSAGE = {"size": BIG, "fill": "a", "tail": '"}',
               "head": '{"cmd":"plugin:window|title","callback":@ok,"error":@err,"options":{},'
                       '"__LINDRA_INVOKE_KEY__":"@key","payload":"'}

# The engine fails a load with this when the program ends a request without an answer.
NETWORK_ERROR = {"failed": "TypeError: Load failed"}

# A well-formed message; "@ok", "@err" and "@key" are filled in by the page.
GOOD_MESSAGE = ('{"cmd":"plugin:window|title","callback":@ok,"error":@err,"options":{},"payload":{},'
                '"__LINDRA_INVOKE_KEY__":"@key"}')


def js_json(value):
    """JSON text as the page's JSON.stringify writes it."""
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def message(**fields):
    """GOOD_MESSAGE with the text of some fields replaced (values as JSON text)."""
    text = GOOD_MESSAGE
    defaults = {"cmd": '"plugin:window|title"', "callback": "@ok", "error": "@err", "options": "{}",
                "payload": "{}", "__LINDRA_INVOKE_KEY__": '"@key"'}
    for name, value in fields.items():
        text = text.replace(f'"{name}":{defaults[name]}', f'"{name}":{value}')
    return text


def request(path="plugin%3Awindow%7Ctitle", key="@key", callback="1", error="2",
            content_type="application/json", body="{}", extra=()):
    """A request-channel POST for the page to send; a field given as None is left out."""
    headers = [("Content-Type", content_type), ("Lindra-Callback", callback), ("Lindra-Error", error),
               ("Lindra-Invoke-Key", key), *extra]
    return {"path": path, "headers": [[n, v] for n, v in headers if v is not None], "body": body}


def answered(command_message, status="error"):
    return {"status": 200, "response": status, "type": "application/json",
            "body": json.dumps(command_message, ensure_ascii=False)}


def refused(command=TITLE):
    return answered(f"Command {command} not allowed by ACL")


def not_found(command):
    return answered(f"Command {command} not found")


def error_500(text):
    return {"status": 500, "response": None, "type": "text/plain", "body": text}


class ParserMessage(str):
    """The JSON parser's own message, which names the problem in its words: compares equal to any
    text from the parser that holds `fragment`."""

    def __eq__(self, other):
        if isinstance(other, dict):
            return other.get("status") == 500 and other.get("type") == "text/plain" and self == other.get("body")
        return (isinstance(other, str) and other.startswith("[json.exception.")
                and str.__contains__(other, str(self)))

    def __ne__(self, other):
        return not self.__eq__(other)

    __hash__ = str.__hash__

    def __repr__(self):
        return f"<JSON parser message with {str(self)!r}>"


class FailedFetch(str):
    """A fetch the engine refused to send: {"failed": "<error>"} with an error of this kind."""

    def __eq__(self, other):
        return isinstance(other, dict) and set(other) == {"failed"} and other["failed"].startswith(str(self))

    def __ne__(self, other):
        return not self.__eq__(other)

    __hash__ = str.__hash__

    def __repr__(self):
        return f"<fetch failed with {str(self)}>"


def nothing_happened():
    return {"fenced": True, "answers": [], "errors": [], "warnings": []}


def answers(*entries):
    return {"fenced": True, "answers": [list(e) for e in entries], "errors": [], "warnings": []}


def console_error(text):
    return {"fenced": True, "answers": [], "errors": [text], "warnings": []}


def unregistered(identifier):
    return {"fenced": True, "answers": [], "errors": [],
            "warnings": [f"lindra bridge: no callback is registered under the id {identifier}; "
                         "the answer is dropped"]}


def tree_pss_mib(pid):
    """The proportional set size of the program and every process it started, in MiB, in all and
    by process name."""
    by_name = {}
    for p in process_tree(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                name = f.read().strip()
            with open(f"/proc/{p}/smaps_rollup") as f:
                kib = next(int(line.split()[1]) for line in f if line.startswith("Pss:"))
        except (OSError, StopIteration):
            continue  # gone meanwhile
        by_name[name] = by_name.get(name, 0) + kib / 1024
    return sum(by_name.values()), by_name


def page(body):
    return (f'<!doctype html><html><head><meta charset=utf-8><script src="/hostile.js"></script></head>'
            f"<body>{body}</body></html>", "text/html; charset=utf-8", {})


with open(os.path.join(HERE, "hostile_page.js")) as script:
    PAGES = {
        "/": page(f'<iframe id=other src="{OTHER_ORIGIN}/frame.html"></iframe>'),
        "/frame.html": page(""),
        "/hostile.js": (script.read(), "text/javascript", {}),
    }


class HostilePageTest(E2ETestCase):
    maxDiff = None
    pages = PAGES
    program = None

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        try:
            cls.seq = 0
            cls.memory = []
            cls.program = Program(cls.display, tempfile.mkdtemp(prefix="home-", dir=cls.tmp), cls.certificate)
            cls.started = time.monotonic()
            cls.result_of(0)
            # The page reports the key it took; the tests use it to look for log lines.
            cls.bridge_key = cls.run_case("key")
            if not re.fullmatch(r"[\x21-\x7e]{20}", cls.bridge_key or ""):
                raise AssertionError(f"the page could not take the bridge key: {cls.bridge_key!r}")
            cls.loaded = cls.sample_memory()
            # Warm-up: each kind of traffic the cases send, once, so that the baseline holds what
            # using the bridge at all costs: engine caches, compiled page code, the page's grown
            # script heap (10,000 calls in flight grow it by about 30 MiB for good), the requests
            # held unanswered (at most 64), and the heap the C library keeps for reuse once large
            # bodies have been read (31 MiB from the second 64 MiB body on: glibc serves blocks up
            # to 32 MiB from its heap after freeing one that large, and keeps freed heap up to
            # twice that). Slack of that kind comes once; a leak grows with every case.
            octets = request(content_type="application/octet-stream", body=BIG_BYTES)
            cls.run_case("requests", [request(), octets, octets, request(body=BIG_STRING)])
            cls.run_case("messages", [GOOD_MESSAGE, BIG_MESSAGE])
            cls.run_case("invokeFlood", {"count": 10000})
            cls.run_case("messageFlood", {"count": 2000, "text": GOOD_MESSAGE})
            cls.run_case("requestFlood", {"count": 200, "request": request(key="warm-up-@i")})
            cls.run_case("frame", {"name": "invokeFlood", "args": {"count": 2000}})
            cls.baseline = cls.steady_memory()
            cls.baseline_by_name = dict(cls.last_by_name)
            cls.limit = cls.baseline + max(MARGIN_MIB, MARGIN_FRACTION * cls.baseline)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        # The program ends as its user ends it; a sanitizer's report in its output fails the class.
        problems = []
        if cls.program is not None:
            try:
                cls.program.end()
            except AssertionError as problem:
                problems.append(str(problem))
            problems += cls.program.sanitizer_reports()
        if getattr(cls, "memory", None):
            print("\nhostile page, process tree PSS in MiB (baseline %.0f, limit %.0f):" % (cls.baseline, cls.limit),
                  file=sys.stderr)
            print(f"  after loading {cls.loaded:.0f}; after the warm-up "
                  + ", ".join(f"{n} {m:.0f}" for n, m in sorted(cls.baseline_by_name.items())), file=sys.stderr)
            for case, right_after, settled, by_name in cls.memory:
                parts = ", ".join(f"{n} {m:.0f}" for n, m in sorted(by_name.items()))
                print(f"  {case:<44} right after {right_after:5.0f}, settled {settled:5.0f} ({parts})", file=sys.stderr)
        super().tearDownClass()
        if problems:
            raise AssertionError("\n\n".join(problems))

    @classmethod
    def sample_memory(cls):
        time.sleep(0.5)
        total, cls.last_by_name = tree_pss_mib(cls.program.process.pid)
        return total

    @classmethod
    def steady_memory(cls):
        """Memory once the page's collector has run and the engine has given back what it frees
        lazily: three samples in a row within 3 MiB (or the last one after SETTLE_TIMEOUT)."""
        samples = []
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while time.monotonic() < deadline:
            cls.run_case("churn")
            samples.append(cls.sample_memory())
            if len(samples) >= 3 and max(samples[-3:]) - min(samples[-3:]) <= 3:
                break
        return samples[-1]

    @classmethod
    def result_of(cls, seq, timeout=TIMEOUT * 4):
        while True:
            if cls.program.process.poll() is not None:
                raise AssertionError("the program ended; its last words:\n" + cls.program.stderr()[-2000:])
            try:
                report = cls.server.next_report(timeout)
            except AssertionError as error:
                raise AssertionError(f"{error}; the program's last words:\n{cls.program.stderr()[-3000:]}") from None
            if report.get("seq") == seq:
                return report["result"]

    @classmethod
    def run_case(cls, name, args=None):
        cls.seq += 1
        cls.server.pages["/case"] = (json.dumps({"seq": cls.seq, "name": name, "args": args}),
                                     "application/json", {})
        return cls.result_of(cls.seq)

    def run_frame(self, name, args=None):
        return self.run_case("frame", {"name": name, "args": args})

    def assert_survived(self, case):
        """The program runs, refuses a good call as before, and gives back what the case took."""
        self.assertIsNone(self.program.process.poll(), f"the program ended during {case}")
        self.assertEqual(self.run_case("good"), GOOD_CALL, f"a good call after {case}")
        if SANITIZED:
            return  # memory held in quarantine and shadow says nothing about what the case left
        right_after = self.sample_memory()
        # The page's own garbage (64 MiB texts among it) goes when its collector runs, which
        # the page prompts by making short-lived garbage of its own, again until the memory is
        # back or the time is up.
        deadline = time.monotonic() + SETTLE_TIMEOUT
        while True:
            self.run_case("churn")
            settled = self.sample_memory()
            if settled <= self.limit or time.monotonic() > deadline:
                break
        self.memory.append((case, right_after, settled, dict(self.last_by_name)))
        self.assertLessEqual(settled, self.limit,
                             f"after {case} the program's processes hold {settled:.0f} MiB "
                             f"(baseline {self.baseline:.0f} MiB)")

    def stderr_lines(self, marker):
        return [line for line in self.program.stderr().splitlines() if marker in line]

    def assert_wrong_key_log_bounded(self):
        """The wrong-key log holds at most a burst of lines a minute (and a notice when it holds
        back), however many wrong keys the page sends; held-back keys are counted."""
        lines = self.program.stderr().splitlines()
        logged = [line for line in lines if line.startswith(WRONG_KEY_LOG)]
        minutes = int((time.monotonic() - self.started) // 60) + 1
        self.assertLessEqual(len(logged), WRONG_KEY_BURST * minutes)
        self.assertTrue(any("wrong bridge keys arrive too often" in line for line in lines))
        return logged

    def test_1_wrong_and_missing_keys(self):
        key = self.bridge_key
        results = self.run_case("requests", [
            request(key="0" * 20),
            request(key="@key" + "x"),
            request(key=""),
            request(key=None),
            request(key="0" * 20, body="{"),  # the key is looked at before the body is read
        ])
        self.assertEqual(results, ["pending", "pending", "pending", error_500("missing Lindra-Invoke-Key header"),
                                   "pending"])
        del key

        # Unanswered requests stay pending, the newest 64 of them; older ones fail as loads.
        flood = self.run_case("requestFlood", {"count": 2000, "request": request(key="wrong-@i")})
        self.assertEqual(flood, {'"pending"': 64, js_json(NETWORK_ERROR): 1936})
        self.assert_wrong_key_log_bounded()

        results = self.run_case("messages", [
            message(__LINDRA_INVOKE_KEY__='"' + "0" * 20 + '"'),
            message(__LINDRA_INVOKE_KEY__='""'),
            GOOD_MESSAGE.replace(',"__LINDRA_INVOKE_KEY__":"@key"', ""),
            message(__LINDRA_INVOKE_KEY__="null"),
        ])
        self.assertEqual(results, [
            nothing_happened(),
            nothing_happened(),
            console_error('the bridge message lacks the field "__LINDRA_INVOKE_KEY__"'),
            console_error('the bridge message\'s field "__LINDRA_INVOKE_KEY__" must be a string, not null'),
        ])
        flood = self.run_case("messageFlood", {"count": 2000, "text": message(__LINDRA_INVOKE_KEY__='"msg-@i"')})
        self.assertEqual(flood, {"fenced": True, "answers": {}, "errors": {}, "warnings": {}})
        self.assert_wrong_key_log_bounded()
        self.assert_survived("wrong and missing keys")

    def test_2_forged_identifiers(self):
        numeric = "Lindra-Callback header value must be a numeric string"
        cases = [
            (request(callback="abc"), error_500(numeric)),
            (request(callback="-1"), error_500(numeric)),
            (request(callback="4294967296"), error_500(numeric)),
            (request(callback="9" * 40), error_500(numeric)),
            (request(callback=""), error_500(numeric)),
            (request(callback="0x10"), error_500(numeric)),
            (request(callback="1e3"), error_500(numeric)),
            (request(callback="4294967295"), refused()),
            (request(callback="+7"), refused()),
            (request(callback="007"), refused()),
            (request(callback="0"), refused()),
            # The engine joins a field given twice into one value, "1, 2".
            (request(extra=[("Lindra-Callback", "2")]), error_500(numeric)),
            (request(error="-1"), error_500("Lindra-Error header value must be a numeric string")),
            (request(error=None), error_500("missing Lindra-Error header")),
            (request(callback=None, error=None), error_500("missing Lindra-Callback header")),
        ]
        self.assertEqual(self.run_case("requests", [c for c, _ in cases]), [e for _, e in cases])

        def must_be(kind):
            return console_error(f'the bridge message\'s field "callback" must be an unsigned 32-bit integer, not {kind}')

        cases = [
            (message(callback='"5"'), must_be("a string")),
            (message(callback="-1"), must_be("a negative number")),
            (message(callback="4294967296"), must_be("a larger number")),
            (message(callback="1.5"), must_be("a fraction")),
            (message(callback="1e3"), must_be("a fraction")),
            (message(callback="9" * 40), must_be("a fraction")),  # too large for 64 bits: read as a fraction
            (message(callback="null"), must_be("null")),
            (message(callback="[]"), must_be("an array")),
            (message(callback="true"), must_be("a boolean")),
            (message(callback="1e400"), console_error("[json.exception.out_of_range.406] number overflow parsing '1e400'")),
            (message(callback="@ok,\"callback\":@ok"), console_error('the bridge message has the field "callback" twice')),
            # Well-formed identifiers nobody registered: the answer reaches the page's registry,
            # which drops it.
            (message(error="4294967295"), unregistered(4294967295)),
            (message(error="0"), unregistered(0)),
            # The refusal goes to whatever the message names as its failure entry.
            (message(callback="@err", error="@ok"), answers(("ok", ACL))),
        ]
        self.assertEqual(self.run_case("messages", [c for c, _ in cases]), [e for _, e in cases])
        self.assert_survived("forged identifiers")

    def test_3_ten_thousand_calls_in_flight(self):
        self.assertEqual(self.run_case("invokeFlood", {"count": 10000}), {js_json(GOOD_CALL): 10000})
        flood = self.run_case("messageFlood", {"count": 10000, "text": GOOD_MESSAGE})
        self.assertEqual(flood, {"fenced": True, "answers": {js_json(["err", ACL]): 10000}, "errors": {},
                                 "warnings": {}})
        self.assert_survived("10,000 calls in flight")

    def test_4_64_mib_bodies_and_messages(self):
        byte_body = BIG_BYTES
        results = self.run_case("requests", [
            request(body=BIG_STRING),
            request(content_type="application/octet-stream", body=byte_body),
            # Wrong key: a body over the budget for unanswered requests fails at once, a small
            # one stays pending.
            request(key="0" * 20, content_type="application/octet-stream", body=byte_body),
            request(key="0" * 20, content_type="application/octet-stream",
                    body={"size": MIB, "fill": "a", "as": "bytes"}),
        ])
        self.assertEqual(results, [refused(), refused(), NETWORK_ERROR, "pending"])
        results = self.run_case("messages", [BIG_MESSAGE])
        self.assertEqual(results, [answers(("err", ACL))])
        # Headers in a message are bounded in number: 100,000 are refused before the rest is read.
        many = json.dumps({"headers": {f"X-{i}": "v" for i in range(100_000)}})
        results = self.run_case("messages", [message(options=many), GOOD_MESSAGE])
        self.assertEqual(results, [console_error("the bridge message has more than 1000 headers"),
                                   answers(("err", ACL))])
        self.assert_survived("64 MiB bodies and messages")

    def test_5_malformed_json(self):
        deep = 100_000
        cases = [
            (request(body='{"a":'), ParserMessage("unexpected end of input")),
            (request(body="[" * deep), ParserMessage("unexpected end of input")),
            (request(body="[" * deep + "]" * deep), refused()),  # nesting is counted, not built
            (request(body='{"a":' * deep + "1" + "}" * deep), refused()),
            (request(body='"\\x"'), ParserMessage("forbidden character after backslash")),
            (request(body='"\\ud800"'), ParserMessage("surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF")),
            (request(body={"bytes": [0x22, 0xFF, 0x22]}), ParserMessage("ill-formed UTF-8 byte")),
            # fetch sends a text body as UTF-8, a lone surrogate as U+FFFD: valid JSON.
            (request(body='"\ud800"'), refused()),
            (request(body="{} {}"), ParserMessage("expected end of input")),
            (request(body="{}\0{\"x\""), error_500("a NUL character follows the JSON value (at byte 2)")),
        ]
        self.assertEqual(self.run_case("requests", [c for c, _ in cases]), [e for _, e in cases])
        # The call operation writes a lone surrogate as an escape, which the parser refuses.
        self.assertEqual(self.run_case("invokeWith", ["\ud800"]),
                         [["rejected", ParserMessage("surrogate U+D800..U+DBFF")]])

        fixed_ids = message(callback="1", error="2")
        nul_at = len(fixed_ids.replace("@key", "k" * 20))
        cases = [
            ("", console_error(ParserMessage("unexpected end of input"))),
            (GOOD_MESSAGE[:40], console_error(ParserMessage("parse error"))),
            (message(payload="[" * deep), console_error(ParserMessage("parse error"))),
            (message(payload="[" * deep + "]" * deep), answers(("err", ACL))),
            (message(options='{"other":' + "[" * deep + "]" * deep + "}"), answers(("err", ACL))),
            (message(payload='"\\x"'), console_error(ParserMessage("forbidden character after backslash"))),
            (message(payload='"\\ud800"'), console_error(ParserMessage("surrogate U+D800..U+DBFF"))),
            # Lone surrogates in the posted text itself are read as U+FFFD.
            (message(payload='"a\ud800"'), answers(("err", ACL))),
            (message(cmd='"a\ud800b\udc00c"'), answers(("err", "Command a\ufffdb\ufffdc not found"))),
            (GOOD_MESSAGE + "\ud800", console_error(ParserMessage("expected end of input"))),
            (fixed_ids + "\0junk", console_error(f"a NUL character follows the JSON value (at byte {nul_at})")),
            ("[" + GOOD_MESSAGE + "]", console_error("the bridge message must be a JSON object")),
        ]
        self.assertEqual(self.run_case("messages", [c for c, _ in cases]), [e for _, e in cases])
        # What is not text, posted to the engine's handler directly, is ignored.
        self.assertEqual(self.run_case("notText", [{}, 42, None, [1, 2], True, {"cmd": TITLE}]), nothing_happened())
        self.assert_survived("malformed JSON")

    def test_6_command_names_that_are_not_utf8(self):
        long_name = "n" * 100_000
        cases = [
            ("%FF%FE", not_found("\ufffd\ufffd")),
            ("plugin:%FF|x%ED%A0%80", refused("plugin:\ufffd|x\ufffd\ufffd\ufffd")),
            ("%C3", not_found("\ufffd")),
            ("%F0%9F%98", not_found("\ufffd")),  # a cut four-byte sequence is one replacement
            ("%F0%9F%98%80", not_found("\U0001F600")),
            ("plugin%3A%C0%AFwindow", refused("plugin:\ufffd\ufffdwindow")),  # overlong "/"
            ("%00", not_found("\0")),
            (long_name, not_found(long_name)),
        ]
        results = self.run_case("requests", [request(path=p) for p, _ in cases])
        for (path, expected), result in zip(cases, results):
            self.assertEqual(result, expected, path[:40])
        results = self.run_case("messages", [
            message(cmd='"plugin:\ud800|x"'),
            message(cmd=json.dumps("plugin:" + long_name)),
        ])
        self.assertEqual(results, [answers(("err", "Command plugin:\ufffd|x not allowed by ACL")),
                                   answers(("err", f"Command plugin:{long_name} not allowed by ACL"))])
        self.assert_survived("command names that are not UTF-8")

    def test_7_header_values_with_control_characters(self):
        not_text = "Lindra-Callback header value must be a string"
        cases = [
            (request(callback="\x01"), error_500(not_text)),
            (request(callback="\x0b"), error_500(not_text)),
            (request(callback="\x7f"), error_500(not_text)),
            (request(callback="\x1b[31m"), error_500(not_text)),
            (request(callback="\u00e9"), error_500(not_text)),  # sent as UTF-8
            (request(callback="\t7 "), refused()),  # the engine strips blanks at both ends
            (request(callback="7\t8"), error_500("Lindra-Callback header value must be a numeric string")),
            (request(key="@key\x01"), error_500("Lindra-Invoke-Key header value must be a string")),
            # An unreadable content type is taken as raw bytes, so "{" is no JSON error.
            (request(content_type="application/json\x01", body="{"), refused()),
            # The engine refuses to send these at all.
            (request(callback="1\r\n2"), FailedFetch("TypeError")),
            (request(callback="1\x002"), FailedFetch("TypeError")),
        ]
        self.assertEqual(self.run_case("requests", [c for c, _ in cases]), [e for _, e in cases])

        long_key = "k" * 1000
        results = self.run_case("messages", [
            message(__LINDRA_INVOKE_KEY__=json.dumps('\x1b[31m\n\0"x')),
            message(__LINDRA_INVOKE_KEY__=json.dumps(long_key)),
            message(options=json.dumps({"headers": {"X-\x01": "\0\n\x1b"}})),
        ])
        self.assertEqual(results, [nothing_happened(), nothing_happened(), answers(("err", ACL))])
        # Whether these two keys are logged depends on the log's pace (the exact lines are checked
        # with a fresh program in the bridge tests); whatever is written is escaped.
        self.assertNotIn("\x1b", self.program.stderr(), "page text reaches standard error escaped")
        self.assertTrue(all(line.isprintable() for line in self.program.stderr().splitlines()))
        self.assert_survived("header values with control characters")

    def test_8_a_frame_of_another_origin(self):
        self.assertEqual(self.run_frame("good"), GOOD_CALL)
        cases = [
            (request(key="0" * 20), "pending"),
            (request(key=None), error_500("missing Lindra-Invoke-Key header")),
            (request(callback="-1"), error_500("Lindra-Callback header value must be a numeric string")),
            (request(callback="\x01"), error_500("Lindra-Callback header value must be a string")),
            (request(body="[" * 100_000), ParserMessage("unexpected end of input")),
            (request(path="%FF%FE"), not_found("\ufffd\ufffd")),
            (request(content_type="application/octet-stream", body={"size": 8 * MIB, "fill": "a", "as": "bytes"}),
             refused()),
            (request(key="0" * 20, content_type="application/octet-stream",
                     body={"size": 8 * MIB, "fill": "a", "as": "bytes"}), NETWORK_ERROR),
        ]
        self.assertEqual(self.run_frame("requests", [c for c, _ in cases]), [e for _, e in cases])
        flood = self.run_frame("requestFlood", {"count": 500, "request": request(key="frame-@i")})
        self.assertEqual(flood, {'"pending"': 64, js_json(NETWORK_ERROR): 436})
        self.assertEqual(self.run_frame("invokeFlood", {"count": 2000}), {js_json(GOOD_CALL): 2000})
        # The frame's messages, wrong keys and malformed ones among them, leave the program sound
        # (where their answers go is the next test's business).
        self.run_frame("messageFlood", {"count": 1000, "text": message(__LINDRA_INVOKE_KEY__='"frame-msg-@i"')})
        self.run_frame("messages", ["[" * 100_000])
        self.assert_wrong_key_log_bounded()
        self.assertEqual(self.run_frame("good"), GOOD_CALL)
        self.assert_survived("a frame of another origin")

    # Message-channel answers and console errors go to the frame that posted the message.
    def test_8_b_a_frame_gets_its_own_message_channel_answers(self):
        results = self.run_frame("messages", [GOOD_MESSAGE, '{"cmd":1}'])
        self.assertEqual(results, [answers(("err", ACL)),
                                   console_error('the bridge message\'s field "cmd" must be a string, not a number')])

    def test_9_a_page_that_replaces_the_bridge_globals(self):
        result = self.run_case("replaceGlobals")
        self.assertEqual(result["refused"], {name: "TypeError" for name in result["refused"]})
        self.assertEqual(len(result["refused"]), 13)
        self.assertEqual(result["kept"], {"internals": True, "host": True, "marker": True, "operations": True,
                                          "label": "main"})
        self.assertEqual(result["steps"], {
            "fetchThrows": GOOD_CALL,  # sent again over the message channel
            "fakeHandlerCalls": 0,
            "stringifyThrows": ["rejected", "Error: no JSON"],
            "stringifyGarbage": console_error(ParserMessage("invalid literal")),
            "stringGivesNumber": nothing_happened(),
            "promiseThrows": "Error: no Promise",
            "randomRepeats": ["rejected", "Error: lindra bridge: no free callback identifier"],
            "afterwards": GOOD_CALL,
        })
        self.assert_survived("a page that replaces the bridge's globals")


if __name__ == "__main__":
    unittest.main()
