// The message channel to the native host (WebKitGTK): a frozen object whose only function posts
// a text to the host. The handler is captured now, before any page script can touch `webkit`.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, "__LINDRA_HOST__")) return;
  const handler = window.webkit.messageHandlers.lindra;
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, "__LINDRA_HOST__", {
    value: Object.freeze({
      post_message(text) {
        post(String(text));
      },
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
