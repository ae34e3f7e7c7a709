// The transport: argument encoding, the request, the answer, and the fall-back to the message
// channel. fetch is faked here; native.test.mjs runs the same paths against the native side.
import assert from "node:assert/strict";
import { test } from "node:test";

import { IPC_BASE, KEY, answer, makePage, outcome, settle } from "./harness.mjs";

const bytesOf = (body) => Array.from(new Uint8Array(body.buffer ?? body, body.byteOffset ?? 0, body.byteLength));

// Sends one call and gives the fetch it made.
function sendOne(args, options, pageOptions = {}) {
  const page = makePage(pageOptions);
  const promise = outcome(page.internals.invoke("plugin:window|title", args, options));
  assert.equal(page.fetches.length, 1);
  return { page, promise, ...page.fetches[0] };
}

test("the request goes to the bridge base with the encoded command as its path", () => {
  for (const [base, command, url] of [
    [IPC_BASE, "plugin:window|scale_factor", "lindra-ipc://localhost/plugin%3Awindow%7Cscale_factor"],
    ["http://lindra-ipc.localhost/", "a/b c?d#é", "http://lindra-ipc.localhost/a%2Fb%20c%3Fd%23%C3%A9"],
    ["https://lindra-ipc.localhost/", "", "https://lindra-ipc.localhost/"],
  ]) {
    const page = makePage({ base });
    page.internals.invoke(command);
    assert.equal(page.fetches[0].url, url);
    assert.equal(page.fetches[0].init.method, "POST");
  }
});

test("binary arguments go unchanged as application/octet-stream", (t) => {
  const cases = {
    ArrayBuffer: "new Uint8Array([1, 2, 255]).buffer",
    Uint8Array: "new Uint8Array([1, 2, 255])",
    "typed-array view": "new Uint16Array([1, 65535])",
    DataView: "new DataView(new Uint8Array([9, 8]).buffer)",
  };
  for (const [name, source] of Object.entries(cases)) {
    const page = makePage();
    const args = page.run(source);
    page.internals.invoke("cmd", args);
    const { init } = page.fetches[0];
    assert.equal(init.body, args, name);
    assert.equal(init.headers.get("Content-Type"), "application/octet-stream", name);
  }
});

test("a plain array of byte values goes as those bytes; any other plain array is refused", async () => {
  const { init } = sendOne([0, 1, 127, 255]);
  assert.equal(init.headers.get("Content-Type"), "application/octet-stream");
  assert.deepEqual(bytesOf(init.body), [0, 1, 127, 255]);

  for (const bad of [[256], [-1], [1.5], ["1"], [null], [1, , 2]]) {
    const page = makePage({ ids: [1, 2] });
    const result = await outcome(page.internals.invoke("cmd", bad));
    assert.equal(result.ok, false, JSON.stringify(bad));
    assert.equal(result.value.name, "TypeError");
    assert.match(result.value.message, /element \d+ is not an integer from 0 to 255/);
    assert.equal(page.fetches.length, 0);
    page.internals.runCallback(1, null); // the entries are gone
    assert.equal(page.warnings.length, 1);
  }
});

test("other arguments go as JSON: maps become objects, bytes become numbers, the hook applies", () => {
  const page = makePage();
  const args = page.run(`({
    map: new Map([["a", 1], ["b", new Map([["c", true]])]]),
    bytes: new Uint8Array([1, 2]),
    buffer: new Uint8Array([3]).buffer,
    hooked: { secret: 1, __LINDRA_TO_IPC__() { return { sent: "instead", inner: new Map([["x", 2]]) }; } },
    list: [1, "two", null],
    text: "t",
  })`);
  page.internals.invoke("cmd", args);
  const { init } = page.fetches[0];
  assert.equal(init.headers.get("Content-Type"), "application/json");
  assert.deepEqual(JSON.parse(init.body), {
    map: { a: 1, b: { c: true } },
    bytes: [1, 2],
    buffer: [3],
    hooked: { sent: "instead", inner: { x: 2 } },
    list: [1, "two", null],
    text: "t",
  });

  for (const [source, body] of [
    ["new Map([['k', 'v']])", '{"k":"v"}'],
    ["({ __LINDRA_TO_IPC__: () => [1, 2] })", "[1,2]"],
    ["null", "null"],
    ["'text'", '"text"'],
    ["42", "42"],
  ]) {
    const p = makePage();
    p.internals.invoke("cmd", p.run(source));
    assert.equal(p.fetches[0].init.body, body, source);
  }
});

test("arguments that cannot be written as JSON fail the call at once", async () => {
  const page = makePage();
  const result = await outcome(page.internals.invoke("cmd", page.run("const o = {}; o.self = o; o")));
  assert.equal(result.ok, false);
  assert.equal(page.fetches.length, 0);
  assert.equal(page.posted.length, 0);
});

test("extra headers come first and the bridge's own fields are set over them", () => {
  const { init } = sendOne({}, {
    headers: {
      "content-type": "text/plain",
      "LINDRA-CALLBACK": "1",
      "Lindra-Error": "2",
      "lindra-invoke-key": "forged",
      "Lindra-Channel-Id": "7",
      "X-Other": "kept",
    },
  }, { ids: [1000, 2000] });
  assert.deepEqual([...init.headers], [
    ["content-type", "application/json"],
    ["lindra-callback", "1000"],
    ["lindra-channel-id", "7"],
    ["lindra-error", "2000"],
    ["lindra-invoke-key", KEY],
    ["x-other", "kept"],
  ]);
});

