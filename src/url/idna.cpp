// SPDX-License-Identifier: MIT
#include "url/idna.hpp"

#include <vector>

#include "url/host.hpp"
#include "url/idna_backend.hpp"
#include "url/percent_encoding.hpp"
#include "url/punycode.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

bool is_ascii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' && label[2] == '-' &&
         label[3] == '-';
}

std::string to_utf8(std::u32string_view cps) {
  std::string out;
  for (char32_t cp : cps) append_utf8(out, cp);
  return out;
}

// Blocks whose letters and digits are right-to-left (bidi classes R, AL, AN). Used to decide
// whether a domain is a "bidi domain name" and whether splitting a label would hide a bidi rule.
bool is_rtl_code_point(char32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFE) ||
         (cp >= 0x10800 && cp <= 0x10FFF) || (cp >= 0x1E800 && cp <= 0x1EFFF);
}

bool has_rtl(std::u32string_view label) {
  for (char32_t cp : label) {
    if (is_rtl_code_point(cp)) return true;
  }
  return false;
}

// One label after mapping: its Unicode form (for the bidi rule) and its ASCII form.
struct Label {
  std::u32string unicode;
  std::string ascii;
};

lindra::Result<std::u32string> unicode_of(const std::string& ascii_from_backend) {
  // The backend may hand back several labels if mapping produced a dot (U+2488 "1."); each part
  // is decoded on its own and the dots kept.
  std::u32string out;
  std::size_t start = 0;
  while (start <= ascii_from_backend.size()) {
    auto dot = ascii_from_backend.find('.', start);
    if (dot == std::string::npos) dot = ascii_from_backend.size();
    const std::string_view part = std::string_view(ascii_from_backend).substr(start, dot - start);
    if (starts_with_ace_prefix(part)) {
      auto decoded = punycode_decode(part.substr(4));
      if (!decoded) return lindra::fail("invalid domain (bad Punycode from IDNA)");
      out += *decoded;
    } else {
      for (char c : part) out += static_cast<char32_t>(ascii_lower(c));
    }
    if (dot == ascii_from_backend.size()) break;
    out += U'.';
    start = dot + 1;
  }
  return out;
}

lindra::Result<std::string> encode_label(std::u32string_view unicode) {
  bool ascii = true;
  for (char32_t cp : unicode) ascii = ascii && cp < 0x80;
  if (ascii) return to_utf8(unicode);
  auto encoded = punycode_encode(unicode);
  if (!encoded) return lindra::fail("invalid domain (label cannot be encoded)");
  return "xn--" + *encoded;
}

// The backend applies two IDNA2008 rules that the URL parser's domain-to-ASCII leaves out: the
// hyphen placement rule and the 63-octet label limit. For such a label we hand the backend only
// its non-ASCII stretches, each with the ASCII letter before it (a letter followed by a combining
// mark may compose), and handle the ASCII between them here, where it only needs lower-casing.
// This is only done for labels without right-to-left text, whose bidi rule spans the label.
lindra::Result<Label> map_label_in_pieces(std::string_view label, const std::string& why) {
  if (starts_with_ace_prefix(label)) return lindra::fail("invalid domain (" + why + ")");
  Label result;
  std::size_t pos = 0;
  while (pos < label.size()) {
    std::size_t ascii_end = pos;
    while (ascii_end < label.size() && static_cast<unsigned char>(label[ascii_end]) < 0x80) ++ascii_end;
    if (ascii_end == label.size()) {
      for (char c : label.substr(pos)) result.unicode += static_cast<char32_t>(ascii_lower(c));
      break;
    }
    std::size_t piece_begin = ascii_end;
    if (piece_begin > pos) {
      const char before = label[piece_begin - 1];
      if (is_ascii_alphanumeric(before) || before == '<' || before == '=' || before == '>') --piece_begin;
    }
    for (char c : label.substr(pos, piece_begin - pos)) result.unicode += static_cast<char32_t>(ascii_lower(c));
    std::size_t piece_end = ascii_end;
    while (piece_end < label.size() && static_cast<unsigned char>(label[piece_end]) >= 0x80) ++piece_end;
    const auto mapped = platform_label_to_ascii(label.substr(piece_begin, piece_end - piece_begin));
    if (!mapped.ok) return lindra::fail("invalid domain (" + mapped.detail + ")");
    auto unicode = unicode_of(mapped.ascii);
    if (!unicode) return std::unexpected(unicode.error());
    if (has_rtl(*unicode)) return lindra::fail("invalid domain (" + why + ")");
    result.unicode += *unicode;
    pos = piece_end;
  }
  if (has_rtl(result.unicode)) return lindra::fail("invalid domain (" + why + ")");
  auto ascii = encode_label(result.unicode);
  if (!ascii) return std::unexpected(ascii.error());
  result.ascii = std::move(*ascii);
  return result;
}

