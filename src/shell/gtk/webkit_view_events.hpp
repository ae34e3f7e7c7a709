#pragma once

#include <webkit2/webkit2.h>

#include "shell/web_engine.hpp"

namespace lindra::shell::gtk {

// The host's events for `web_view`, for the signal handlers of the browser's parts; empty ones
// for a view that is not ours or has gone.
const EngineEvents& engine_events_of(WebKitWebView* web_view);

}  // namespace lindra::shell::gtk
