// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "url/idna_backend.hpp"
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
  std::u32string code_points;
  for (std::size_t pos = 0; pos < utf8_label.size();) code_points += next_code_point(utf8_label, pos);
  if (has_refused_hyphens(code_points)) {
    result.refusal = IdnaRefusal::kHyphenPlacement;
  } else if (encodes_too_long(code_points)) {
    result.refusal = IdnaRefusal::kLabelTooLong;
  }
  result.detail = "IdnToAscii refused the label (error " + std::to_string(error) + ")";
  return result;
}

}  // namespace lindra::url
