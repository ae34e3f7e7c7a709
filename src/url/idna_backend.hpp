// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace lindra::url {

// Why the platform's IDNA library refused a label. Only the first two can be worked around by
// the portable code (by handing the library smaller pieces): the library applies them, the
// URL parser's domain-to-ASCII does not.
enum class IdnaRefusal {
  kHyphenPlacement,  // leading/trailing hyphen or "--" in the third and fourth positions
  kLabelTooLong,     // more than 63 octets once encoded
  kInvalid,          // anything else: disallowed code point, joiner or bidi rule, bad Punycode
};

struct IdnaLabelResult {
  bool ok = false;
  std::string ascii;  // the label in ASCII: as it is, or "xn--" + Punycode
  IdnaRefusal refusal = IdnaRefusal::kInvalid;
  std::string detail;  // the library's own words, for the error message
};

// Maps and checks one label with the platform's UTS 46 implementation (non-transitional, STD3
// rules off). Selected at build time: idna_linux.cpp (libidn2) or idna_win.cpp (IdnToAscii).
IdnaLabelResult platform_label_to_ascii(std::string_view utf8_label);

}  // namespace lindra::url
