#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/win32/webview2_sdk.hpp"
#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// The name of the engine's published loader library, looked for beside the executable and on the
// system's search path.
inline constexpr wchar_t kWebView2LoaderDll[] = L"WebView2Loader.dll";

// CreateCoreWebView2EnvironmentWithOptions, as the loader exports it.
using CreateEnvironmentFunction =
    std::function<HRESULT(PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* completed)>;

// What the adapter takes from the engine's loader: the installed runtime's version and the entry
// point that starts an environment. Tests hand in their own.
struct Webview2Entry {
  std::optional<std::string> runtime_version;  // none: no loader, or no runtime found
  CreateEnvironmentFunction create_environment;  // empty: the loader lacks it
};

// Loads WebView2Loader.dll (it stays loaded for the life of the process) and asks it for the
// installed runtime's version (GetAvailableCoreWebView2BrowserVersionString, no browser folder).
// Without the library, the entry point or a runtime the version is none.
Webview2Entry load_webview2_entry();

// Asks the person, in a dialog owned by `owner`, whether to start the engine over (true) or to
// close the window (false), after the engine's browser process ended again soon after the
// program started it over.
using AskRestart = std::function<bool(HWND owner)>;

// The WebView2 engine: environments per profile folder and views inside the child window they
// are given (make_windowed_backend puts it into windows), over the loader's entry points. `ask`
// replaces the program's restart dialog (tests answer it themselves).
std::unique_ptr<EngineBackend> make_webview2_backend(Webview2Entry entry, AskRestart ask = {});
std::unique_ptr<EngineBackend> make_webview2_backend();

}  // namespace lindra::shell::win32
