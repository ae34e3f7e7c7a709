#pragma once

#include <string_view>

#include "base/error.hpp"

namespace lindra::bridge {

// Checks that `text` is exactly one JSON text without building its value, so a page cannot make
// the native side build a large value that nothing will use (a value tree costs 16 to 32 times
// its text for arrays of small items or deep nesting). The parser still holds the raw text of
// the token it reads, for its error messages, and a run of brackets or blanks counts as one
// token; with a string it also holds the value. So checking n bytes takes at most about 3n
// bytes while buffers double, about 6n for one long string. On failure the message is the JSON
// parser's own.
Result<void> check_json_text(std::string_view text);

// The JSON parser takes a NUL character for the end of its input, as in a C string, so it accepts
// a text in which one follows the value, whatever comes after. For a text the parser accepted,
// fails when it holds a NUL (which can then only follow the value).
Result<void> check_no_nul_after_value(std::string_view accepted_text);

}  // namespace lindra::bridge
