#pragma once

#include <windows.h>

namespace lindra::shell::win32 {

// The engine ended again soon after the program started it over: a dialog owned by `owner` offers
// to start it again (true) or to close the window (false). It has no other way out: the window
// must not be left without its page.
bool ask_restart_with_dialog(HWND owner);

}  // namespace lindra::shell::win32
