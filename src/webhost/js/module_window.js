// The window module's drag regions: a left press on an element marked with
// data-lindra-drag-region (any value but "false") asks the native side to move the window, a
// double press to toggle maximising it.
document.addEventListener(
  "mousedown",
  (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element)) return;
    const region = target.getAttribute("data-lindra-drag-region");
    if (region === null || region === "false") return;
    if (event.detail !== 1 && event.detail !== 2) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const command = event.detail === 2 ? "plugin:window|internal_toggle_maximize" : "plugin:window|start_dragging";
    window.__LINDRA_INTERNALS__.invoke(command).catch(() => {});
  },
  true,
);
