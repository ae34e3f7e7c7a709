#include "shell/win32/dpi_awareness.hpp"

namespace lindra::shell::win32 {

DpiAwareness declare_dpi_awareness() {
  DpiAwareness result;
  result.per_monitor_v2 = SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) != FALSE;
  if (result.per_monitor_v2) return result;
  result.v2_error = GetLastError();
  // Only a system that does not know v2 gets v1; an awareness set already stays as it is.
  if (result.v2_error != ERROR_INVALID_PARAMETER) return result;
  result.per_monitor = SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE) != FALSE;
  if (!result.per_monitor) result.v1_error = GetLastError();
  return result;
}

}  // namespace lindra::shell::win32
