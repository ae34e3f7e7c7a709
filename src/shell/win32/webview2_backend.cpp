/*
 * Connects the generic engine interface to WebView2 through the two entry points its loader
 * library exports. load_webview2_entry looks them up once and records the runtime's version, and
 * the backend then works from that record alone, so a hand-made Webview2Entry serves as well as a
 * loaded one. Environments come from create_webview2_environment, which receives the entry point
 * and the restart question.
 */
#include "shell/win32/webview2_backend.hpp"

#include <windows.h>

#include "base/win32/co_task_text.hpp"
#include "base/win32/wide.hpp"
#include "shell/win32/com_ptr.hpp"
#include "shell/win32/restart_dialog.hpp"
#include "shell/win32/webview2_environment.hpp"
#include "webhost_scripts.hpp"

namespace lindra::shell::win32 {
namespace {

// The loader's exports, as its SDK header declares them.
using GetVersionFn = decltype(&GetAvailableCoreWebView2BrowserVersionString);
using CreateEnvironmentFn = decltype(&CreateCoreWebView2EnvironmentWithOptions);

template <class Fn>
Fn export_of(HMODULE library, const char* name) {
  // The step through void* keeps compilers from warning about a cast between unrelated function
  // types. A missing export stays null, which callers test before use.
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

class WebView2Backend final : public EngineBackend {
 public:
  WebView2Backend(Webview2Entry entry, AskRestart ask) : m_entry(std::move(entry)), m_ask(std::move(ask)) {}

  webhost::SchemeForm scheme_form() const override { return webhost::SchemeForm::localhost_subdomain; }
  std::string_view path_separator() const override { return "\\"; }
  std::string_view path_delimiter() const override { return ";"; }
  std::string_view message_channel_script() const override { return webhost::scripts::kMessageChannelWebview2Js; }
  std::optional<std::string> runtime_version() const override { return m_entry.runtime_version; }
  // The window side (make_windowed_backend) does these for every engine.
  void report_missing_runtime(NativeWindow) override {}
  Result<void> prepare_thread() override { return {}; }
  std::string ui_language() const override { return {}; }

  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) override {
    // A loader may be missing or lack this export. Calling an empty std::function would throw, so
    // the case becomes an ordinary error here.
    if (!m_entry.create_environment) {
      return fail("WebView2 error: " + base::win32::to_utf8(kWebView2LoaderDll) +
                  " has no CreateCoreWebView2EnvironmentWithOptions");
    }
    return create_webview2_environment(m_entry.create_environment, options,
                                       m_ask ? m_ask : AskRestart(ask_restart_with_dialog));
  }

 private:
  Webview2Entry m_entry;
  AskRestart m_ask;
};

}  // namespace

Webview2Entry load_webview2_entry() {
  Webview2Entry entry;
  HMODULE loader = LoadLibraryExW(kWebView2LoaderDll, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  // Both members are still empty here: no version, and create_environment will fail with its
  // message.
  if (loader == nullptr) return entry;
  if (const auto get_version = export_of<GetVersionFn>(loader, "GetAvailableCoreWebView2BrowserVersionString")) {
    base::win32::co_task_text text;
    if (SUCCEEDED(get_version(nullptr, text.put())) && !text.empty()) entry.runtime_version = text.utf8();
  }
  if (const auto create = export_of<CreateEnvironmentFn>(loader, "CreateCoreWebView2EnvironmentWithOptions")) {
    entry.create_environment = create;
  }
  // The loader is not freed, because create_environment points into its code.
  return entry;
}

std::unique_ptr<EngineBackend> make_webview2_backend(Webview2Entry entry, AskRestart ask) {
  return std::make_unique<WebView2Backend>(std::move(entry), std::move(ask));
}

std::unique_ptr<EngineBackend> make_webview2_backend() { return make_webview2_backend(load_webview2_entry()); }

}  // namespace lindra::shell::win32
