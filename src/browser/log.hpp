#pragma once

#include "base/log_sink.hpp"

namespace lindra::browser {

// The browser features log through the program's one sink type; the default for each feature is
// stderr_log("<topic>").
using lindra::LogSink;
using lindra::stderr_log;

}  // namespace lindra::browser
