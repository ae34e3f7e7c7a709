// Both sides together: the page scripts as the native side fills them, talking to a real
// Bridge through bridge_script_tool, on the request channel and on the message channel.
import assert from "node:assert/strict";
import { test } from "node:test";
import vm from "node:vm";

import { KEY, makePage, outcome, pageScripts, runTool, settle } from "./harness.mjs";

const PAGE_URL = "https://lms.example/course/1";
const SCALE_FACTOR_REFUSAL = "Command plugin:window|scale_factor not allowed by ACL";

// A fetch that hands the request to the native request-channel handler.
function nativeFetch(processKey = KEY) {
  return async (url, init) => {
    const headers = [...init.headers];
    headers.push(["Origin", "https://lms.example"]);
    let body = [];
    if (typeof init.body === "string") body = [...Buffer.from(init.body, "utf8")];
    else if (init.body != null) body = Array.from(new Uint8Array(init.body.buffer ?? init.body, init.body.byteOffset ?? 0, init.body.byteLength));
    const result = runTool(["request", processKey], JSON.stringify({ method: init.method, url, headers, body }));
    // A request with the wrong key is never answered.
    if (result.responses.length === 0) return new Promise(() => {});
    const [response] = result.responses;
    return new Response(new Uint8Array(response.body), {
      status: response.status,
      headers: response.headers,
    });
  };
}

// Runs the native message-channel handler for each posted text and the scripts it gives in the page.
function connectMessageChannel(page, processKey = KEY) {
  page.nativeLog = [];
  page.postHook = (text) => {
    const result = runTool(["message", processKey, PAGE_URL], text);
    page.nativeLog.push(...result.log);
    for (const script of result.scripts) page.run(script);
  };
}

test("request channel: a refused call rejects with the refusal text", async () => {
  const page = makePage({ fetch: nativeFetch() });
  const result = await outcome(page.internals.invoke("plugin:window|scale_factor"));
  assert.deepEqual(result, { ok: false, value: SCALE_FACTOR_REFUSAL });
  assert.deepEqual(page.warnings, []);
  assert.equal(page.posted.length, 0);
});

test("request channel: the channel-data fetch fails with its two messages", async () => {
  const page = makePage({ fetch: nativeFetch() });
  const cases = [
    [undefined, "missing channel id header"],
    [{ headers: { "Lindra-Channel-Id": "7" } }, "data not found"],
    [{ headers: { "Lindra-Channel-Id": "-7" } }, "missing channel id header"],
  ];
  for (const [options, message] of cases) {
    const result = await outcome(page.internals.invoke("plugin:__lindra-channel|fetch", {}, options));
    assert.deepEqual(result, { ok: false, value: message });
  }
});

test("request channel: binary and JSON arguments read on the native side", async () => {
  const page = makePage({ fetch: nativeFetch() });
  for (const args of [new Uint8Array([1, 2, 3]), [0, 255], new Map([["a", 1]]), "text"]) {
    const result = await outcome(page.internals.invoke("greet", args));
    assert.deepEqual(result, { ok: false, value: "Command greet not found" });
  }
});

test("request channel: a wrong key gets no answer", async () => {
  const page = makePage({ fetch: nativeFetch("another key.........") });
  let settled = false;
  page.internals.invoke("greet").then(() => (settled = true), () => (settled = true));
  await settle();
  await settle();
  assert.equal(settled, false);
  assert.equal(page.posted.length, 0);
});

test("message channel: a refused call rejects with the refusal text", async () => {
  const page = makePage({ fetch: () => Promise.reject(new TypeError("blocked")) });
  connectMessageChannel(page);
  const result = await outcome(page.internals.invoke("plugin:window|scale_factor"));
  assert.deepEqual(result, { ok: false, value: SCALE_FACTOR_REFUSAL });
  assert.deepEqual(page.errors, []);

  const fetched = await outcome(page.internals.invoke("plugin:__lindra-channel|fetch", {}, {
    headers: new Headers({ "Lindra-Channel-Id": "+7" }),
  }));
  assert.deepEqual(fetched, { ok: false, value: "data not found" });
  assert.equal(page.fetches.length, 1); // the second call went straight to the message channel
});

