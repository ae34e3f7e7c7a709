// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last dot-separated label of an ASCII domain is a number, so the host must be
// parsed as IPv4 ("1.2.3.4", "foo.0x10", "foo.09" is not, "foo.0x" is).
bool ends_in_a_number(std::string_view domain);

// Accepts the four-part dotted form and every shorter form, each number decimal, octal ("0"
// prefix) or hexadecimal ("0x" prefix).
lindra::Result<std::uint32_t> parse_ipv4(std::string_view input);
lindra::Result<Ipv6Address> parse_ipv6(std::string_view input);  // without the brackets

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const Ipv6Address& address);  // with the brackets

}  // namespace lindra::url
