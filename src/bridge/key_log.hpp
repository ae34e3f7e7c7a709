#pragma once

#include <string>
#include <string_view>

namespace lindra::bridge {

// The line written to standard error when a request carries the wrong bridge key. The key is
// page-controlled text, so it is shown escaped (printable ASCII as is, `"` and `\` and every
// other byte as escapes) and cut after kMaxLoggedKeyBytes bytes, with the full length noted.
inline constexpr std::size_t kMaxLoggedKeyBytes = 64;
std::string wrong_key_log_line(std::string_view received_key);

}  // namespace lindra::bridge
