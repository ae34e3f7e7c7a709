#pragma once

#include <optional>

#include "browser/engine_requests.hpp"

namespace lindra::browser {

// What a load the engine ended means to the person at the window: none for a load that something
// else took the place of (a click on another link, a stop, a response handed on as a download or
// to a viewer), which is no failure; otherwise the kind of failure the error page tells, with
// the engine's message, or the certificate's problems in plain words.
std::optional<LoadFailureReport> classify_load_error(const EngineLoadError& error);

}  // namespace lindra::browser
