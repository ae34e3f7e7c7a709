// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace lindra::url {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// True when `bytes` is well-formed UTF-8 (no surrogates, no overlong forms, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

// Decodes like "UTF-8 decode without BOM": every maximal ill-formed subsequence becomes U+FFFD.
// The result is well-formed UTF-8; a leading BOM is kept.
std::string repair_utf8(std::string_view bytes);

// Decodes one code point from well-formed UTF-8 at `pos`, advancing `pos`.
char32_t next_code_point(std::string_view utf8, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

}  // namespace lindra::url
