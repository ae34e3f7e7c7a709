#pragma once

#include <memory>

#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// The Win32 side of every web view, whatever engine draws it: the view lives in a child window
// of its own (class "LindraWebView") that always fills its parent's client area (the parent is
// subclassed for that). The child keeps the engine in step: its bounds follow the child's size
// and DPI, the engine hears of the parent's moves, the keyboard focus moves into the view when
// the child or the parent gets it (the parent does on activation and restore) or the user starts
// moving or sizing the parent, and when the view is made in a parent that has the focus;
// destroying the child releases the engine and raises `gone`. A parent closed while the engine is
// waited for ends the view's creation with kViewGoneError. File drags are the child's too: once the host takes file drops, the host's
// OLE drop target is registered on the child and the engine's windows in it, and it raises
// `file_drop`, which the engine never gets.
//
// `engine` is the engine itself (WebView2, or a recording engine in tests): its environments
// create their views inside the child window they are given. Everything that is not the
// engine's (OLE and COM, the UI language, the missing-runtime dialog) is done here.
std::unique_ptr<EngineBackend> make_windowed_backend(std::unique_ptr<EngineBackend> engine);

}  // namespace lindra::shell::win32
