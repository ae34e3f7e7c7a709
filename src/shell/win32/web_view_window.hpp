#pragma once

#include <windows.h>

#include <memory>

#include "base/error.hpp"
#include "shell/web_engine.hpp"

namespace lindra::shell::win32 {

// The child window that holds a web view. It always fills its parent's client area (the parent
// is subclassed for that), and keeps the engine's controller in step with it: its bounds follow
// the child's size, the engine hears of the parent's moves, the focus moves into the web view
// when the child gets it or the user starts moving or sizing the parent, and destroying the
// child releases the controller.
Result<HWND> create_web_view_window(HWND parent);

// Hands the engine to the child window, which owns it from then on, and sizes it.
void attach_engine(HWND child, std::unique_ptr<WebEngine> engine);

}  // namespace lindra::shell::win32
