"""Test pages for the stand-in LMS website. Each reports what it sees with `report(value)`."""

REPORT = """
<script>
function report(value) {
  return fetch("/report", {method: "POST", body: JSON.stringify(value), keepalive: true});
}
// Sent before it returns: for a report that a page about to stop answering must have made.
function report_now(value) {
  const request = new XMLHttpRequest();
  request.open("POST", "/report", false);
  request.send(JSON.stringify(value));
}
</script>
"""

# What the host's scripts put on a page, looked at before any of the page's own scripts ran.
PROBE_GLOBALS = """
<script>
(() => {
  const i = window.__LINDRA_INTERNALS__;
  const host = window.__LINDRA_HOST__;
  const seen = {
    where: location.href,
    top: window === window.top,
    marker: window.__LINDRA_APP__,
    markerWritable: Object.getOwnPropertyDescriptor(window, "__LINDRA_APP__")?.writable,
    hostFrozen: Object.isFrozen(host),
    postMessage: typeof host?.post_message,
    hostKeys: host ? Object.keys(host) : null,
    namespace: typeof i,
    plugins: i ? Object.keys(i.plugins).sort() : null,
    windowLabel: i?.metadata?.currentWindow?.label,
    webviewLabel: i?.metadata?.currentWebview?.label,
    pattern: i?.__LINDRA_PATTERN__?.pattern,
    patternFrozen: Object.isFrozen(i?.__LINDRA_PATTERN__),
    dispatch: typeof i?.ipc,
    events: typeof i?.events?.dispatch,
    pathSep: i?.plugins?.path?.sep,
  };
  window.__seenAtStart = seen;
})();
</script>
"""


def page(body, head=""):
    return f"<!doctype html><html><head><meta charset=utf-8>{PROBE_GLOBALS}{REPORT}{head}</head><body>{body}</body></html>"
