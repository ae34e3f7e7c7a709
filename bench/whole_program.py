"""Whole-program benchmarks: start-up time and memory against the bare engine and Chromium's app
mode, and the bridge's round trips, each candidate measured side by side in one run.

Run through `bench/run`. Figures are medians over the rounds; ratios are taken against the bare
engine measured in the same rounds, with the candidates interleaved.
"""

import argparse
import ctypes
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "e2e"))
from harness import LMS_URL, SYSTEM_CA_BUNDLE, Display, LmsServer  # noqa: E402
from slow_network import DelayProxy, ServerLog  # noqa: E402

PR_SET_CHILD_SUBREAPER = 36

# A 2.5 kB page that tells the server the moment its load event fires.
PAGE = ("<!doctype html><html><head><meta charset=utf-8><title>LMS</title><style>"
        + "body{font:16px sans-serif;margin:2em}.c{padding:4px;border-bottom:1px solid #ddd}" + "</style></head><body>"
        + "<h1>Courses</h1>" + "".join(f"<div class=c>Course {i}: an introduction to topic {i}</div>" for i in range(40))
        + "<script>addEventListener('load',()=>fetch('/loaded',{method:'POST',body:'1'}))</script></body></html>")

BRIDGE_PAGE = """<!doctype html><meta charset=utf-8>{POLICY}<script>
async function timeIt(n, one) { const t0 = performance.now(); for (let i = 0; i < n; i++) await one(); return (performance.now() - t0) / n; }
async function inFlight(n, one) { const t0 = performance.now(); await Promise.all(Array.from({length: n}, one)); return n / ((performance.now() - t0) / 1000); }
const call = () => window.__LINDRA_INTERNALS__.invoke("plugin:window|scale_factor").catch(() => 0);
const plain = () => fetch("lindra-ipc://localhost/plugin%3Awindow%7Cscale_factor").then(r => r.text());
// Under a policy that blocks the scheme (the message-channel run) only the calls are timed.
const blocked = document.querySelector("meta[http-equiv]") !== null;
const timed = blocked ? [["call", call]] : [["call", call], ["plain", plain]];
addEventListener("load", async () => {
  for (const [, fn] of timed) await timeIt(50, fn);
  const result = {};
  for (let round = 0; round < 3; round++) {
    for (const [name, fn] of timed) (result[name] = result[name] || []).push(await timeIt(1000, fn));
  }
  result.callsPerSecond = await inFlight(100, call);
  fetch("/report", {method: "POST", body: JSON.stringify(result)});
});
</script>"""
# The transport falls back to the message channel for good once the scheme is refused.
BLOCKING_POLICY = """<meta http-equiv="Content-Security-Policy" content="default-src 'self' 'unsafe-inline'; connect-src 'self'">"""


class CertificateChain:
    """A test authority and a server certificate for 127.0.0.1 that it signed. Firefox refuses an
    authority's certificate as a server's own, so the candidates trust `authority` and the server
    presents `cert`."""

    def __init__(self, folder):
        self.authority = os.path.join(folder, "authority.crt")
        authority_key = os.path.join(folder, "authority.key")
        self.key = os.path.join(folder, "server.key")
        self.cert = os.path.join(folder, "server.crt")
        request = os.path.join(folder, "server.csr")
        extensions = os.path.join(folder, "server.ext")
        with open(extensions, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\nbasicConstraints=critical,CA:FALSE\n")
        for command in (
                ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=Lindra bench authority",
                 "-addext", "basicConstraints=critical,CA:TRUE", "-keyout", authority_key, "-out", self.authority],
                ["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout", self.key,
                 "-out", request],
                ["openssl", "x509", "-req", "-in", request, "-CA", self.authority, "-CAkey", authority_key,
                 "-CAcreateserial", "-days", "2", "-extfile", extensions, "-out", self.cert]):
            subprocess.run(command, check=True, capture_output=True)


def pss_and_peak(pids):
    pss = peak = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        pss += int(line.split()[1])
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError, PermissionError):
            pass
    return pss / 1024, peak / 1024


