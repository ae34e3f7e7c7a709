#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lindra::bridge {

// Header values the bridge reads as text must be "visible ASCII": every byte is a printable
// ASCII character (0x20 space through 0x7E) or a horizontal tab (0x09). Control characters,
// DEL and bytes of 0x80 and above make a value unreadable. The empty value passes.
bool is_visible_ascii(std::string_view value);

// An unsigned 32-bit decimal number: one optional leading "+", then one or more ASCII digits
// (leading zeros allowed), and nothing else. "-" in any place, blanks, and values of 2^32 or
// more give none.
std::optional<std::uint32_t> parse_decimal_u32(std::string_view text);

}  // namespace lindra::bridge
