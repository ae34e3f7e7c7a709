// How calls reach the bridge: "brownfield" means directly, with no isolation frame between.
Object.defineProperty(window.__LINDRA_INTERNALS__, "__LINDRA_PATTERN__", {
  value: Object.freeze({ pattern: "brownfield" }),
  writable: false,
  configurable: false,
});
