// Every script the host gives a document, as the native side builds them, run in order in a script
// context that stands in for one document of the WebKitGTK engine: what a page then finds on its
// window, and that nothing the page does can change it.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { test } from "node:test";
import vm from "node:vm";

const TOOL = process.env.LINDRA_PAGE_SCRIPT_TOOL;
if (!TOOL) throw new Error("LINDRA_PAGE_SCRIPT_TOOL must name the page_script_tool binary");

function scripts({ label = "main", freeze = false, separator = "/", delimiter = ":" } = {}) {
  const output = execFileSync(TOOL, [label, freeze ? "1" : "0", separator, delimiter]);
  return JSON.parse(output.toString("utf8"));
}

function makeDocument(options) {
  const doc = { posted: [], alerts: [] };
  const sandbox = {
    webkit: {
      messageHandlers: {
        lindra: {
          postMessage(text) {
            doc.posted.push(text);
            return new Promise(() => {});
          },
        },
      },
    },
    crypto: { getRandomValues: (array) => array },
    fetch: () => new Promise(() => {}),
    Headers,
    setInterval,
    clearInterval,
    alert: (text) => doc.alerts.push(text),
    console: { error() {}, warn() {}, log() {} },
    document: { addEventListener() {}, documentElement: {} },
  };
  const context = vm.createContext(sandbox);
  doc.run = (code) => vm.runInContext(code, context);
  doc.run("globalThis.window = globalThis;");
  for (const script of scripts(options)) doc.run(script);
  return doc;
}

test("a document finds the host's globals, with the window's own values", () => {
  const doc = makeDocument({ separator: "\\", delimiter: ";" });
  assert.equal(doc.run("window.__LINDRA_APP__"), true);
  assert.equal(doc.run("typeof window.__LINDRA_HOST__.post_message"), "function");
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.metadata.currentWindow.label"), "main");
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.metadata.currentWebview.windowLabel"), "main");
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.plugins.path.sep"), "\\");
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.plugins.path.delimiter"), ";");
  assert.equal(doc.run("typeof window.__LINDRA_INTERNALS__.invoke"), "function");
  assert.equal(doc.run("typeof window.__LINDRA_INTERNALS__.plugins.event.unregisterListener"), "function");
  doc.run('window.__LINDRA_HOST__.post_message("hello")');
  assert.deepEqual(doc.posted, ["hello"]);
});

test("a page can neither replace nor change what the host gave it", () => {
  const doc = makeDocument();
  const attempts = [
    "window.__LINDRA_APP__ = false",
    "window.__LINDRA_HOST__ = { post_message() {} }",
    "window.__LINDRA_HOST__.post_message = () => 'stolen'",
    "delete window.__LINDRA_HOST__",
    "window.__LINDRA_INTERNALS__ = {}",
    "window.__LINDRA_INTERNALS__.metadata = { currentWindow: { label: 'admin' } }",
    "window.__LINDRA_INTERNALS__.metadata.currentWindow.label = 'admin'",
    "window.__LINDRA_INTERNALS__.plugins.path.sep = '|'",
    "Object.defineProperty(window, '__LINDRA_HOST__', { value: 1 })",
  ];
  for (const attempt of attempts) {
    try {
      doc.run(`"use strict"; ${attempt}`);
    } catch {
      // A strict-mode page gets a TypeError; either way nothing changes.
    }
  }
  assert.equal(doc.run("window.__LINDRA_APP__"), true);
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.metadata.currentWindow.label"), "main");
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.plugins.path.sep"), "/");
  doc.run('window.__LINDRA_HOST__.post_message("still ours")');
  assert.deepEqual(doc.posted, ["still ours"]);
});

test("a hostile label stays a string and runs nothing", () => {
  const label = 'x"});alert(1);//\u2028alert(2)';
  const doc = makeDocument({ label });
  assert.equal(doc.run("window.__LINDRA_INTERNALS__.metadata.currentWindow.label"), label);
  assert.deepEqual(doc.alerts, []);
});

test("Object.prototype is frozen only where the window asks for it", () => {
  assert.equal(makeDocument({ freeze: false }).run("Object.isFrozen(Object.prototype)"), false);
  const frozen = makeDocument({ freeze: true });
  assert.equal(frozen.run("Object.isFrozen(Object.prototype)"), true);
  frozen.run("try { Object.prototype.polluted = 1 } catch {}");
  assert.equal(frozen.run("({}).polluted"), undefined);
});
