// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

// Domain-to-ASCII for a system whose IDNA library works one label at a time and checks labels
// with IDNA2008's rules (Windows's IdnToAscii where the system has no icu.dll): the URL parser's
// rules are worked around label by label (idna_labels.cpp). `domain` is well-formed UTF-8 that
// needs IDNA processing, with U+1E9E already mapped.
lindra::Result<std::string> labelwise_domain_to_ascii(std::string_view domain);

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

// Maps and checks one label with the system's IDNA library (non-transitional, STD3 rules off):
// IdnToAscii (idna_win_idntoascii.cpp).
IdnaLabelResult platform_label_to_ascii(std::string_view utf8_label);

}  // namespace lindra::url
