// SPDX-License-Identifier: MIT
// What ICU's UTS 46 cannot serve, on either platform (Linux's libicuuc, Windows's icu.dll).
// ICU before 74 (Debian 12 ships 72) has Unicode 15.0's UTS 46 data or older. The test data
// follows Unicode 15.1's, which made a few code points valid or ignored that 15.0 refuses; such an
// ICU refuses them, so these hosts fail to parse (never a different host).
#include <string>
#include <string_view>

#include "idna_limits.hpp"
#include "url/idna.hpp"

namespace lindra::url {
namespace {

struct Limit {
  std::string_view input;
  std::string_view reason;
};

constexpr Limit kLimits[] = {
    {"look\u180Eout.net", "U+180E: ignored since Unicode 15.1, disallowed in ICU 72's data"},
    {"look\u206Bout.net", "U+206B: ignored since Unicode 15.1, disallowed in ICU 72's data"},
    {"\u04C0.com", "U+04C0: maps to U+04CF since Unicode 15.1, disallowed in ICU 72's data"},
    {"\U0002F868.com", "U+2F868: maps to U+36FC since Unicode 15.1, disallowed in ICU 72's data"},
    {"\u2183.com", "U+2183: maps to U+2184 since Unicode 15.1, disallowed in ICU 72's data"},
};

// "ICU 72.1" or "icu.dll (ICU 72.1)" -> 72; 0 when the name says no version.
int icu_major() {
  const std::string& name = idna_library().name;
  const auto at = name.find("ICU ");
  if (at == std::string::npos || at + 4 >= name.size() || name[at + 4] < '0' || name[at + 4] > '9') return 0;
  return std::stoi(name.substr(at + 4));
}

}  // namespace

std::optional<std::string_view> icu_idna_limit(std::string_view input) {
  if (icu_major() >= 74) return std::nullopt;
  for (const auto& limit : kLimits) {
    if (limit.input == input) return limit.reason;
  }
  return std::nullopt;
}

}  // namespace lindra::url
