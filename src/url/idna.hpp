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

// What does UTS 46 for domain_to_ascii in this process: ICU (linked on Linux, the system's icu.dll
// on Windows), or on a Windows without icu.dll the system's IdnToAscii, which checks labels with
// IDNA2008's rules instead.
struct IdnaLibrary {
  bool uts46 = false;  // ICU's UTS 46; false: IdnToAscii
  std::string name;    // "ICU 72.1", "icu.dll (ICU 74.1)", "IdnToAscii (no icu.dll)"
};
const IdnaLibrary& idna_library();

}  // namespace lindra::url
