#pragma once

#include <memory>
#include <optional>
#include <string>

#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// The name of the engine's published loader library, looked for beside the executable and on the
// system's search path.
inline constexpr wchar_t kWebView2LoaderDll[] = L"WebView2Loader.dll";

// Asks the engine's loader for the installed runtime's version
// (GetAvailableCoreWebView2BrowserVersionString, no browser folder). None when the loader
// library is missing, lacks the entry point, or finds no runtime.
std::optional<std::string> query_installed_runtime_version();

// The WebView2 engine: environments per profile folder and views inside the child window they
// are given (make_windowed_backend puts it into windows). Until the COM adapter is built against
// Microsoft's WebView2 SDK, every environment creation fails with an error that says so; the
// runtime version query is real.
std::unique_ptr<EngineBackend> make_webview2_backend();

}  // namespace lindra::shell::win32
