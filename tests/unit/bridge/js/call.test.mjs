// The call side: callback registry, call operation, waiting for the dispatch step,
// run-callback and the file-address converter.
import assert from "node:assert/strict";
import { test } from "node:test";

import { DISPATCH_SCRIPT, makePage, outcome, settle, useFakeIntervals } from "./harness.mjs";

// A page whose dispatch step records the calls instead of sending them.
function recordingPage(options = {}) {
  const page = makePage({ ...options, dispatch: false });
  page.sent = [];
  page.global.__test_ipc = (message) => page.sent.push(message);
  page.installDispatch = () =>
    page.run(`Object.defineProperty(window.__LINDRA_INTERNALS__, "ipc", { value: (m) => __test_ipc(m) });`);
  if (options.withDispatch !== false) page.installDispatch();
  return page;
}

test("identifiers are unsigned 32-bit numbers drawn with crypto.getRandomValues", () => {
  const page = recordingPage({ ids: [0xffffffff, 0] });
  page.internals.invoke("plugin:window|title");
  assert.equal(page.sent.length, 1);
  assert.equal(page.sent[0].callback, 0xffffffff);
  assert.equal(page.sent[0].error, 0);
  assert.deepEqual(page.draws, [
    { tag: "[object Uint32Array]", length: 1 },
    { tag: "[object Uint32Array]", length: 1 },
  ]);
});

test("the call hands on command, identifiers, arguments and options", () => {
  const page = recordingPage({ ids: [5, 6, 7, 8] });
  const options = { headers: { "X-A": "b" } };
  page.internals.invoke("greet", { name: "x" }, options);
  page.internals.invoke("greet");
  assert.equal(page.sent[0].cmd, "greet");
  assert.deepEqual({ ...page.sent[0].payload }, { name: "x" });
  assert.equal(page.sent[0].options, options);
  assert.equal(JSON.stringify(page.sent[1].payload), "{}"); // arguments default to {}
  assert.equal(page.sent[1].options, undefined);
  assert.deepEqual([page.sent[1].callback, page.sent[1].error], [7, 8]);
});

test("an identifier already in use is drawn again", () => {
  const page = recordingPage({ ids: [5, 5, 6] });
  page.internals.invoke("greet");
  assert.deepEqual([page.sent[0].callback, page.sent[0].error], [5, 6]);
});

test("a random source that only gives used identifiers fails the call instead of spinning", async () => {
  const page = recordingPage({ ids: new Array(200).fill(9) });
  const result = await outcome(page.internals.invoke("greet"));
  assert.equal(result.ok, false);
  assert.match(String(result.value), /no free callback identifier/);
  assert.equal(page.sent.length, 0);
  // The success entry made before the failure is gone too.
  page.internals.runCallback(9, null);
  assert.equal(page.warnings.length, 1);
});

for (const { name, entry, other, ok } of [
  { name: "success", entry: "callback", other: "error", ok: true },
  { name: "failure", entry: "error", other: "callback", ok: false },
]) {
  test(`the ${name} entry settles the promise with the value and both entries are removed`, async () => {
    const page = recordingPage({ ids: [41, 42] });
    const promise = outcome(page.internals.invoke("greet"));
    const message = page.sent[0];
    const value = { answer: [1, "two"] };
    page.internals.runCallback(message[entry], value);
    assert.deepEqual(await promise, { ok, value });
    assert.deepEqual(page.warnings, []);

    page.internals.runCallback(message[entry], "again");
    page.internals.runCallback(message[other], "late");
    assert.equal(page.warnings.length, 2);
    assert.match(page.warnings[0], new RegExp(`\\b${message[entry]}\\b`));
    assert.match(page.warnings[1], new RegExp(`\\b${message[other]}\\b`));
  });
}

test("run-callback for an unknown identifier warns with the identifier and does nothing else", () => {
  const page = recordingPage();
  let runs = 0;
  const id = page.internals.transformCallback(() => runs++);
  page.internals.runCallback(123456789, "value");
  assert.equal(page.warnings.length, 1);
  assert.match(page.warnings[0], /123456789/);
  assert.equal(runs, 0);
  page.internals.runCallback(id, "value");
  assert.equal(runs, 1);
});

test("a one-shot entry removes itself before it runs; a lasting one stays", () => {
  const page = recordingPage();
  const seen = [];
  const once = page.internals.transformCallback((value) => {
    seen.push(value);
    page.internals.runCallback(once, "inside"); // already gone: warns
  }, true);
  const lasting = page.internals.transformCallback((value) => seen.push(value));
  page.internals.runCallback(once, "a");
  page.internals.runCallback(lasting, "b");
  page.internals.runCallback(lasting, "c");
  assert.deepEqual(seen, ["a", "b", "c"]);
  assert.equal(page.warnings.length, 1);
  assert.match(page.warnings[0], new RegExp(`\\b${once}\\b`));

  page.internals.unregisterCallback(lasting);
  page.internals.runCallback(lasting, "d");
  assert.deepEqual(seen, ["a", "b", "c"]);
  assert.equal(page.warnings.length, 2);
});