def descendants(root, exclude):
    """Every process below `root` (this harness, a child subreaper), less the `exclude` trees."""
    parent = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parent[int(entry)] = int(fields[1])
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    found = []
    for pid in parent:
        at = pid
        while at in parent and at != root and at not in exclude and at > 1:
            at = parent[at]
        if at == root and pid != root and pid not in exclude:
            found.append(pid)
    return found


class Bench:
    def __init__(self, args):
        self.args = args
        self.tmp = tempfile.mkdtemp(prefix="lindra-bench-")
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.display = Display()
        self.certificate = CertificateChain(self.tmp)
        self.log = ServerLog()
        self.proxy = None
        if args.delay_ms > 0:
            # The candidates open the usual address, where the proxy listens; the server is behind it.
            self.server = LmsServer(self.certificate, {"/": PAGE}, port=0)
            self.proxy = DelayProxy(urllib.parse.urlsplit(args.url).port, self.server.port, args.delay_ms / 1000, self.log)
        else:
            self.server = LmsServer(self.certificate, {"/": PAGE})
        self.log.watch(self.server)
        self.url = args.url

    def close(self):
        if self.proxy:
            self.proxy.close()
        self.server.close()
        self.display.close()
        shutil.rmtree(self.tmp, ignore_errors=True)

    def command(self, candidate, home, url):
        if candidate == "ours":
            program = [self.args.program]
        elif candidate == "bare":
            program = [self.args.bare, url]
        elif candidate == "firefox":
            program = [self.args.firefox, "--kiosk", "--new-instance", "--no-remote", "--profile", f"{home}/firefox",
                       "--width", "1440", "--height", "920", url]
        else:
            program = [self.args.chromium, f"--app={url}", f"--user-data-dir={home}/chromium", "--no-first-run",
                       "--no-default-browser-check", "--disable-background-networking", "--disable-component-update",
                       "--disable-sync", "--no-sandbox", "--window-size=1440,920", "--ignore-certificate-errors",
                       "--password-store=basic", "--disable-quic"]
        # Every candidate starts the same way: in a mount namespace that trusts the test certificate.
        script = 'mount --bind "$1" "$2" && shift 2 && exec "$@"'
        return ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", self.certificate.authority,
                SYSTEM_CA_BUNDLE, *program]

    def prepare_firefox(self, home):
        """A profile that trusts the test certificate and skips first-run pages; made before the clock starts."""
        profile = f"{home}/firefox"
        if os.path.exists(f"{profile}/cert9.db"):
            return
        os.makedirs(profile, exist_ok=True)
        subprocess.run(["certutil", "-N", "-d", f"sql:{profile}", "--empty-password"], check=True)
        subprocess.run(["certutil", "-A", "-d", f"sql:{profile}", "-n", "lindra-test", "-t", "C,,",
                        "-i", self.certificate.authority], check=True)
        prefs = {"browser.aboutwelcome.enabled": "false", "browser.shell.checkDefaultBrowser": "false",
                 "browser.startup.homepage_override.mstone": '"ignore"', "datareporting.policy.dataSubmissionEnabled": "false",
                 "toolkit.telemetry.reportingpolicy.firstRun": "false", "app.update.auto": "false",
                 "browser.startup.firstrunSkipsHomepage": "true", "trailhead.firstrun.didSeeAboutWelcome": "true"}
        with open(f"{profile}/user.js", "w") as f:
            f.writelines(f'user_pref("{k}", {v});\n' for k, v in prefs.items())

    def run_once(self, candidate, home, bridge=None):
        env = dict(self.display.env, HOME=home, XDG_DATA_HOME=f"{home}/.local/share", XDG_CACHE_HOME=f"{home}/.cache",
                   XDG_CONFIG_HOME=f"{home}/.config", NO_AT_BRIDGE="1")
        while not self.server.reports.empty():
            self.server.reports.get_nowait()
        before = len(self.server.requests)
        # The program opens its compiled-in root, so the page under test is served there.
        if bridge:
            self.server.pages["/"] = BRIDGE_PAGE.replace("{POLICY}", BLOCKING_POLICY if bridge == "message" else "")
        else:
            self.server.pages["/"] = PAGE
        if candidate == "firefox":
            self.prepare_firefox(home)
        command = self.command(candidate, home, self.url)
        stderr_path = os.path.join(home, "stderr.txt")
        started = time.monotonic()
        with open(stderr_path, "w") as stderr:
            process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=stderr,
                                       start_new_session=True)
        if bridge:
            result = {"bridge": self.server.next_report(timeout=300)}
            self.stop(process)
            return result
        loaded = None
        deadline = started + 60
        while time.monotonic() < deadline and loaded is None:
            for method, request_path, _headers, stamp in self.server.requests[before:]:
                if method == "POST" and request_path == "/loaded":
                    loaded = stamp
            time.sleep(0.002)
        result = {"load": (loaded - started) if loaded else None, "timeline": {}}
        if loaded:
            result["network"] = self.log.between(started, loaded) + self.log.requests_between(started, loaded)
        if candidate in ("ours", "bare"):
            with open(stderr_path) as f:
                for line in f:
                    parts = line.split()
                    if len(parts) == 3 and parts[0] == "startup-timeline":
                        result["timeline"].setdefault(parts[1], int(parts[2]) / 1e9 - started)
        if loaded:
            # Let the tree settle at its loaded state: the first frame's buffers and the web process's
            # heap after layout arrive some hundreds of milliseconds after the load event, and
            # sampling earlier catches each candidate at a different point of that.
            time.sleep(1.0)
            pids = descendants(os.getpid(), {self.display.xvfb.pid, self.display.wm.pid})
            result["pss"], result["peak"] = pss_and_peak(pids)
            result["processes"] = len(pids)
        self.stop(process)
        return result

    def stop(self, process):
        for pid in descendants(os.getpid(), {self.display.xvfb.pid, self.display.wm.pid}):
            try:
                os.kill(pid, 9)
            except ProcessLookupError:
                pass
        process.wait()
        # Reap what the subreaper inherited.
        while True:
            try:
                if os.waitpid(-1, os.WNOHANG) == (0, 0):
                    break
            except ChildProcessError:
                break


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else float("nan")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--chromium", default=shutil.which("chromium") or "")
    parser.add_argument("--firefox", default=shutil.which("firefox-esr") or "")
    parser.add_argument("--url", default=LMS_URL)
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--no-bridge", action="store_true", help="start-up only, no bridge round trips")
    parser.add_argument("--delay-ms", type=float, default=0,
                        help="one-way delay of a proxy in front of the server (a round trip is twice this)")
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    candidates = ["ours", "bare"] + (["chromium"] if args.chromium else []) + (["firefox"] if args.firefox else [])
    bench = Bench(args)
    results = {(c, mode): [] for c in candidates for mode in ("reused", "first")}
    try:
        homes = {c: tempfile.mkdtemp(prefix=f"{c}-", dir=bench.tmp) for c in candidates}
        for c in candidates:
            bench.run_once(c, homes[c])  # a first start fills each reused profile
        for round_number in range(args.rounds):
            for c in candidates:
                results[(c, "reused")].append(bench.run_once(c, homes[c]))
                fresh = tempfile.mkdtemp(prefix=f"{c}-first-", dir=bench.tmp)
                results[(c, "first")].append(bench.run_once(c, fresh))
                shutil.rmtree(fresh, ignore_errors=True)
            print(f"round {round_number + 1}/{args.rounds} done", file=sys.stderr)
        report_startup(results, candidates, args.out, args.delay_ms)
        report_timeline(results, args.out)
        report_start_side_by_side(results, args.out)
        if args.no_bridge:
            return
        bridge_runs = {channel: [bench.run_once("ours", homes["ours"], bridge=channel)["bridge"] for _ in range(3)]
                       for channel in ("request", "message")}
    finally:
        bench.close()
    report_bridge(bridge_runs, args.out)


