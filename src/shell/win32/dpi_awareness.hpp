#pragma once

#include <windows.h>

namespace lindra::shell::win32 {

// What declaring per-monitor DPI awareness came to. The system refuses a second declaration
// (ERROR_ACCESS_DENIED), and a system that does not know a kind of awareness refuses it
// (ERROR_INVALID_PARAMETER: per-monitor v2 before Windows 10 1703, and on Wine, which treats every
// process as per-monitor aware already). Either way the program goes on as it is.
struct DpiAwareness {
  bool per_monitor_v2 = false;  // the system took per-monitor v2
  DWORD v2_error = ERROR_SUCCESS;
  bool per_monitor = false;  // it refused v2 and took per-monitor (v1)
  DWORD v1_error = ERROR_SUCCESS;
};

// Declares the process per-monitor (v2) DPI aware, or per-monitor (v1) where v2 is unknown. Called
// once at start, before any window exists: the windows made afterwards get the real scale of their
// monitor, and the system no longer stretches their bitmaps (blurred text) on scaled monitors.
// The manifest declares nothing about DPI, so this call is the only declaration.
DpiAwareness declare_dpi_awareness();

}  // namespace lindra::shell::win32
