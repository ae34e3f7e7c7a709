// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

// The host parser. `input` is the raw host text from the URL (UTF-8, still percent-encoded);
// the result is the serialised host: a lower-case ASCII domain, a dotted IPv4 address, a
// bracketed IPv6 address, or (for non-special schemes) a percent-encoded opaque host.
lindra::Result<std::string> parse_host(std::string_view input, bool is_opaque);

bool is_forbidden_host_code_point(unsigned char c);
bool is_forbidden_domain_code_point(unsigned char c);

}  // namespace lindra::url
