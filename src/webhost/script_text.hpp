#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

namespace lindra::webhost {

// A script literal for a text: a double-quoted JavaScript string in which nothing can end the
// string or the script early (quotes, backslashes, control characters, line and paragraph
// separators and "</" are all escaped).
std::string script_string(std::string_view text);

// Replaces each "@@NAME@@" in a page script with its value. Values are inserted as they are, so
// callers pass script literals; a placeholder left without a value is an error.
Result<std::string> fill_placeholders(std::string_view script,
                                      std::initializer_list<std::pair<std::string_view, std::string_view>> values);

}  // namespace lindra::webhost
