#pragma once

#include <memory>

#include "shell/web_engine.hpp"

namespace lindra::shell::gtk {

// The WebKitGTK engine: one WebKitWebContext per environment (profile folder), one
// WebKitWebView per view, put into the GtkWindow it is created for.
std::unique_ptr<EngineBackend> make_webkit_backend();

}  // namespace lindra::shell::gtk
