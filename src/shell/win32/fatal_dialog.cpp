#include "shell/win32/fatal_dialog.hpp"

#include <windows.h>

#include <cstdlib>

#include "app/fatal.hpp"
#include "base/win32/wide.hpp"

namespace lindra::shell::win32 {

void exit_fatal_with_dialog(std::string_view title, std::string_view message) {
  app::report_fatal(message);
  // Destroying the failed window raised the exit request of the last window; a quit message
  // waiting in the queue would end the message box's own loop before the user saw it.
  MSG quit{};
  while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
  }
  MessageBoxW(nullptr, base::win32::to_wide(message).c_str(), base::win32::to_wide(title).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  std::exit(app::kFatalExitCode);
}

}  // namespace lindra::shell::win32
