// The message channel to the native host (WebKitGTK): a frozen object whose only function posts
// a text to the host. The host answers through the promise of that very postMessage call, so the
// answer reaches the document that posted, a child frame as much as the top document. What
// carries the answer is captured now, before any page script can replace it.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, "__LINDRA_HOST__")) return;
  const handler = window.webkit.messageHandlers.lindra;
  const post = handler.postMessage.bind(handler);
  const apply = Reflect.apply;
  const then = Promise.prototype.then;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;

  // The reply is {"callback": id, "value": value} or {"consoleError": message}; no reply (a text
  // with the wrong key) resolves with undefined and delivers nothing.
  function deliver(reply) {
    if (typeof reply !== "string") return;
    const answer = parse(reply);
    if (apply(hasOwn, answer, ["consoleError"])) {
      // The page's console as it is now, as a script run in the page would find it.
      console.error(answer.consoleError);
      return;
    }
    // Read now, not at start: the bridge namespace is made by a later host script.
    window.__LINDRA_INTERNALS__.runCallback(answer.callback, answer.value);
  }

  function ignore() {}

  Object.defineProperty(window, "__LINDRA_HOST__", {
    value: Object.freeze({
      post_message(text) {
        apply(then, post(String(text)), [deliver, ignore]);
      },
    }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
