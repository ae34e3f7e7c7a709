// Which window and web view this document lives in. The labels are filled in as JSON strings.
Object.defineProperty(window.__LINDRA_INTERNALS__, "metadata", {
  value: Object.freeze({
    currentWindow: Object.freeze({ label: @@WINDOW_LABEL@@ }),
    currentWebview: Object.freeze({ windowLabel: @@WINDOW_LABEL@@, label: @@WEBVIEW_LABEL@@ }),
  }),
  writable: false,
  configurable: false,
  enumerable: true,
});
