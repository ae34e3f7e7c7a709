// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

// "Domain to ASCII" as the URL parser uses it: an all-ASCII domain is only lower-cased; anything
// else goes through UTS 46 (non-transitional, CheckHyphens off, CheckBidi and CheckJoiners on,
// STD3 rules off, no DNS length limits). `domain` must be well-formed UTF-8. The result never
// contains a forbidden domain code point and is never empty.
lindra::Result<std::string> domain_to_ascii(std::string_view domain);

}  // namespace lindra::url
