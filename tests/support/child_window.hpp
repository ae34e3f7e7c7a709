#pragma once

#include <windows.h>

namespace lindra::testing {

// The web view's child window in a main window, as the window side makes it; none before.
inline HWND child_of(HWND parent) { return FindWindowExW(parent, nullptr, L"LindraWebView", nullptr); }

}  // namespace lindra::testing
