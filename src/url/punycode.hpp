// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lindra::url {

// Punycode (the encoding of internationalised labels, without the "xn--" prefix).
// Encoding fails only on overflow; decoding fails on any malformed input.
std::optional<std::string> punycode_encode(std::u32string_view input);
std::optional<std::u32string> punycode_decode(std::string_view input);

}  // namespace lindra::url
