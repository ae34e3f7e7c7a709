#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lindra::bridge {

// Reads a Content-Type value as an HTTP media type: `type "/" subtype` followed by any number of
// `; name=value` parameters (value a token or a quoted string), with optional blanks and tabs
// around the separators and the whole value. Gives the type and subtype in lower case
// ("application/json"), or none when the value is not a media type.
std::optional<std::string> media_type_essence(std::string_view value);

}  // namespace lindra::bridge
