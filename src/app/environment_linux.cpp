/*
 * Sets a variable for this process through setenv, replacing an earlier value.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/web_runtime.hpp"

namespace lindra::app {

Result<void> set_process_environment(std::string_view name, const std::filesystem::path& value) {
  // Copied because a string_view need not end in a null.
  const std::string key(name);
  if (::setenv(key.c_str(), value.c_str(), 1) != 0) {
    return fail("cannot set the environment variable " + key + ": " + std::strerror(errno));
  }
  return {};
}

}  // namespace lindra::app
