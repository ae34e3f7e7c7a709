#pragma once

#include <webkit2/webkit2.h>

#include <functional>

#include "shell/web_engine.hpp"

namespace lindra::shell::gtk {

// Takes over files dragged onto the web view from outside: the engine never sees them, so the
// page's own drop handling never receives external files. Each step of such a drag (entered,
// moved, dropped, left) goes to `report` instead. Drags that start inside the web view itself
// are left to the engine.
void install_file_drops(WebKitWebView* view, std::function<void(const FileDrop&)> report);

}  // namespace lindra::shell::gtk
