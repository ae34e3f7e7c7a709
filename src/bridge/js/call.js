// The bridge's call side: the callback registry, the call operation and the run-callback
// operation, plus the file-address converter. It runs inside the host's core script, after the
// dispatch step (__LINDRA_INTERNALS__.ipc) is defined, and adds its operations to the read-only
// bridge namespace window.__LINDRA_INTERNALS__.
(function () {
  "use strict";

  const internals = window.__LINDRA_INTERNALS__;

  // How often a call made before the dispatch step exists looks for it again.
  const DISPATCH_POLL_MS = 50;
  // Identifiers are drawn again when taken; a random source that keeps giving taken ones is
  // broken, and the call fails rather than spinning forever.
  const MAX_ID_DRAWS = 64;

  // Identifier (unsigned 32-bit number) -> function taking the answer's value.
  const callbacks = new Map();

  function freshId() {
    const draw = new Uint32Array(1);
    for (let attempt = 0; attempt < MAX_ID_DRAWS; attempt++) {
      crypto.getRandomValues(draw);
      if (!callbacks.has(draw[0])) return draw[0];
    }
    throw new Error("lindra bridge: no free callback identifier");
  }

  // Registers `callback` under a fresh identifier and returns the identifier. A one-shot entry
  // removes itself before it runs.
  function transformCallback(callback, once = false) {
    const id = freshId();
    callbacks.set(id, (value) => {
      if (once) callbacks.delete(id);
      return typeof callback === "function" ? callback(value) : undefined;
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  // Called by the transport and by the scripts the native side runs on the message channel.
  function runCallback(id, value) {
    const callback = callbacks.get(id);
    if (callback === undefined) {
      console.warn(`lindra bridge: no callback is registered under the id ${id}; the answer is dropped`);
      return;
    }
    callback(value);
  }

  // Calls made while the dispatch step did not exist yet, oldest first, each with the function
  // that fails its promise.
  const waiting = [];
  let pollTimer = null;

  // A call that cannot even be handed on (its arguments do not encode, say) fails its own
  // promise; the calls after it still go out.
  function send(message, failCall) {
    try {
      internals.ipc(message);
    } catch (reason) {
      failCall(reason);
    }
  }

  function releaseWaiting() {
    if (typeof internals.ipc !== "function") return;
    clearInterval(pollTimer);
    pollTimer = null;
    for (const { message, failCall } of waiting.splice(0)) send(message, failCall);
  }

  // Hands the call to the dispatch step, or queues it until that step exists. While calls wait,
  // new ones queue behind them, so the calls go out in the order they were made.
  function dispatch(message, failCall) {
    if (waiting.length === 0 && typeof internals.ipc === "function") {
      send(message, failCall);
      return;
    }
    waiting.push({ message, failCall });
    if (pollTimer === null) pollTimer = setInterval(releaseWaiting, DISPATCH_POLL_MS);
  }

  // The call operation: runs native command `cmd` with `args`; `options.headers` adds header
  // fields to the request. Resolves with the command's value or rejects with its failure value.
  function invoke(cmd, args = {}, options = undefined) {
    return new Promise((resolve, reject) => {
      let callback;
      let error;
      try {
        callback = transformCallback((value) => {
          callbacks.delete(error);
          resolve(value);
        }, true);
        error = transformCallback((value) => {
          callbacks.delete(callback);
          reject(value);
        }, true);
      } catch (reason) {
        callbacks.delete(callback); // the first entry, when only the second could not be made
        throw reason;
      }
      const failCall = (reason) => {
        callbacks.delete(callback);
        callbacks.delete(error);
        reject(reason);
      };
      dispatch({ cmd, callback, error, payload: args, options }, failCall);
    });
  }

  // The address under which a file-serving scheme would serve `path`. No such scheme is
  // registered in this program, so these addresses do not load.
  function convertFileSrc(path, scheme = "asset") {
    return "http://" + scheme + ".localhost/" + encodeURIComponent(path);
  }

  // Non-writable and non-configurable, so the transport's and the native side's calls of
  // runCallback always reach this registry.
  for (const [name, value] of Object.entries({
    invoke,
    transformCallback,
    unregisterCallback,
    runCallback,
    convertFileSrc,
  })) {
    Object.defineProperty(internals, name, { value, enumerable: true });
  }
})();
