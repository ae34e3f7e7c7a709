// The event module: removing a page listener, here and on the native side.
window.__LINDRA_INTERNALS__.plugins.event = Object.freeze({
  unregisterListener(event, eventId) {
    window.__LINDRA_INTERNALS__.events.unregister(event, eventId);
  },
});
