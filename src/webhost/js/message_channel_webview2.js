// The message channel to the native host (WebView2): a frozen object whose only function posts a
// text to the host through the engine's web message channel. The host answers with a web message
// to the document that posted, a child frame as much as the top document, holding
// {"callback": id, "value": value} or {"consoleError": message}. What carries the answer is
// captured now, before any page script can replace it.
//
// A document without the engine's message channel (an engine policy or fault takes it away)
// gets nothing: the bridge then has only its request channel there.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, "__LINDRA_HOST__")) return;
  const channel = window.chrome?.webview;
  if (channel == null || typeof channel.postMessage !== "function" ||
      typeof channel.addEventListener !== "function") {
    return;
  }
  const post = channel.postMessage.bind(channel);
  const listen = channel.addEventListener.bind(channel);
  const apply = Reflect.apply;
  const parse = JSON.parse;
  const hasOwn = Object.prototype.hasOwnProperty;
  const dataOf = Object.getOwnPropertyDescriptor(MessageEvent.prototype, "data").get;

  listen("message", (event) => {
    const reply = apply(dataOf, event, []);
    if (typeof reply !== "string") return;
    let answer;
    try {
      answer = parse(reply);
    } catch {
      return;  // not the host's: the page may post messages of its own to itself
    }
    if (answer === null || typeof answer !== "object") return;
    if (apply(hasOwn, answer, ["consoleError"])) {
      // The page's console as it is now, as a script run in the page would find it.
      console.error(answer.consoleError);
    } else if (apply(hasOwn, answer, ["callback"])) {
      // Read now, not at start: the bridge namespace is made by a later host script.
      window.__LINDRA_INTERNALS__.runCallback(answer.callback, answer.value);
    }
  });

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
