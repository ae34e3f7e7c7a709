#pragma once

#include <string_view>

namespace lindra::app {

// Start-up failures end the process: one line on standard error (seen only when it is
// redirected, the program has no console) and exit code 101.
inline constexpr int kFatalExitCode = 101;

void report_fatal(std::string_view message);
[[noreturn]] void exit_fatal(std::string_view message);

}  // namespace lindra::app
