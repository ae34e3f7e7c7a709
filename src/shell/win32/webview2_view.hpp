#pragma once

#include "base/error.hpp"
#include "base/win32/webview2_sdk.hpp"
#include "shell/web_engine.hpp"
#include "shell/win32/com_ptr.hpp"

namespace lindra::shell::win32 {

// The web view of a created controller, as the host drives it. It owns itself: destroy() closes
// the controller, raises `gone` and deletes it (once no event of its own is still running).
Result<WebEngine*> make_webview2_view(com_ptr<ICoreWebView2Environment> environment,
                                      com_ptr<ICoreWebView2Controller> controller);

}  // namespace lindra::shell::win32
