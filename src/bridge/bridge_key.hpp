#pragma once

#include <string>

#include "base/error.hpp"

namespace lindra::bridge {

// The per-run key that every page request must carry: 16 random bytes as 20 Z85 characters.
Result<std::string> make_bridge_key();

}  // namespace lindra::bridge
