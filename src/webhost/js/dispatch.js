// The dispatch step: with the "brownfield" pattern every call goes straight to the transport.
// The call operation waits for this function to exist before it sends anything.
Object.defineProperty(window.__LINDRA_INTERNALS__, "ipc", {
  value: (message) => window.__LINDRA_INTERNALS__.transport(message),
  writable: false,
  configurable: false,
});
