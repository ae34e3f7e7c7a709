#pragma once

#include <windows.h>

#include <functional>

#include "base/error.hpp"
#include "config/window_icon.hpp"
#include "config/window_settings.hpp"
#include "shell/window_placement.hpp"

namespace lindra::shell::win32 {

// The class name used when a window's settings name none.
inline constexpr wchar_t kDefaultWindowClass[] = L"LindraWindow";

// The monitor that holds the screen's origin, its work area and its DPI, as the system reports
// them to this process: the monitor's real scale once the process is per-monitor DPI aware
// (declare_dpi_awareness), 96 on a scaled monitor otherwise.
struct MonitorFacts {
  PixelRect work_area;
  UINT dpi = USER_DEFAULT_SCREEN_DPI;
};
MonitorFacts primary_monitor();

// What the standard frame of a window with this style adds around its client area at a DPI.
FrameExtents frame_extents(DWORD style, DWORD ex_style, UINT dpi);

// Creates a top-level window from its settings: title, style, size and position (centred on the
// primary monitor's work area when asked, and made to fit it), size limits (a minimum never
// larger than the work area of the window's monitor), and the default icon as its small icon when
// the settings give none (the large icon stays unset). The window is not shown yet. It follows the
// system's new rectangle when its DPI changes. `on_destroyed` runs once, when the window is gone.
Result<HWND> create_window(const config::WindowSettings& settings, const config::WindowIcon* default_icon,
                           std::function<void()> on_destroyed);

}  // namespace lindra::shell::win32
