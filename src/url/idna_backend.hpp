// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "url/idna.hpp"

namespace lindra::url {

// Domain-to-ASCII of a domain with non-ASCII text, through
// the platform's library: ICU on Linux (idna_linux.cpp), the system's icu.dll on Windows, else
// IdnToAscii (idna_win.cpp). `domain` is well-formed UTF-8 with U+1E9E already mapped; the result
// is not yet checked for forbidden domain code points.
lindra::Result<std::string> platform_domain_to_ascii(std::string_view domain);

// The library platform_domain_to_ascii uses (idna.hpp, idna_library).
IdnaLibrary platform_idna_library();

}  // namespace lindra::url
