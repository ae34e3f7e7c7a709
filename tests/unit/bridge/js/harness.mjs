// Loads the bridge's page scripts, filled by the native side, into a fresh script context that
// stands in for one document: a fake window with the host's globals, crypto, fetch and timers.
import { execFileSync } from "node:child_process";
import vm from "node:vm";

const TOOL = process.env.LINDRA_BRIDGE_SCRIPT_TOOL;
if (!TOOL) throw new Error("LINDRA_BRIDGE_SCRIPT_TOOL must name the bridge_script_tool binary");

// A key in the bridge key's own alphabet, with the characters that need care in a script.
export const KEY = "q7{Vx.Ra3]B!nK0<z@&>";
export const IPC_BASE = "lindra-ipc://localhost/";

export function runTool(args, input = "") {
  const output = execFileSync(TOOL, args, { input, maxBuffer: 256 * 1024 * 1024 });
  return JSON.parse(output.toString("utf8"));
}

const scriptCache = new Map();
export function pageScripts(key = KEY, base = IPC_BASE) {
  const cacheKey = JSON.stringify([key, base]);
  if (!scriptCache.has(cacheKey)) scriptCache.set(cacheKey, runTool(["page-scripts", key, base]));
  return scriptCache.get(cacheKey);
}

// What the host's scripts define before the bridge's: the message channel object and the
// bridge namespace, both read-only globals.
const HOST_SCRIPT = `
  globalThis.window = globalThis;
  Object.defineProperty(window, "__LINDRA_HOST__", {
    value: Object.freeze({ post_message(text) { __test_post(String(text)); } }),
    writable: false, configurable: false,
  });
  Object.defineProperty(window, "__LINDRA_INTERNALS__", {
    value: { plugins: {} }, writable: false, configurable: false,
  });
`;
// The same where the engine gives the document no message channel: its script defines nothing.
const HOST_SCRIPT_WITHOUT_CHANNEL = `
  globalThis.window = globalThis;
  Object.defineProperty(window, "__LINDRA_INTERNALS__", {
    value: { plugins: {} }, writable: false, configurable: false,
  });
`;

// The host's dispatch step for the "brownfield" pattern.
export const DISPATCH_SCRIPT = `
  Object.defineProperty(window.__LINDRA_INTERNALS__, "ipc", {
    value: (message) => window.__LINDRA_INTERNALS__.transport(message),
  });
`;

// Draws identifiers from `ids` in order, then counts up from 1000.
function fakeRandom(ids, draws) {
  let next = 1000;
  return (array) => {
    draws.push({ tag: Object.prototype.toString.call(array), length: array.length });
    for (let i = 0; i < array.length; i++) array[i] = ids.length > 0 ? ids.shift() : next++;
    return array;
  };
}

// One document. `fetch(url, init)` is called for request-channel sends; `dispatch: false`
// leaves the dispatch step out so a test can install it later with page.run(DISPATCH_SCRIPT);
// `messageChannel: false` makes a document whose engine offers no message channel.
export function makePage({ fetch, ids = [], dispatch = true, key = KEY, base = IPC_BASE, messageChannel = true } = {}) {
  const page = {
    warnings: [],
    errors: [],
    posted: [],
    fetches: [],
    draws: [],
    postHook: null, // optional function run for each posted text
  };
  const sandbox = {
    console: {
      warn: (...parts) => page.warnings.push(parts.join(" ")),
      error: (...parts) => page.errors.push(parts.join(" ")),
      log: () => {},
    },
    crypto: { getRandomValues: fakeRandom([...ids], page.draws) },
    fetch: (url, init) => {
      page.fetches.push({ url, init });
      return fetch ? fetch(url, init) : new Promise(() => {});
    },
    Headers,
    // Looked up when called, so node's mocked timers apply once a test enables them.
    setInterval: (...args) => setInterval(...args),
    clearInterval: (...args) => clearInterval(...args),
    __test_post: (text) => {
      page.posted.push(text);
      if (page.postHook) page.postHook(text);
    },
  };
  const context = vm.createContext(sandbox);
  page.run = (code) => vm.runInContext(code, context);
  page.global = sandbox;

  const scripts = pageScripts(key, base);
  page.run(messageChannel ? HOST_SCRIPT : HOST_SCRIPT_WITHOUT_CHANNEL);
  page.run(scripts.transport);
  if (dispatch) page.run(DISPATCH_SCRIPT);
  page.run(scripts.call);
  page.internals = page.run("window.__LINDRA_INTERNALS__");
  return page;
}

// Lets every pending promise job and I/O callback run.
export function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// A fetch answer as the native side writes it.
export function answer(body, { status = 200, type = "application/json", response = "ok" } = {}) {
  const headers = new Headers();
  if (type !== null) headers.set("Content-Type", type);
  if (response !== null) headers.set("Lindra-Response", response);
  return new Response(body, { status, headers });
}

// The outcome of a promise: { ok, value }, so tests can check rejections by value.
export function outcome(promise) {
  return promise.then(
    (value) => ({ ok: true, value }),
    (value) => ({ ok: false, value }));
}

// Replaces setInterval and clearInterval with node's mocked timers for one test. Node 20 takes
// an options object; node 18 (Debian's) takes the list of timer names.
export function useFakeIntervals(t) {
  try {
    t.mock.timers.enable({ apis: ["setInterval"] });
  } catch {
    t.mock.timers.enable(["setInterval"]);
  }
  return t.mock.timers;
}
