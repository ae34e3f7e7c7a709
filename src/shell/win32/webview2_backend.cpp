#include "shell/win32/webview2_backend.hpp"

#include <windows.h>

#include "base/win32/wide.hpp"
#include "webhost_scripts.hpp"

namespace lindra::shell::win32 {
namespace {

// The loader's export, as its SDK header declares it: the version text is allocated with
// CoTaskMemAlloc and freed by the caller.
using GetVersionFn = HRESULT(STDAPICALLTYPE*)(PCWSTR browser_executable_folder, LPWSTR* version_info);

class WebView2Backend final : public EngineBackend {
 public:
  WebView2Backend() : m_runtime_version(query_installed_runtime_version()) {}

  webhost::SchemeForm scheme_form() const override { return webhost::SchemeForm::localhost_subdomain; }
  std::string_view path_separator() const override { return "\\"; }
  std::string_view path_delimiter() const override { return ";"; }
  std::string_view message_channel_script() const override { return webhost::scripts::kMessageChannelWebview2Js; }
  std::optional<std::string> runtime_version() const override { return m_runtime_version; }
  // The window side (make_windowed_backend) does these for every engine.
  void report_missing_runtime(NativeWindow) override {}
  Result<void> prepare_thread() override { return {}; }
  std::string ui_language() const override { return {}; }

  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions&) override {
    return fail("WebView2 error: the WebView2 engine adapter is not part of this build (it needs Microsoft's "
                "WebView2 SDK)");
  }

 private:
  std::optional<std::string> m_runtime_version;
};

}  // namespace

std::optional<std::string> query_installed_runtime_version() {
  HMODULE loader = LoadLibraryExW(kWebView2LoaderDll, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (loader == nullptr) return std::nullopt;
  const auto get_version = reinterpret_cast<GetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(loader, "GetAvailableCoreWebView2BrowserVersionString")));
  std::optional<std::string> version;
  if (get_version != nullptr) {
    LPWSTR text = nullptr;
    if (SUCCEEDED(get_version(nullptr, &text)) && text != nullptr && text[0] != L'\0') {
      version = base::win32::to_utf8(text);
    }
    CoTaskMemFree(text);
  }
  // The loader stays loaded: the engine adapter would use it next.
  return version;
}

std::unique_ptr<EngineBackend> make_webview2_backend() { return std::make_unique<WebView2Backend>(); }

}  // namespace lindra::shell::win32
