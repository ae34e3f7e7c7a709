// The bridge's transport: carries one call from the page to the native side and the answer
// back. It runs in every document before the document's own scripts, after the host's scripts
// have defined window.__LINDRA_HOST__ and window.__LINDRA_INTERNALS__. The dispatch step
// (__LINDRA_INTERNALS__.ipc) hands it each call as
//   { cmd, callback, error, payload, options }
// and the answer comes back through __LINDRA_INTERNALS__.runCallback(id, value).
//
// The request channel (a POST to the bridge's URL scheme) is tried first. When sending or
// reading fails for any reason (the scheme is blocked, a content security policy refuses it, a
// network error, a body that does not match its content type), this document switches to the
// message channel (__LINDRA_HOST__.post_message) for good and the call is sent again there.
(function () {
  "use strict";

  // Filled in by the native side at start, each as a string literal.
  const BRIDGE_KEY = @@BRIDGE_KEY@@;
  const IPC_BASE = @@IPC_BASE@@; // e.g. "lindra-ipc://localhost/"

  const CALLBACK_HEADER = "Lindra-Callback";
  const ERROR_HEADER = "Lindra-Error";
  const KEY_HEADER = "Lindra-Invoke-Key";
  const RESPONSE_HEADER = "Lindra-Response";
  const KEY_FIELD = "__LINDRA_INVOKE_KEY__";
  // An object with a method of this name is sent as what the method returns.
  const SERIALIZE_HOOK = "__LINDRA_TO_IPC__";

  const OCTET_STREAM = "application/octet-stream";
  const JSON_TYPE = "application/json";

  // Both are read-only globals defined by the host's scripts.
  const internals = window.__LINDRA_INTERNALS__;
  const host = window.__LINDRA_HOST__;

  // Set once the request channel has failed in this document; never cleared.
  let useMessageChannel = false;

  // Type tests that also hold for objects made in another frame, whose constructors differ
  // from this document's.
  function tagOf(value) {
    return Object.prototype.toString.call(value);
  }
  const isArrayBuffer = (value) => tagOf(value) === "[object ArrayBuffer]";
  const isByteArray = (value) => tagOf(value) === "[object Uint8Array]";
  const isMap = (value) => tagOf(value) === "[object Map]";

  // The JSON.stringify replacer for arguments and options: the hook first, then maps become
  // objects and byte arrays and ArrayBuffers become arrays of numbers.
  function toWireValue(key, value) {
    if (value !== null && typeof value === "object" && typeof value[SERIALIZE_HOOK] === "function") {
      value = value[SERIALIZE_HOOK]();
    }
    if (isMap(value)) return Object.fromEntries(value);
    if (isArrayBuffer(value)) return Array.from(new Uint8Array(value));
    if (isByteArray(value)) return Array.from(value);
    return value;
  }

  // A plain array is sent as bytes. fetch() would turn it into its text ("1,2,3"), so it is
  // copied into a byte array, and anything that is not a byte value is refused instead of
  // being silently wrapped or zeroed.
  function arrayToBytes(array) {
    const bytes = new Uint8Array(array.length);
    for (let i = 0; i < array.length; i++) {
      const item = array[i];
      if (!Number.isInteger(item) || item < 0 || item > 255) {
        throw new TypeError(
          `an array argument is sent as bytes, but its element ${i} is not an integer from 0 to 255`);
      }
      bytes[i] = item;
    }
    return bytes;
  }

  // The request body and its content type. Throws (and so fails the call at once) for arguments
  // that cannot be encoded, such as a cyclic object or a non-byte array.
  function encodeArguments(payload) {
    if (Array.isArray(payload)) return { contentType: OCTET_STREAM, body: arrayToBytes(payload) };
    if (isArrayBuffer(payload) || ArrayBuffer.isView(payload)) {
      return { contentType: OCTET_STREAM, body: payload };
    }
    return { contentType: JSON_TYPE, body: JSON.stringify(payload, toWireValue) };
  }

  // The call's extra headers first; the bridge's own fields are set over any of the same name.
  function requestHeaders(message, contentType) {
    const extra = message.options != null ? message.options.headers : undefined;
    const headers = new Headers(extra);
    headers.set("Content-Type", contentType);
    headers.set(CALLBACK_HEADER, String(message.callback));
    headers.set(ERROR_HEADER, String(message.error));
    headers.set(KEY_HEADER, BRIDGE_KEY);
    return headers;
  }

  // Success when the response-status field reads "ok". The body is read by its content type up
  // to the first ","; a body that does not parse fails the read like a network error.
  async function readAnswer(response, message) {
    const ok = response.headers.get(RESPONSE_HEADER) === "ok";
    const type = (response.headers.get("Content-Type") || "").split(",")[0];
    let value;
    if (type === JSON_TYPE) {
      value = await response.json();
    } else if (type === "text/plain") {
      value = await response.text();
    } else {
      value = await response.arrayBuffer();
    }
    return { id: ok ? message.callback : message.error, value };
  }

  function sendOnRequestChannel(message) {
    const { contentType, body } = encodeArguments(message.payload);
    const headers = requestHeaders(message, contentType);
    // Wrapped so that a fetch that throws instead of rejecting counts as a failed send too.
    new Promise((resolve) =>
      resolve(fetch(IPC_BASE + encodeURIComponent(message.cmd), { method: "POST", body, headers })))
      .then((response) => readAnswer(response, message))
      .then(
        (answer) => internals.runCallback(answer.id, answer.value),
        (reason) => {
          console.warn(
            `lindra bridge: the request channel failed (${reason}); this page uses the message channel from now on`);
          useMessageChannel = true;
          resendOnMessageChannel(message);
        });
  }

  // The message channel carries headers as a plain object of strings, whatever form the call
  // gave them in (a Headers object would otherwise be written as {}).
  function messageOptions(options) {
    const given = options !== null && typeof options === "object" ? options : {};
    const copy = Object.assign({}, given);
    if (given.headers !== undefined) {
      copy.headers = Object.fromEntries(new Headers(given.headers));
    }
    copy.customProtocolIpcBlocked = useMessageChannel;
    return copy;
  }

  function sendOnMessageChannel(message) {
    if (Array.isArray(message.payload)) arrayToBytes(message.payload); // the same rule as above
    const text = JSON.stringify(
      {
        cmd: message.cmd,
        callback: message.callback,
        error: message.error,
        options: messageOptions(message.options),
        payload: message.payload,
        [KEY_FIELD]: BRIDGE_KEY,
      },
      toWireValue);
    host.post_message(text);
  }

  // After a failed request nobody waits on the call but its promise, so a call that cannot be
  // sent here either fails that promise rather than leaving it pending.
  function resendOnMessageChannel(message) {
    try {
      sendOnMessageChannel(message);
    } catch (reason) {
      internals.runCallback(message.error, String(reason));
    }
  }

  function transport(message) {
    if (useMessageChannel) {
      sendOnMessageChannel(message);
    } else {
      sendOnRequestChannel(message);
    }
  }

  // Non-writable and non-configurable: a page may break its own calls, but cannot swap the
  // transport that the host's dispatch step uses.
  Object.defineProperty(internals, "transport", { value: transport, enumerable: true });
})();
