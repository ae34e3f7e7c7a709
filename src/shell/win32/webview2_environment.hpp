#pragma once

#include <memory>

#include "base/error.hpp"
#include "shell/web_engine.hpp"
#include "shell/win32/webview2_backend.hpp"

namespace lindra::shell::win32 {

// Starts an engine environment for one profile folder through the loader's entry point and
// waits for it (the thread's messages are handled meanwhile). Its views ask it for the engine
// anew when their browser process ends (a new environment, made the same way), and `ask` is
// how they ask the person when that happens again too soon.
Result<std::shared_ptr<EngineEnvironment>> create_webview2_environment(const CreateEnvironmentFunction& create,
                                                                       const EngineEnvironmentOptions& options,
                                                                       AskRestart ask);

}  // namespace lindra::shell::win32
