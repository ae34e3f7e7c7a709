#include <windows.h>

#include <string>

#include "app/web_runtime.hpp"

namespace lindra::app {

// The engine's loader reads the process environment block, so the variable is set there (not in
// the C runtime's copy) and as UTF-16, which keeps paths outside the ANSI code page intact.
Result<void> set_process_environment(std::string_view name, const std::filesystem::path& value) {
  const std::wstring key(name.begin(), name.end());  // the names used here are ASCII
  if (!::SetEnvironmentVariableW(key.c_str(), value.c_str())) {
    return fail("cannot set the environment variable " + std::string(name) + ": error " +
                std::to_string(::GetLastError()));
  }
  return {};
}

}  // namespace lindra::app
