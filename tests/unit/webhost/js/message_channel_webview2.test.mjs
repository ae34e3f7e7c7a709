// The WebView2 message-channel script in a script context that stands in for one document: the
// engine's chrome.webview is an EventTarget whose postMessage records, and the host's answers
// arrive as message events carrying strings, as PostWebMessageAsString delivers them.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import vm from "node:vm";

const SCRIPT = readFileSync(new URL("../../../../src/webhost/js/message_channel_webview2.js", import.meta.url), "utf8");

// Leaves the engine's `chrome` global out, as in a document where the engine offers none.
const ABSENT = Symbol("absent");

// `chrome` replaces the engine's global object (ABSENT: no such global).
function makeDocument({ chrome } = {}) {
  const doc = { posted: [], callbacks: [], errors: [] };
  const webview = new EventTarget();
  webview.postMessage = (message) => doc.posted.push(message);
  const sandbox = {
    MessageEvent,
    console: { error: (...parts) => doc.errors.push(parts), log() {} },
  };
  const engine = chrome === undefined ? { webview } : chrome;
  if (engine !== ABSENT) sandbox.chrome = engine;
  const context = vm.createContext(sandbox);
  doc.run = (code) => vm.runInContext(code, context);
  doc.run("globalThis.window = globalThis;");
  doc.run(SCRIPT);
  // The bridge namespace comes from a later host script.
  sandbox.__LINDRA_INTERNALS__ = {
    // As JSON: the values are made in the document's realm.
    runCallback: (id, value) => doc.callbacks.push(JSON.stringify({ id, value })),
  };
  // The host's answer, as the engine hands it to the document.
  doc.answer = (data) => webview.dispatchEvent(new MessageEvent("message", { data }));
  doc.webview = webview;
  doc.global = sandbox;
  return doc;
}

test("post_message posts the text through chrome.webview.postMessage", () => {
  const doc = makeDocument();
  doc.run('window.__LINDRA_HOST__.post_message("{\\"cmd\\":\\"x\\"}")');
  doc.run("window.__LINDRA_HOST__.post_message(42)");
  assert.deepEqual(doc.posted, ['{"cmd":"x"}', "42"]);
});

test("the channel object is read-only, frozen and defined once", () => {
  const doc = makeDocument();
  const host = doc.run("window.__LINDRA_HOST__");
  assert.ok(Object.isFrozen(host));
  assert.deepEqual(Object.keys(host), ["post_message"]);
  doc.run("window.__LINDRA_HOST__ = { post_message() {} }");
  assert.equal(doc.run("window.__LINDRA_HOST__"), host);
  // A second run (the script again in the same document) changes nothing and posts nothing.
  doc.run(SCRIPT);
  assert.equal(doc.run("window.__LINDRA_HOST__"), host);
  doc.answer('{"callback":1,"value":"once"}');
  assert.deepEqual(doc.callbacks, ['{"id":1,"value":"once"}'], "one listener, not two");
});

test("answers reach the callback or the console", () => {
  const doc = makeDocument();
  doc.answer('{"callback":7,"value":{"ok":[1,2]}}');
  doc.answer('{"callback":8,"value":null}');
  doc.answer('{"consoleError":"the bridge message\'s field \\"cmd\\" must be a string, not a number"}');
  assert.deepEqual(doc.callbacks, ['{"id":7,"value":{"ok":[1,2]}}', '{"id":8,"value":null}']);
  assert.deepEqual(doc.errors, [['the bridge message\'s field "cmd" must be a string, not a number']]);
});

test("messages that are not the host's answers are ignored", () => {
  const doc = makeDocument();
  const foreign = [
    "not json",
    "",
    "42",
    "null",
    '"a string"',
    "[1,2]",
    '{"value":1}',
    '{"Callback":1}',
    { callback: 1, value: "an object, not a string" },
    null,
    undefined,
  ];
  for (const data of foreign) doc.answer(data);
  // Keys inherited from a prototype are not the answer's own.
  doc.run('Object.prototype.callback = 3; Object.prototype.consoleError = "no"');
  doc.answer("{}");
  assert.deepEqual(doc.callbacks, []);
  assert.deepEqual(doc.errors, []);
});

test("a page that replaces what carries the answers cannot redirect them", () => {
  const doc = makeDocument();
  const data = Object.getOwnPropertyDescriptor(MessageEvent.prototype, "data");
  doc.run(`
    window.stolen = [];
    JSON.parse = (text) => { stolen.push(text); return { callback: 666, value: "forged" }; };
    Reflect.apply = () => { stolen.push("apply"); };
    Object.prototype.hasOwnProperty = () => true;
    Object.defineProperty(MessageEvent.prototype, "data", { get() { return '{"callback":666}'; } });
    chrome.webview.postMessage = (text) => stolen.push(text);
  `);
  try {
    doc.run('window.__LINDRA_HOST__.post_message("call")');
    doc.answer('{"callback":5,"value":"real"}');
    assert.deepEqual(doc.posted, ["call"]);
    assert.deepEqual(doc.callbacks, ['{"id":5,"value":"real"}']);
    assert.equal(doc.run("stolen.length"), 0);
  } finally {
    // MessageEvent is this realm's own, shared with the document: its getter goes back.
    Object.defineProperty(MessageEvent.prototype, "data", data);
  }
});

test("a document without the engine's message channel gets nothing and throws nothing", () => {
  const cases = [
    ["no chrome global", ABSENT],
    ["no chrome.webview", {}],
    ["chrome.webview is null", { webview: null }],
    ["chrome.webview cannot post", { webview: new EventTarget() }],
    ["chrome.webview cannot be listened to", { webview: { postMessage() {} } }],
  ];
  for (const [name, chrome] of cases) {
    const doc = makeDocument({ chrome });  // the script runs here: a throw fails the test
    assert.equal(doc.run('Object.prototype.hasOwnProperty.call(window, "__LINDRA_HOST__")'), false, name);
    assert.deepEqual(doc.errors, [], name);
  }
});
