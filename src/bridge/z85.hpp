#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::bridge {

// Z85, the printable base-85 encoding: each group of four bytes, read most significant first,
// becomes five characters. Only whole groups can be encoded.
Result<std::string> z85_encode(std::span<const std::uint8_t> bytes);
Result<std::vector<std::uint8_t>> z85_decode(std::string_view text);

}  // namespace lindra::bridge
