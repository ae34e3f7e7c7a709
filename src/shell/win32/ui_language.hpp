#pragma once

#include <string>

namespace lindra::shell::win32 {

// The user's default user-interface language as a locale name ("en-US", or a neutral name such
// as "fr"); empty when the system cannot name it.
std::string user_ui_language();

}  // namespace lindra::shell::win32