test("extra headers may also be given as a list of pairs or a Headers object", () => {
  for (const headers of [[["Lindra-Channel-Id", "7"]], new Headers({ "Lindra-Channel-Id": "7" })]) {
    const { init } = sendOne({}, { headers });
    assert.equal(init.headers.get("Lindra-Channel-Id"), "7");
  }
});

test("the answer settles the call by its status field, its body read by content type", async () => {
  const cases = [
    { body: '{"a":[1]}', type: "application/json", response: "ok", expect: { ok: true, value: { a: [1] } } },
    { body: '"refused"', type: "application/json", response: "error", expect: { ok: false, value: "refused" } },
    { body: "plain text", type: "text/plain", response: "error", expect: { ok: false, value: "plain text" } },
    // A 500 reading error carries no status field: a failure with the text.
    { body: "missing Origin header", type: "text/plain", response: null, status: 500,
      expect: { ok: false, value: "missing Origin header" } },
    { body: "[2]", type: "application/json,text/plain", response: "ok", expect: { ok: true, value: [2] } },
    // Only the exact "ok" is a success.
    { body: '"v"', type: "application/json", response: "OK", expect: { ok: false, value: "v" } },
  ];
  for (const c of cases) {
    const { promise } = sendOne({}, undefined, {
      fetch: async () => answer(c.body, { type: c.type, response: c.response, status: c.status ?? 200 }),
    });
    assert.deepEqual(await promise, c.expect, c.body);
  }
});

test("bodies of other types are read as bytes", async () => {
  for (const type of ["application/octet-stream", null, "application/json; charset=utf-8", "text/html"]) {
    const { promise } = sendOne({}, undefined, {
      fetch: async () => answer(new Uint8Array([0, 1, 255]), { type }),
    });
    const result = await promise;
    assert.equal(result.ok, true, String(type));
    assert.equal(Object.prototype.toString.call(result.value), "[object ArrayBuffer]");
    assert.deepEqual(Array.from(new Uint8Array(result.value)), [0, 1, 255]);
  }
});

// The message channel text a failed request leads to.
function fallbackText(page) {
  assert.equal(page.posted.length, 1);
  return page.posted[0];
}

for (const [name, fetch] of [
  ["a network error", () => Promise.reject(new TypeError("Failed to fetch"))],
  ["a fetch that throws", () => { throw new TypeError("blocked"); }],
  ["a body that does not match its type", async () => answer("not json", { type: "application/json" })],
]) {
  test(`after ${name} the call goes to the message channel, for good`, async () => {
    const page = makePage({ fetch, ids: [11, 22, 33, 44] });
    page.internals.invoke("plugin:window|title", { a: new Map([["b", 1]]) }, { headers: { "X-A": "1" }, other: true });
    await settle();
    assert.equal(page.warnings.length, 1);
    assert.match(page.warnings[0], /message channel/);

    const text = fallbackText(page);
    const message = JSON.parse(text);
    assert.deepEqual(Object.keys(message), ["cmd", "callback", "error", "options", "payload", "__LINDRA_INVOKE_KEY__"]);
    assert.deepEqual(message, {
      cmd: "plugin:window|title",
      callback: 11,
      error: 22,
      options: { headers: { "x-a": "1" }, other: true, customProtocolIpcBlocked: true },
      payload: { a: { b: 1 } },
      __LINDRA_INVOKE_KEY__: KEY,
    });

    // The next call skips the request channel.
    page.internals.invoke("second", new Uint8Array([7, 8]));
    assert.equal(page.fetches.length, 1);
    assert.equal(page.posted.length, 2);
    const second = JSON.parse(page.posted[1]);
    assert.equal(second.cmd, "second");
    assert.deepEqual(second.payload, [7, 8]);
    assert.deepEqual(second.options, { customProtocolIpcBlocked: true });
    assert.equal(page.warnings.length, 1);
  });
}

test("a call that cannot be sent on the message channel either fails instead of hanging", async () => {
  const page = makePage({ fetch: () => Promise.reject(new TypeError("blocked")), ids: [1, 2] });
  page.postHook = () => { throw new Error("host gone"); };
  const result = await outcome(page.internals.invoke("cmd"));
  assert.equal(result.ok, false);
  assert.match(String(result.value), /host gone/);
});

test("without a message channel a call whose request fails fails too, instead of hanging", async () => {
  const page = makePage({ fetch: () => Promise.reject(new TypeError("blocked")), ids: [1, 2], messageChannel: false });
  const result = await outcome(page.internals.invoke("cmd"));
  assert.equal(result.ok, false);
  assert.equal(page.posted.length, 0);
  // A call that the request channel answers does not need the message channel at all.
  const answered = makePage({ fetch: async () => answer('"fine"'), ids: [3, 4], messageChannel: false });
  assert.deepEqual(await outcome(answered.internals.invoke("cmd")), { ok: true, value: "fine" });
});

test("the switch holds for this document only", async () => {
  const blocked = makePage({ fetch: () => Promise.reject(new TypeError("blocked")) });
  blocked.internals.invoke("a");
  await settle();
  const other = makePage();
  other.internals.invoke("b");
  assert.equal(other.fetches.length, 1);
  assert.equal(other.posted.length, 0);
});
