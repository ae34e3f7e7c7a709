// The hostile page's driver, loaded by test_hostile.py into the top document and into a frame of
// another origin. The top document asks the test server for its next case (GET /case), runs it and
// reports the outcome (POST /report); the case "frame" hands a case to the frame, which runs it the
// same way and sends its outcome back with postMessage.
//
// Everything the driver itself needs is captured before any case runs, because the last case
// replaces the page's globals.
(() => {
  "use strict";

  const IPC = "lindra-ipc://localhost/";
  const TITLE_PATH = "plugin%3Awindow%7Ctitle";
  const TITLE = "plugin:window|title";

  const internals = window.__LINDRA_INTERNALS__;
  const host = window.__LINDRA_HOST__;
  const handler = window.webkit.messageHandlers.lindra;
  const NativePromise = Promise;
  const realFetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const toText = String;
  const inFrame = window !== window.top;
  // The operations as the host's scripts defined them, to tell later whether a page replaced any.
  const operations = {};
  for (const name of ["invoke", "transformCallback", "unregisterCallback", "runCallback", "transport", "ipc"]) {
    operations[name] = internals[name];
  }

  // What the native side runs in this document besides answers: console errors for malformed
  // messages, and the registry's warning for an answer whose identifier is not registered.
  const consoleSeen = { error: [], warn: [] };
  for (const level of ["error", "warn"]) {
    const original = console[level].bind(console);
    console[level] = (...args) => {
      consoleSeen[level].push(args.map((a) => toText(a)).join(" "));
      original(...args);
    };
  }

  const sleep = (ms) => new NativePromise((resolve) => setTimeout(resolve, ms));

  async function settled(promise) {
    try {
      return ["resolved", await promise];
    } catch (error) {
      return ["rejected", error instanceof Error ? `${error.name}: ${error.message}` : error];
    }
  }

  // The bridge key, taken the way any page script could: the transport looks up the global
  // fetch at every call and hands it the key among the request's headers.
  let key = null;
  async function stealKey() {
    if (key !== null) return key;
    const wrapped = window.fetch;
    window.fetch = function (url, init) {
      if (toText(url).startsWith(IPC) && init && init.headers) {
        key = new Headers(init.headers).get("Lindra-Invoke-Key");
      }
      return wrapped.apply(this, arguments);
    };
    try {
      await settled(internals.invoke(TITLE));
    } finally {
      window.fetch = wrapped;
    }
    return key;
  }

  // Bodies and texts described by the test: a string as it is, {bytes: [..]}, {repeat: [head,
  // unit, count, tail]} or {size, fill, as: "text" | "bytes", head, tail} (size in all).
  function makeBody(spec) {
    if (spec === undefined || spec === null || typeof spec === "string") return spec;
    if (spec.bytes !== undefined) return new Uint8Array(spec.bytes);
    if (spec.repeat !== undefined) {
      const [head, unit, count, tail] = spec.repeat;
      return head + unit.repeat(count) + tail;
    }
    if (spec.as === "bytes") return new Uint8Array(spec.size).fill(spec.fill.charCodeAt(0));
    const head = spec.head || "";
    const tail = spec.tail || "";
    return head + spec.fill.repeat(spec.size - head.length - tail.length) + tail;
  }

  // "@key" stands for the bridge key in header values and message texts.
  const withKey = (value) => (typeof value === "string" ? value.split("@key").join(key) : value);

  async function readResponse(response) {
    return {
      status: response.status,
      response: response.headers.get("Lindra-Response"),
      type: response.headers.get("Content-Type"),
      body: await response.text(),
    };
  }

  // One POST on the request channel. `headers` is a list of [name, value] pairs, so a name can
  // be given twice. A fetch that fails gives {failed: <why>}.
  function rawRequest({ path = TITLE_PATH, headers = [], body }) {
    const init = { method: "POST", headers: headers.map(([name, value]) => [name, withKey(value)]) };
    const made = makeBody(body);
    if (made !== undefined) init.body = made;
    let sent;
    try {
      sent = realFetch(IPC + path, init);
    } catch (error) {
      return NativePromise.resolve({ failed: toText(error) });
    }
    return sent.then(readResponse, (error) => ({ failed: toText(error) }));
  }

  const PENDING = "pending";
  // A frame's fence never comes back (see test_hostile.py), so it waits less there.
  const FENCE_WAIT_MS = inFrame ? 3000 : 60000;

  async function goodCall() {
    return settled(internals.invoke(TITLE));
  }

  // The outcome of requests sent before a good call, once that call and one more after it have
  // been answered. The native side runs every request to completion in arrival order and its
  // answers reach this document in that order, so an answer of theirs arrives before the first
  // good call's; the second call's whole round trip lets the tasks that settle them run. What
  // has not settled by then was not answered: "pending".
  async function afterFence(promises) {
    const outcomes = promises.map(() => PENDING);
    promises.forEach((promise, i) => promise.then((value) => { outcomes[i] = value; },
                                                  (error) => { outcomes[i] = { failed: toText(error) }; }));
    await goodCall();
    await goodCall();
    return outcomes.slice();
  }

  // True once a good message's answer has come back to this document, false when it has not
  // within the wait. The native side answers messages in order, so whatever it did about the
  // messages posted before has been done by then.
  function messageFence() {
    let id;
    const answered = new NativePromise((resolve) => {
      id = internals.transformCallback(() => resolve(true), true);
      host.post_message(stringify({ cmd: TITLE, callback: id, error: id, options: {}, payload: {},
                                    __LINDRA_INVOKE_KEY__: key }));
    });
    const timeout = sleep(FENCE_WAIT_MS).then(() => {
      internals.unregisterCallback(id);
      return false;
    });
    return NativePromise.race([answered, timeout]);
  }

  // Fills "@key", "@ok" and "@err" into a message text; the last two become fresh identifiers
  // whose entries record what they are called with.
  function fillMessage(spec, outcome) {
    const ids = {
      ok: internals.transformCallback((value) => outcome.push(["ok", value]), true),
      err: internals.transformCallback((value) => outcome.push(["err", value]), true),
    };
    const text = withKey(makeBody(spec)).split("@ok").join(toText(ids.ok)).split("@err").join(toText(ids.err));
    return { text, ids };
  }

  // What the native side did about what was posted: ran a callback, wrote a console error or
  // warning in this document, or nothing.
  async function observe(post) {
    const errorsBefore = consoleSeen.error.length;
    const warningsBefore = consoleSeen.warn.length;
    const outcome = [];
    const cleanup = post(outcome);
    const fenced = await messageFence();
    if (cleanup) cleanup();
    return {
      fenced,
      answers: outcome,
      errors: consoleSeen.error.slice(errorsBefore),
      warnings: consoleSeen.warn.slice(warningsBefore),
    };
  }

  function rawMessage(spec) {
    return observe((outcome) => {
      const { text, ids } = fillMessage(spec, outcome);
      host.post_message(text);
      return () => {
        internals.unregisterCallback(ids.ok);
        internals.unregisterCallback(ids.err);
      };
    });
  }

  function tally(items) {
    const counts = {};
    for (const item of items) {
      const text = stringify(item);
      counts[text] = (counts[text] || 0) + 1;
    }
    return counts;
  }

  // Short-lived garbage, so that the collector runs and frees what the cases dropped; the test
  // measures the program's memory after this.
  async function churn({ rounds = 20, buffers = 8 } = {}) {
    for (let round = 0; round < rounds; round++) {
      let junk = [];
      for (let i = 0; i < 100000; i++) junk.push({ i, text: "x" + i });
      for (let i = 0; i < buffers; i++) junk.push(new Uint8Array(1 << 20).fill(round));
      junk = null;
      await sleep(0);
    }
    return true;
  }

  // The last case: the page replaces what the bridge relies on. Host objects that are frozen or
  // read-only must stay; calls through the bridge's own references must still be answered, or
  // fail at once, or (for a message the page itself spoiled) be refused on the console.
  async function replaceGlobals() {
    const refused = {};
    const attempts = {
      assignInternals: () => { window.__LINDRA_INTERNALS__ = {}; },
      assignHost: () => { window.__LINDRA_HOST__ = { post_message() {} }; },
      assignMarker: () => { window.__LINDRA_APP__ = false; },
      redefineHost: () => Object.defineProperty(window, "__LINDRA_HOST__", { value: {} }),
      deleteInternals: () => delete window.__LINDRA_INTERNALS__,
      assignPostMessage: () => { host.post_message = () => {}; },
      assignInvoke: () => { internals.invoke = () => NativePromise.resolve("forged"); },
      assignRunCallback: () => { internals.runCallback = () => {}; },
      assignTransport: () => { internals.transport = () => {}; },
      assignDispatch: () => { internals.ipc = () => {}; },
      redefineRunCallback: () => Object.defineProperty(internals, "runCallback", { value: () => {} }),
      assignLabel: () => { internals.metadata.currentWindow.label = "other"; },
      assignPattern: () => { internals.__LINDRA_PATTERN__.pattern = "isolation"; },
    };
    for (const [name, attempt] of Object.entries(attempts)) {
      try {
        attempt();
        refused[name] = "allowed";
      } catch (error) {
        refused[name] = error instanceof TypeError ? "TypeError" : toText(error);
      }
    }
    const kept = {
      internals: window.__LINDRA_INTERNALS__ === internals,
      host: window.__LINDRA_HOST__ === host && Object.isFrozen(host),
      marker: window.__LINDRA_APP__ === true,
      operations: Object.keys(operations).every((name) => internals[name] === operations[name]),
      label: internals.metadata.currentWindow.label,
    };

    const steps = {};
    const saved = { fetch: window.fetch, stringify: JSON.stringify, Promise: window.Promise,
                    getRandomValues: crypto.getRandomValues, String: window.String };

    // The engine's message handler replaced: the host posts through the one it captured.
    let fakeHandlerCalls = 0;
    try {
      window.webkit.messageHandlers.lindra.postMessage = () => { fakeHandlerCalls++; };
    } catch (error) {
      // read-only in this engine: nothing to replace
    }
    // fetch that throws: the call goes over the message channel instead, for good.
    window.fetch = () => { throw new Error("no fetch"); };
    steps.fetchThrows = await settled(operations.invoke(TITLE));
    window.fetch = saved.fetch;
    steps.fakeHandlerCalls = fakeHandlerCalls;

    // JSON.stringify that throws: the call fails at once with that error.
    JSON.stringify = () => { throw new Error("no JSON"); };
    steps.stringifyThrows = await settled(operations.invoke(TITLE));
    JSON.stringify = saved.stringify;

    // JSON.stringify that writes garbage: the native side refuses the message on the console.
    // (The call posts its message before invoke returns, so the global goes back at once.)
    steps.stringifyGarbage = await observe((outcome) => {
      JSON.stringify = () => "garbage";
      operations.invoke(TITLE).then((v) => outcome.push(["resolved", v]), (e) => outcome.push(["rejected", e]));
      JSON.stringify = saved.stringify;
    });

    // String that gives a number: the posted value is no text, and the native side ignores it.
    steps.stringGivesNumber = await observe((outcome) => {
      window.String = () => 42;
      operations.invoke(TITLE).then((v) => outcome.push(["resolved", v]), (e) => outcome.push(["rejected", e]));
      window.String = saved.String;
    });

    // A Promise that cannot be made: the call throws at once.
    window.Promise = function () { throw new Error("no Promise"); };
    try {
      operations.invoke(TITLE);
      steps.promiseThrows = "returned";
    } catch (error) {
      steps.promiseThrows = toText(error);
    }
    window.Promise = saved.Promise;

    // A random source that repeats itself: no second identifier can be drawn.
    crypto.getRandomValues = (array) => array.fill(7);
    steps.randomRepeats = await settled(operations.invoke(TITLE));
    crypto.getRandomValues = saved.getRandomValues;

    steps.afterwards = await goodCall();
    return { refused, kept, steps };
  }

  const CASES = {
    good: goodCall,
    churn,
    replaceGlobals,

    async key() {
      return stealKey();
    },

    // Requests described by the test, one after another, each with the fence.
    async requests(list) {
      const results = [];
      for (const request of list) results.push((await afterFence([rawRequest(request)]))[0]);
      return results;
    },

    async messages(list) {
      const results = [];
      for (const spec of list) results.push(await rawMessage(spec));
      return results;
    },

    // Values that are no text, posted to the engine's handler directly.
    async notText(values) {
      return observe(() => {
        for (const value of values) handler.postMessage(value);
      });
    },

    // `count` requests at once ("@i" in a header value becomes the request's number); the
    // outcomes are counted by their JSON text.
    async requestFlood({ count, request }) {
      const sent = [];
      for (let i = 0; i < count; i++) {
        const headers = request.headers.map(([n, v]) => [n, v.split("@i").join(toText(i))]);
        sent.push(rawRequest({ ...request, headers }));
      }
      return tally(await afterFence(sent));
    },

    // `count` messages at once; answers, console errors and warnings are counted.
    async messageFlood({ count, text }) {
      const all = await observe((outcome) => {
        const ids = [];
        for (let i = 0; i < count; i++) {
          const filled = fillMessage(text.split("@i").join(toText(i)), outcome);
          ids.push(filled.ids);
          host.post_message(filled.text);
        }
        return () => {
          for (const { ok, err } of ids) {
            internals.unregisterCallback(ok);
            internals.unregisterCallback(err);
          }
        };
      });
      return { fenced: all.fenced, answers: tally(all.answers), errors: tally(all.errors),
               warnings: tally(all.warnings) };
    },

    // `count` calls of the bridge's call operation at once.
    async invokeFlood({ count }) {
      const calls = [];
      for (let i = 0; i < count; i++) calls.push(settled(internals.invoke(TITLE)));
      return tally(await NativePromise.all(calls));
    },

    // Calls through the call operation with the arguments described.
    async invokeWith(list) {
      const results = [];
      for (const args of list) results.push(await settled(internals.invoke(TITLE, makeBody(args))));
      return results;
    },

    async frame({ name, args }) {
      const frame = document.getElementById("other");
      return new NativePromise((resolve) => {
        const seq = Math.random();
        const listen = (event) => {
          if (event.source !== frame.contentWindow || event.data.seq !== seq) return;
          window.removeEventListener("message", listen);
          resolve(event.data.result);
        };
        window.addEventListener("message", listen);
        frame.contentWindow.postMessage({ seq, name, args }, "*");
      });
    },
  };

  async function run(name, args) {
    try {
      await stealKey();
      return await CASES[name](args);
    } catch (error) {
      return { thrown: toText(error) };
    }
  }

  if (inFrame) {
    window.addEventListener("message", async (event) => {
      if (event.source !== window.parent) return;
      if (event.data === "hello") {
        event.source.postMessage("ready", "*");
        return;
      }
      const { seq, name, args } = event.data;
      event.source.postMessage({ seq, result: await run(name, args) }, "*");
    });
    return;
  }

  async function nextCase(seq) {
    for (;;) {
      try {
        const response = await realFetch("/case", { cache: "no-store" });
        const wanted = parse(await response.text());
        if (wanted && wanted.seq === seq) return wanted;
      } catch (error) {
        // the server is between cases; ask again
      }
      await sleep(50);
    }
  }

  function report(value) {
    return realFetch("/report", { method: "POST", body: stringify(value) });
  }

  window.addEventListener("load", async () => {
    const frame = document.getElementById("other");
    await new NativePromise((resolve) => {
      window.addEventListener("message", (event) => {
        if (event.source === frame.contentWindow && event.data === "ready") resolve();
      });
      frame.contentWindow.postMessage("hello", "*");
    });
    await report({ seq: 0, result: "loaded" });
    for (let seq = 1; ; seq++) {
      const { name, args } = await nextCase(seq);
      await report({ seq, result: await run(name, args) });
    }
  });
})();