test("message channel: a malformed message is reported on the console only", () => {
  const page = makePage();
  const result = runTool(["message", KEY, PAGE_URL], '{"cmd":"x"');
  assert.equal(result.scripts.length, 1);
  page.run(result.scripts[0]);
  assert.equal(page.errors.length, 1);
  assert.match(page.errors[0], /^\[json\.exception\.parse_error\.101\]/);
});

test("message channel: a wrong key gets no answer and is logged with the key received", async () => {
  const page = makePage({ fetch: () => Promise.reject(new TypeError("blocked")) });
  connectMessageChannel(page, "the process key.....");
  let settled = false;
  page.internals.invoke("greet").then(() => (settled = true), () => (settled = true));
  await settle();
  await settle();
  assert.equal(settled, false);
  assert.deepEqual(page.nativeLog, [
    `lindra bridge: a request carried a wrong bridge key: "${KEY}"`,
  ]);
});

test("answer scripts give the page the very values, in short and long form", () => {
  const awkward = "quote \" apostrophe ' backslash \\ newline \n tab \t nul \u0000 " +
    "separators \u2028 \u2029 astral \u{1F600} </script>";
  const big = { text: awkward.repeat(200), list: Array.from({ length: 500 }, (_, i) => ({ i, s: awkward })) };
  const values = [
    null, true, 0, -1.5, "short", awkward, { a: [1, awkward] },
    big, [big], awkward.repeat(400), Array.from({ length: 4000 }, (_, i) => i),
  ];
  const scripts = runTool(["answer-scripts"], JSON.stringify(values));
  assert.equal(scripts.length, values.length);
  // The long forms are in use, so both paths are covered.
  assert.ok(scripts[7].includes("JSON.parse('"));
  assert.ok(scripts[8].includes("JSON.parse('"));
  assert.ok(!scripts[9].includes("JSON.parse('")); // a string: always the plain form

  const page = makePage({ ids: values.map((_, i) => i + 1) });
  const received = new Map();
  for (let id = 1; id <= values.length; id++) {
    assert.equal(page.internals.transformCallback((v) => received.set(id, v), true), id);
  }
  for (const script of scripts) {
    assert.ok(!script.includes("\n") && !script.includes("\u2028") && !script.includes("\u2029"));
    page.run(script);
  }
  for (let id = 1; id <= values.length; id++) {
    assert.deepEqual(JSON.parse(JSON.stringify(received.get(id))), values[id - 1], `value ${id}`);
  }
  assert.deepEqual(page.warnings, []);
});

test("page scripts filled with awkward keys and bases still compile and carry them exactly", async () => {
  for (const key of ['a"b', "a'b", "a\\b", "</script>", "${x}`", "x\u2028y", "x\ny"]) {
    for (const base of ["lindra-ipc://localhost/", "http://x.localhost/'\"\n"]) {
      const { transport } = pageScripts(key, base);
      assert.ok(!transport.includes("@@"));
      assert.doesNotThrow(() => new vm.Script(transport), key);
      const literals = {
        BRIDGE_KEY: /^  const BRIDGE_KEY = (.*);$/m.exec(transport),
        IPC_BASE: /^  const IPC_BASE = (.*); \/\/ e\.g\./m.exec(transport),
      };
      assert.equal(vm.runInNewContext(literals.BRIDGE_KEY[1]), key);
      assert.equal(vm.runInNewContext(literals.IPC_BASE[1]), base);
    }
  }
  // A key that can stand in a header field also reaches the native side unchanged.
  for (const key of ['a"b', "a'b", "a\\b", "</script>", "${x}`"]) {
    const page = makePage({ key, fetch: () => Promise.reject(new TypeError("blocked")) });
    page.internals.invoke("cmd");
    await settle();
    assert.equal(JSON.parse(page.posted[0]).__LINDRA_INVOKE_KEY__, key);
  }
});
