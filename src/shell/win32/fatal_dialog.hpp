#pragma once

#include <string_view>

namespace lindra::shell::win32 {

// Ends the program after a start-up failure that the user may have seen begin (its window was
// open): the failure's line goes to standard error as every fatal report does, but a windowed
// program's standard error is seen only when it is redirected, so the same text is shown in a
// message box (titled `title`) before the process ends with the fatal exit code.
[[noreturn]] void exit_fatal_with_dialog(std::string_view title, std::string_view message);

}  // namespace lindra::shell::win32
