// SPDX-License-Identifier: MIT
// libidn2 maps with the UTS 46 table but then checks labels with IDNA2008's rules, which disallow
// symbols that UTS 46 allows, and its Unicode data predates code points that UTS 46 now ignores.
#include <string_view>

#include "idna_limits.hpp"

namespace lindra::url {
namespace {

struct Limit {
  std::string_view input;
  std::string_view reason;
};

constexpr std::string_view kIdna2008Symbol = "IDNA2008 disallows the symbol, UTS 46 allows it";

constexpr Limit kLimits[] = {
    {"ftp://%e2%98%83", kIdna2008Symbol},  // U+2603 SNOWMAN
    {"https://%e2%98%83", kIdna2008Symbol},
    {"a\u2020--", kIdna2008Symbol},  // U+2020 DAGGER
    {"-\u2020", kIdna2008Symbol},
    {"x01234567890123456789012345678901234567890123456789012345678901\u2020", kIdna2008Symbol},
    {"www.lookout\u2027net", kIdna2008Symbol},  // U+2027 HYPHENATION POINT
    {"look\u180Eout.net", "U+180E is ignored in current UTS 46 data, disallowed in libidn2's"},
    {"look\u206Bout.net", "U+206B is ignored in current UTS 46 data, disallowed in libidn2's"},
    {"\u2665.net", kIdna2008Symbol},  // U+2665 BLACK HEART SUIT
    {"\u04C0.com", "U+04C0 maps to U+04CF, which libidn2 still treats as disallowed"},
    {"\U0002F868.com", "U+2F868 maps to U+36FC, valid in UTS 46, refused by libidn2"},
    {"\u2183.com", "U+2183 maps to U+2184, which libidn2 treats as disallowed"},
};

}  // namespace

std::optional<std::string_view> platform_idna_limit(std::string_view input) {
  for (const auto& limit : kLimits) {
    if (limit.input == input) return limit.reason;
  }
  return std::nullopt;
}

std::string_view platform_idna_library() { return "libidn2"; }

}  // namespace lindra::url