def report_startup(results, candidates, out, delay_ms):
    network = f"{2 * delay_ms:.0f} ms round trips through a delaying proxy" if delay_ms else "loopback"
    lines = [f"Network: {network}; medians of the rounds, candidates interleaved.", "","| candidate | start to load, reused (s) | ratio | first run (s) | ratio | PSS at load (MiB) | ratio | peak RSS sum (MiB) | processes |",
             "|---|---|---|---|---|---|---|---|---|"]
    base = {m: median(r["load"] for r in results[("bare", m)]) for m in ("reused", "first")}
    base_pss = median(r.get("pss") for r in results[("bare", "reused")])
    for c in candidates:
        reused = median(r["load"] for r in results[(c, "reused")])
        first = median(r["load"] for r in results[(c, "first")])
        pss = median(r.get("pss") for r in results[(c, "reused")])
        peak = median(r.get("peak") for r in results[(c, "reused")])
        procs = median(r.get("processes") for r in results[(c, "reused")])
        lines.append(f"| {c} | {reused:.3f} | {reused / base['reused']:.2f} | {first:.3f} | {first / base['first']:.2f} "
                     f"| {pss:.0f} | {pss / base_pss:.2f} | {peak:.0f} | {procs:.0f} |")
    table = "\n".join(lines)
    print(table)
    with open(out, "w") as f:
        f.write(f"{table}\n")


