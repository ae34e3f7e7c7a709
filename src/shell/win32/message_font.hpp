#pragma once

#include <windows.h>

namespace lindra::shell::win32 {

// A new font of the system's message text at `dpi` (the caller deletes it); none when the system
// does not say which.
HFONT make_message_font(int dpi);

}  // namespace lindra::shell::win32
