// Lets pages tell that they run inside the application, and creates the bridge namespace that
// the following scripts fill.
(() => {
  if (!Object.prototype.hasOwnProperty.call(window, "__LINDRA_APP__")) {
    Object.defineProperty(window, "__LINDRA_APP__", { value: true, writable: false, configurable: false });
  }
  if (!Object.prototype.hasOwnProperty.call(window, "__LINDRA_INTERNALS__")) {
    Object.defineProperty(window, "__LINDRA_INTERNALS__", {
      value: { plugins: {} },
      writable: false,
      configurable: false,
    });
  }
})();
