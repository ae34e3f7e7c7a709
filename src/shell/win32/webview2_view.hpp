#pragma once

#include <windows.h>

#include <functional>

#include "base/error.hpp"
#include "base/win32/webview2_sdk.hpp"
#include "shell/web_engine.hpp"
#include "shell/win32/com_ptr.hpp"
#include "shell/win32/webview2_backend.hpp"

namespace lindra::shell::win32 {

// The engine anew for a view whose browser process ended: a controller in the view's window,
// and the environment it belongs to.
struct Webview2Engine {
  com_ptr<ICoreWebView2Environment> environment;
  com_ptr<ICoreWebView2Controller> controller;
};
// Makes it in `parent`, in place of the environment `ended` (waits for the engine meanwhile).
using Webview2Restart =
    std::function<Result<Webview2Engine>(HWND parent, const com_ptr<ICoreWebView2Environment>& ended)>;

// The web view of a created controller in `parent`, as the host drives it. It owns itself:
// destroy() closes the controller, raises `gone` and deletes it (once no event of its own is
// still running). When the engine's processes fail it shows the crashed page, the hung page's
// notice, or starts the engine over through `restart` (asking through `ask` when that happens
// again too soon).
Result<WebEngine*> make_webview2_view(com_ptr<ICoreWebView2Environment> environment,
                                      com_ptr<ICoreWebView2Controller> controller, HWND parent,
                                      Webview2Restart restart, AskRestart ask);

}  // namespace lindra::shell::win32
