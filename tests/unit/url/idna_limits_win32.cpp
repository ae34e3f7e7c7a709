// SPDX-License-Identifier: MIT
// Where the system has icu.dll (Windows 10 1903 and later) hosts go through ICU's UTS 46, whose
// version depends on the Windows build; ICU's own limits hold then (idna_limits_icu.cpp). Without icu.dll (Wine 8, where
// the Windows tests run, ships none) they go through IdnToAscii as Wine implements it. It maps the four deviation code
// points transitionally (U+00DF to "ss", U+03C2 to U+03C3, U+200C and U+200D to nothing), which
// would turn these hosts into other hosts; the backend refuses labels that hold them on such a
// system instead (idna_win.cpp), so these inputs fail to parse. Its Unicode data is also older
// than the mapping table the test data follows.
#include <string_view>

#include "idna_limits.hpp"
#include "url/idna.hpp"

namespace lindra::url {
namespace {

struct Limit {
  std::string_view input;
  std::string_view reason;
};

constexpr std::string_view kSharpS = "U+00DF (also U+1E9E, which maps to it) is mapped transitionally by the system";
constexpr std::string_view kFinalSigma = "U+03C2 is mapped transitionally by the system";
constexpr std::string_view kJoiner = "U+200C/U+200D are removed by the system's transitional mapping";

constexpr std::string_view kOldData =
    "the system's Unicode data predates the current UTS 46 mapping and refuses the code point";

constexpr Limit kLimits[] = {
    {"https://fa\u00DF.ExAmPlE/", kSharpS},
    {"-x.\u00DF", kSharpS},
    {"x-.\u00DF", kSharpS},
    {"x..\u00DF", kSharpS},
    {"xn--zca.\u00DF", kSharpS},
    {"ab--c.\u00DF", kSharpS},
    {"x01234567890123456789012345678901234567890123456789012345678901x.\u00DF", kSharpS},
    {"01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "01234567890123456789012345678901234567890123456789.01234567890123456789012345678901234567890123456789."
     "0123456789012345678901234567890123456789012345678.\u00DF",
     kSharpS},
    {"fa\u00DF.de", kSharpS},
    {"\u1E9E.com", kSharpS},
    {"\u1E9E.foo.com", kSharpS},
    {"\u1E9E.example", kSharpS},
    {"\uFF58\uFF4E--zca.example", kSharpS},  // spells the A-label of U+00DF
    {"xn--ZCA.\u00FC", kSharpS},               // the A-label of U+00DF, checked by mapping it again
    {"\u03B2\u03CC\u03BB\u03BF\u03C2.com", kFinalSigma},
    {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", kJoiner},
    {"\u0DC1\u0DCA\u200D\u0DBB\u0DD3.com", kJoiner},
    {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC", kJoiner},
    {"\u0646\u0627\u0645\u0647\u200C\u0627\u06CC.com", kJoiner},
    {"look\u180Eout.net", kOldData},  // U+180E: ignored in current UTS 46 data
    {"look\u206Bout.net", kOldData},  // U+206B: ignored in current UTS 46 data
    {"\u04C0.com", kOldData},         // maps to U+04CF
    {"\U0002F868.com", kOldData},     // maps to U+36FC
    {"\u2183.com", kOldData},         // maps to U+2184
};

}  // namespace

std::optional<std::string_view> platform_idna_limit(std::string_view input) {
  if (idna_library().uts46) return icu_idna_limit(input);
  for (const auto& limit : kLimits) {
    if (limit.input == input) return limit.reason;
  }
  return std::nullopt;
}

}  // namespace lindra::url
