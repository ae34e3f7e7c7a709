#pragma once

#include <webkit2/webkit2.h>

#include "webhost/window_events.hpp"

namespace lindra::shell::gtk {

// Takes over files dragged onto the web view from outside: the engine never sees them, so the
// page's own drop handling never receives external files. The host raises the window events
// (entered, moved, dropped, left) instead and delivers them to the page's registered listeners.
// Drags that start inside the web view itself are left to the engine.
void install_file_drops(WebKitWebView* view, const webhost::EventListeners& listeners);

}  // namespace lindra::shell::gtk