def report_timeline(results, out):
    """Where our start-up time goes: each phase's median offset from the moment before exec."""
    runs = [r for r in results[("ours", "reused")] if r.get("timeline")]
    if not runs:
        return
    phases = sorted({p for r in runs for p in r["timeline"]}, key=lambda p: median(r["timeline"].get(p) for r in runs))
    lines = ["", "| our start-up phase (reused profile) | ms after exec |", "|---|---|"]
    lines += [f"| {p} | {1000 * median(r['timeline'].get(p) for r in runs):.0f} |" for p in phases]
    lines.append(f"| page load event at the server | {1000 * median(r['load'] for r in runs):.0f} |")
    table = "\n".join(lines)
    print(table)
    with open(out, "a") as f:
        f.write(f"{table}\n")


def report_start_side_by_side(results, out):
    """One start of ours and one of the bare engine (the last reused-profile round of each): our
    phases and what the server saw, in ms after exec."""
    def events(run, with_phases):
        seen = [(t, what) for t, what in run.get("network", [])]
        if with_phases:
            seen += [(t, f"*{phase}*") for phase, t in run.get("timeline", {}).items()]
        return sorted(seen)
    ours = [r for r in results[("ours", "reused")] if r.get("network")]
    bare = [r for r in results[("bare", "reused")] if r.get("network")]
    if not ours or not bare:
        return
    left, right = events(ours[-1], True), events(bare[-1], True)
    lines = ["", "| ms | ours (phases in italics) | ms | bare engine (phases in italics) |", "|---|---|---|---|"]
    for i in range(max(len(left), len(right))):
        a = left[i] if i < len(left) else (None, "")
        b = right[i] if i < len(right) else (None, "")
        ms = [f"{1000 * t:.0f}" if t is not None else "" for t in (a[0], b[0])]
        lines.append(f"| {ms[0]} | {a[1]} | {ms[1]} | {b[1]} |")
    table = "\n".join(lines)
    print(table)
    with open(out, "a") as f:
        f.write(f"{table}\n")


def report_bridge(bridge_runs, out):
    request, message = bridge_runs["request"], bridge_runs["message"]
    plain = median(v for run in request for v in run["plain"])
    call = median(v for run in request for v in run["call"])
    message_call = median(v for run in message for v in run["call"])
    per_second = median(run["callsPerSecond"] for run in request)
    message_per_second = median(run["callsPerSecond"] for run in message)
    lines = ["", "| bridge | ms per round trip | ratio to a plain fetch |", "|---|---|---|",
              f"| refused call, request channel | {call:.3f} | {call / plain:.2f} |",
              f"| refused call, message channel | {message_call:.3f} | {message_call / plain:.2f} |",
              f"| plain fetch of the scheme | {plain:.3f} | 1.00 |",
              f"| calls per second, 100 in flight, request channel | {per_second:.0f} | |",
              f"| calls per second, 100 in flight, message channel | {message_per_second:.0f} | |"]
    table = "\n".join(lines)
    print(table)
    with open(out, "a") as f:
        f.write(f"{table}\n")


if __name__ == "__main__":
    main()
