#pragma once

#include <string_view>

#include "base/error.hpp"

namespace lindra::bridge {

// Checks that `text` is exactly one JSON text without building its value: the parser's nesting
// record (one bit a level) is all the memory it takes, so a page cannot make the native side
// grow by sending a large body that nothing will use. On failure the message is the JSON
// parser's own.
Result<void> check_json_text(std::string_view text);

}  // namespace lindra::bridge
