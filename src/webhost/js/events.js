// Page listeners of native events, by event name, and the function that runs them. Listeners
// are registered through the event module's "listen" command, so that only events the native
// side agreed to deliver can arrive.
(() => {
  const listeners = new Map();
  const events = Object.freeze({
    // Called once the native side has accepted a listener.
    register(event, eventId, handlerId) {
      if (!listeners.has(event)) listeners.set(event, []);
      listeners.get(event).push({ eventId, handlerId });
    },
    unregister(event, eventId) {
      const list = listeners.get(event);
      if (!list) return;
      const index = list.findIndex((entry) => entry.eventId === eventId);
      if (index >= 0) list.splice(index, 1);
      if (list.length === 0) listeners.delete(event);
    },
    // Runs every listener registered for the event, in registration order.
    dispatch(event, payload) {
      for (const { eventId, handlerId } of [...(listeners.get(event) || [])]) {
        window.__LINDRA_INTERNALS__.runCallback(handlerId, { event, id: eventId, payload });
      }
    },
  });
  Object.defineProperty(window.__LINDRA_INTERNALS__, "events", {
    value: events,
    writable: false,
    configurable: false,
  });
})();
