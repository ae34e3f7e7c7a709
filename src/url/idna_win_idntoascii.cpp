// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "url/idna_labels.hpp"
#include "url/punycode.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

// IDNA2008 refuses these hyphen placements; the URL parser's domain-to-ASCII does not.
bool has_refused_hyphens(std::u32string_view label) {
  if (label.empty()) return false;
  if (label.front() == U'-' || label.back() == U'-') return true;
  return label.size() >= 4 && label[2] == U'-' && label[3] == U'-';
}

// An encoded label longer than 63 octets is refused by IDNA2008 but not by the URL parser. The
// system's mapping only removes or replaces code points one by one, so the unmapped label's
// encoded length is a good guess; a wrong guess only sends the label down the piecewise path,
// where every piece is still checked by the system.
bool encodes_too_long(std::u32string_view label) {
  bool ascii = true;
  for (char32_t cp : label) ascii = ascii && cp < 0x80;
  if (ascii) return label.size() > 63;
  const auto encoded = punycode_encode(label);
  return !encoded || encoded->size() + 4 > 63;
}

// UTS 46 maps four "deviation" code points differently in transitional processing (ß to "ss",
// ς to σ, the two joiners to nothing). Some implementations of IdnToAscii (Wine's) process
// transitionally; on such a system a label holding one of them would silently become another
// host, so it is refused instead.
bool system_maps_deviations() {
  static const bool transitional = [] {
    wchar_t output[16] = {};
    const int length = IdnToAscii(0, L"\u00DF", 1, output, 16);
    return length > 0 && output[0] == L's';
  }();
  return transitional;
}

bool has_deviation(std::string_view utf8) {
  return utf8.find("\xC3\x9F") != std::string_view::npos ||      // U+00DF
         utf8.find("\xCF\x82") != std::string_view::npos ||      // U+03C2
         utf8.find("\xE2\x80\x8C") != std::string_view::npos ||  // U+200C
         utf8.find("\xE2\x80\x8D") != std::string_view::npos;    // U+200D
}

// Letters of right-to-left scripts (bidi classes R and AL), without the combining marks and digits
// that sit in the same blocks.
bool is_rtl_letter(char32_t cp) {
  if ((cp >= 0x0591 && cp <= 0x05BD) || cp == 0x05BF || cp == 0x05C1 || cp == 0x05C2 || cp == 0x05C4 ||
      cp == 0x05C5 || cp == 0x05C7 || (cp >= 0x0610 && cp <= 0x061A) || (cp >= 0x064B && cp <= 0x0669) ||
      cp == 0x0670 || (cp >= 0x06D6 && cp <= 0x06ED) || (cp >= 0x06F0 && cp <= 0x06F9)) {
    return false;
  }
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFE) ||
         (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

// The bidi rule (RFC 5893) for a right-to-left label, judged where it can be without bidi data:
// such a label starts with a right-to-left letter, holds no left-to-right letter and ends in a
// right-to-left letter, a digit or a combining mark. Only ASCII is judged at the ends and among
// the letters. The system applies the rule itself on Windows, but not every implementation of
// IdnToAscii does (Wine's does not).
bool breaks_rtl_bidi_rule(std::u32string_view label) {
  bool rtl = false;
  for (char32_t cp : label) rtl = rtl || is_rtl_letter(cp);
  if (!rtl) return false;
  auto ascii_letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  if (label.front() < 0x80) return true;
  for (char32_t cp : label) {
    if (ascii_letter(cp)) return true;
  }
  return label.back() < 0x80 && !(label.back() >= U'0' && label.back() <= U'9');
}

}  // namespace

IdnaLabelResult platform_label_to_ascii(std::string_view utf8_label) {
  IdnaLabelResult result;
  if (utf8_label.empty()) {
    result.ok = true;
    return result;
  }
  if (utf8_label.find('\0') != std::string_view::npos) {
    result.detail = "NUL in label";
    return result;
  }
  if (!is_valid_utf8(utf8_label)) {
    result.detail = "label is not UTF-8";
    return result;
  }

  if (has_deviation(utf8_label) && system_maps_deviations()) {
    result.detail = "this system's IDNA maps U+00DF, U+03C2, U+200C and U+200D transitionally";
    return result;
  }

  std::u32string code_points;
  for (std::size_t pos = 0; pos < utf8_label.size();) code_points += next_code_point(utf8_label, pos);
  if (breaks_rtl_bidi_rule(code_points)) {
    result.detail = "label breaks the bidi rule";
    return result;
  }

  const int input_bytes = static_cast<int>(utf8_label.size());
  const int wide_size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_label.data(), input_bytes, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_label.data(), input_bytes, wide.data(), wide_size);

  // No flags: unassigned code points are refused and the STD3 restrictions are off, as the URL
  // Standard's UTS 46 processing asks. The system maps with UTS 46 data and checks with IDNA2008.
  const int output_size = IdnToAscii(0, wide.data(), wide_size, nullptr, 0);
  if (output_size > 0) {
    std::wstring output(static_cast<std::size_t>(output_size), L'\0');
    if (IdnToAscii(0, wide.data(), wide_size, output.data(), output_size) == output_size) {
      result.ok = true;
      result.ascii.reserve(output.size());
      for (wchar_t c : output) {
        if (c == L'\0') break;
        if (c >= 0x80) {  // not an ASCII answer: treat it as a refusal rather than guess
          result.ok = false;
          result.detail = "IdnToAscii returned non-ASCII text";
          return result;
        }
        result.ascii += static_cast<char>(c);
      }
      return result;
    }
  }

  const DWORD error = GetLastError();
  // The system does not say which rule refused the label, so the two rules the portable code can
  // work around are recognised on the label itself.
  if (has_refused_hyphens(code_points)) {
    result.refusal = IdnaRefusal::kHyphenPlacement;
  } else if (encodes_too_long(code_points)) {
    result.refusal = IdnaRefusal::kLabelTooLong;
  }
  result.detail = "IdnToAscii refused the label (error " + std::to_string(error) + ")";
  return result;
}

}  // namespace lindra::url