test("calls made before the dispatch step exists go out within 50 ms of it, in order", (t) => {
  const timers = useFakeIntervals(t);
  const page = recordingPage({ withDispatch: false });
  page.internals.invoke("first");
  page.internals.invoke("second");
  timers.tick(50);
  timers.tick(50);
  assert.equal(page.sent.length, 0);

  timers.tick(20);
  page.installDispatch();
  // Made after the step appeared but while others wait: it queues behind them.
  page.internals.invoke("third");
  assert.equal(page.sent.length, 0);
  timers.tick(29);
  assert.equal(page.sent.length, 0);
  timers.tick(1);
  assert.deepEqual(page.sent.map((m) => m.cmd), ["first", "second", "third"]);

  // The wait is over: new calls go out at once, and the queued ones are not sent twice.
  page.internals.invoke("fourth");
  assert.deepEqual(page.sent.map((m) => m.cmd), ["first", "second", "third", "fourth"]);
  timers.tick(500);
  assert.equal(page.sent.length, 4);
});

test("the real dispatch step and transport send queued calls in order", (t) => {
  const timers = useFakeIntervals(t);
  const page = makePage({ dispatch: false });
  page.internals.invoke("a");
  page.internals.invoke("b");
  page.run(DISPATCH_SCRIPT);
  timers.tick(50);
  assert.deepEqual(page.fetches.map((f) => f.url), ["lindra-ipc://localhost/a", "lindra-ipc://localhost/b"]);
});

test("a queued call that cannot be handed on fails alone; the others still go out", async (t) => {
  const timers = useFakeIntervals(t);
  const page = recordingPage({ withDispatch: false, ids: [1, 2, 3, 4, 5, 6] });
  const first = outcome(page.internals.invoke("first"));
  const bad = outcome(page.internals.invoke("bad"));
  const last = outcome(page.internals.invoke("last"));
  page.run(`Object.defineProperty(window.__LINDRA_INTERNALS__, "ipc", { value: (m) => {
    if (m.cmd === "bad") throw new TypeError("cannot encode");
    __test_ipc(m);
  } });`);
  timers.tick(50);
  assert.deepEqual(page.sent.map((m) => m.cmd), ["first", "last"]);
  const result = await bad;
  assert.equal(result.ok, false);
  assert.match(String(result.value), /cannot encode/);
  // Its entries are gone; the others' are still there.
  page.internals.runCallback(3, "late");
  page.internals.runCallback(4, "late");
  assert.equal(page.warnings.length, 2);
  page.internals.runCallback(1, "one");
  page.internals.runCallback(6, "six");
  assert.deepEqual(await first, { ok: true, value: "one" });
  assert.deepEqual(await last, { ok: false, value: "six" });
});

test("a call that throws while being handed on rejects at once and leaves no entries", async () => {
  const page = recordingPage({ withDispatch: false, ids: [1, 2] });
  page.run(`Object.defineProperty(window.__LINDRA_INTERNALS__, "ipc", { value: () => { throw new Error("boom"); } });`);
  const result = await outcome(page.internals.invoke("x"));
  assert.equal(result.ok, false);
  assert.match(String(result.value), /boom/);
  page.internals.runCallback(1, null);
  page.internals.runCallback(2, null);
  assert.equal(page.warnings.length, 2);
  await settle();
});

test("the file-address converter", () => {
  const page = recordingPage();
  const cases = [
    [["/home/u/a b.png"], "http://asset.localhost/%2Fhome%2Fu%2Fa%20b.png"],
    [["C:\\Users\\u\\ä#?.txt"], "http://asset.localhost/C%3A%5CUsers%5Cu%5C%C3%A4%23%3F.txt"],
    [["x", "media"], "http://media.localhost/x"],
    [[""], "http://asset.localhost/"],
  ];
  for (const [args, expected] of cases) {
    assert.equal(page.internals.convertFileSrc(...args), expected);
  }
});

test("the page cannot replace or redefine the bridge's operations", () => {
  const page = recordingPage();
  for (const name of ["invoke", "transformCallback", "unregisterCallback", "runCallback", "convertFileSrc", "transport"]) {
    const before = page.internals[name];
    assert.equal(typeof before, "function", name);
    page.run(`window.__LINDRA_INTERNALS__.${name} = () => "replaced";`); // sloppy mode: ignored
    // The errors come from the page's own realm, so they are matched by name.
    const typeError = (e) => e.name === "TypeError";
    assert.throws(() => page.run(`"use strict"; window.__LINDRA_INTERNALS__.${name} = () => 1;`), typeError);
    assert.throws(
      () => page.run(`Object.defineProperty(window.__LINDRA_INTERNALS__, "${name}", { value: 1 });`),
      typeError);
    assert.throws(() => page.run(`"use strict"; delete window.__LINDRA_INTERNALS__.${name};`), typeError);
    assert.equal(page.internals[name], before, name);
  }
});