// Maps and checks one label that holds non-ASCII text.
lindra::Result<Label> map_unicode_label(std::string_view label) {
  const auto mapped = platform_label_to_ascii(label);
  if (!mapped.ok) {
    if (mapped.refusal != IdnaRefusal::kInvalid) return map_label_in_pieces(label, mapped.detail);
    return lindra::fail("invalid domain (" + mapped.detail + ")");
  }
  Label result;
  auto unicode = unicode_of(mapped.ascii);
  if (!unicode) return std::unexpected(unicode.error());
  result.unicode = std::move(*unicode);
  result.ascii = to_ascii_lower(mapped.ascii);
  return result;
}

// An "xn--" label in a domain that also has non-ASCII labels is checked: it must decode, and what
// it decodes to must be a valid, already mapped label that encodes back to the same text.
lindra::Result<Label> check_ace_label(std::string_view label) {
  const std::string lower = to_ascii_lower(label);
  auto decoded = punycode_decode(std::string_view(lower).substr(4));
  if (!decoded) return lindra::fail("invalid domain (bad Punycode label)");
  bool ascii = true;
  for (char32_t cp : *decoded) ascii = ascii && cp < 0x80;
  if (decoded->empty() || ascii) return lindra::fail("invalid domain (Punycode label without non-ASCII text)");
  auto again = map_unicode_label(to_utf8(*decoded));
  if (!again) return std::unexpected(again.error());
  if (again->ascii != lower) return lindra::fail("invalid domain (Punycode label is not in canonical form)");
  return again;
}

// Splits on the full stop and the three code points that map to it.
std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < domain.size()) {
    std::size_t sep = 0;
    if (domain[i] == '.') {
      sep = 1;
    } else if (domain.substr(i, 3) == "\xE3\x80\x82" || domain.substr(i, 3) == "\xEF\xBC\x8E" ||
               domain.substr(i, 3) == "\xEF\xBD\xA1") {
      sep = 3;
    }
    if (sep == 0) {
      ++i;
      continue;
    }
    labels.push_back(domain.substr(start, i - start));
    i += sep;
    start = i;
  }
  labels.push_back(domain.substr(start));
  return labels;
}

// RFC 5893 for an all-ASCII label in a bidi domain name: it is a left-to-right label, so it
// must start with a letter and end with a letter or digit.
bool ascii_label_passes_bidi_rule(std::u32string_view label) {
  if (label.empty()) return true;
  auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  return letter(label.front()) && (letter(label.back()) || digit(label.back()));
}

lindra::Result<std::string> finish(std::string result) {
  if (result.empty()) return lindra::fail("invalid host (empty after IDNA processing)");
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return lindra::fail("invalid host (forbidden domain code point)");
    }
  }
  return result;
}

}  // namespace

lindra::Result<std::string> domain_to_ascii(std::string_view domain) {
  if (is_ascii(domain)) return finish(to_ascii_lower(domain));

  // U+1E9E maps to U+00DF in current UTS 46 data; libidn2's older table maps it to "ss".
  std::string premapped;
  if (domain.find("\xE1\xBA\x9E") != std::string_view::npos) {
    premapped.reserve(domain.size());
    for (std::size_t i = 0; i < domain.size(); ++i) {
      if (domain.substr(i, 3) == "\xE1\xBA\x9E") {
        premapped += "\xC3\x9F";
        i += 2;
      } else {
        premapped += domain[i];
      }
    }
    domain = premapped;
  }

  std::vector<Label> labels;
  bool bidi_domain = false;
  for (std::string_view raw : split_labels(domain)) {
    Label label;
    if (is_ascii(raw)) {
      if (starts_with_ace_prefix(raw)) {
        auto checked = check_ace_label(raw);
        if (!checked) return std::unexpected(checked.error());
        label = std::move(*checked);
      } else {
        label.ascii = to_ascii_lower(raw);
        for (char c : label.ascii) label.unicode += static_cast<char32_t>(c);
      }
    } else {
      auto mapped = map_unicode_label(raw);
      if (!mapped) return std::unexpected(mapped.error());
      label = std::move(*mapped);
    }
    bidi_domain = bidi_domain || has_rtl(label.unicode);
    labels.push_back(std::move(label));
  }

  std::string result;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (bidi_domain && !has_rtl(labels[i].unicode)) {
      bool ascii = true;
      for (char32_t cp : labels[i].unicode) ascii = ascii && cp < 0x80;
      if (ascii && !ascii_label_passes_bidi_rule(labels[i].unicode)) {
        return lindra::fail("invalid domain (label breaks the bidi rule)");
      }
    }
    if (i != 0) result += '.';
    result += labels[i].ascii;
  }
  return finish(std::move(result));
}

}  // namespace lindra::url
