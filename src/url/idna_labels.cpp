// SPDX-License-Identifier: MIT
#include "url/idna_labels.hpp"

#include <vector>

#include "url/host.hpp"
#include "url/percent_encoding.hpp"
#include "url/punycode.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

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

// Bidi class AN (Arabic number) and the non-ASCII EN (European number) digits that survive
// mapping. An RTL label may hold digits of one kind only (RFC 5893, rule 4).
bool is_arabic_number(char32_t cp) {
  return (cp >= 0x0600 && cp <= 0x0605) || (cp >= 0x0660 && cp <= 0x0669) || cp == 0x066B || cp == 0x066C ||
         cp == 0x06DD || cp == 0x0890 || cp == 0x0891 || cp == 0x08E2 || (cp >= 0x10D30 && cp <= 0x10D39) ||
         (cp >= 0x10E60 && cp <= 0x10E7E);
}

bool is_european_number(char32_t cp) { return (cp >= U'0' && cp <= U'9') || (cp >= 0x06F0 && cp <= 0x06F9); }

bool mixes_number_kinds(std::u32string_view label) {
  bool an = false;
  bool en = false;
  for (char32_t cp : label) {
    an = an || is_arabic_number(cp);
    en = en || is_european_number(cp);
  }
  return an && en;
}

// Code points inside those blocks whose bidi class is not R, AL or AN: combining marks (NSM),
// European digits (EN) and a few separators and symbols (ET, CS, ON).
struct Range {
  char32_t first;
  char32_t last;
};
constexpr Range kNotRtlInRtlBlocks[] = {
    {0x0591, 0x05BD}, {0x05BF, 0x05BF}, {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05C7},
    {0x0609, 0x060A}, {0x060C, 0x060C}, {0x060E, 0x061A}, {0x064B, 0x065F}, {0x066A, 0x066A},
    {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DE, 0x06E4}, {0x06E7, 0x06ED}, {0x06F0, 0x06F9},
    {0x0711, 0x0711}, {0x0730, 0x074A}, {0x07A6, 0x07B0}, {0x07EB, 0x07F3}, {0x07F6, 0x07F9},
    {0x07FD, 0x07FD}, {0x0816, 0x0819}, {0x081B, 0x0823}, {0x0825, 0x0827}, {0x0829, 0x082D},
    {0x0859, 0x085B}, {0x0897, 0x089F}, {0x08CA, 0x08E1}, {0x08E3, 0x08FF}, {0xFB1E, 0xFB1E},
    {0xFB29, 0xFB29}, {0xFD3E, 0xFD3F}, {0xFDFD, 0xFDFD},
};

bool has_rtl(std::u32string_view label) {
  for (char32_t cp : label) {
    if (!is_rtl_code_point(cp)) continue;
    bool excluded = false;
    for (const auto& r : kNotRtlInRtlBlocks) excluded = excluded || (cp >= r.first && cp <= r.last);
    if (!excluded) return true;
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

// Every "xn--" label the backend hands back must be the canonical encoding of a valid label: the
// backend passes through A-labels that mapping produced ("ｘｎ--…") without its round trip.
lindra::Result<void> verify_ace_labels(std::string_view ascii) {
  std::size_t start = 0;
  while (start <= ascii.size()) {
    auto dot = ascii.find('.', start);
    if (dot == std::string_view::npos) dot = ascii.size();
    const std::string_view part = ascii.substr(start, dot - start);
    if (starts_with_ace_prefix(part)) {
      const std::string lower = to_ascii_lower(part);
      const auto decoded = punycode_decode(std::string_view(lower).substr(4));
      bool ascii_only = true;
      if (decoded) {
        for (char32_t cp : *decoded) ascii_only = ascii_only && cp < 0x80;
      }
      if (!decoded || ascii_only) return lindra::fail("invalid domain (bad Punycode label)");
      const auto again = platform_label_to_ascii(to_utf8(*decoded));
      if (!again.ok || to_ascii_lower(again.ascii) != lower) {
        return lindra::fail("invalid domain (Punycode label is not a valid label in canonical form)");
      }
    }
    start = dot + 1;
  }
  return {};
}

// The backend applies two IDNA2008 rules that the URL parser's domain-to-ASCII leaves out: the
// hyphen placement rule and the 63-octet label limit. For such a label we hand the backend only
// its non-ASCII stretches, each with the ASCII letter, digit, '<', '=' or '>' before it (those may
// compose with a following combining mark), and handle the ASCII between them here, where it
// only needs lower-casing. Not for labels with right-to-left text: their bidi rule spans the
// whole label, so checking pieces would prove nothing.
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
    if (auto verified = verify_ace_labels(mapped.ascii); !verified) return std::unexpected(verified.error());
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
  // Mapping may have spelt an A-label ("ｘｎ--…"); it must then be a valid one.
  if (result.unicode.size() >= 4 && result.unicode.compare(0, 4, U"xn--") == 0) {
    if (result.ascii.rfind("xn--xn--", 0) == 0) return lindra::fail("invalid domain (bad Punycode label)");
    if (auto verified = verify_ace_labels(result.ascii); !verified) return std::unexpected(verified.error());
  }
  return result;
}

// Maps and checks one label that holds non-ASCII text.
lindra::Result<Label> map_unicode_label(std::string_view label) {
  const auto mapped = platform_label_to_ascii(label);
  if (!mapped.ok) {
    if (mapped.refusal != IdnaRefusal::kInvalid) return map_label_in_pieces(label, mapped.detail);
    return lindra::fail("invalid domain (" + mapped.detail + ")");
  }
  if (auto verified = verify_ace_labels(mapped.ascii); !verified) return std::unexpected(verified.error());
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

// The two code points that map to '-' are mapped before the library sees the domain, so that the
// hyphen rule the library applies, and the URL parser does not, can be worked around
// (map_label_in_pieces).
std::string premap_hyphens(std::string_view domain) {
  struct Mapping {
    std::string_view from;
    std::string_view to;
  };
  static constexpr Mapping kMappings[] = {
      {"\xEF\xBC\x8D", "-"},  // U+FF0D FULLWIDTH HYPHEN-MINUS
      {"\xEF\xB9\xA3", "-"},  // U+FE63 SMALL HYPHEN-MINUS
  };
  std::string out;
  out.reserve(domain.size());
  for (std::size_t i = 0; i < domain.size();) {
    bool mapped = false;
    for (const auto& m : kMappings) {
      if (domain.substr(i, m.from.size()) == m.from) {
        out += m.to;
        i += m.from.size();
        mapped = true;
        break;
      }
    }
    if (!mapped) out += domain[i++];
  }
  return out;
}

// RFC 5893 rules 1 and 6 for a label without right-to-left text in a bidi domain name: it must
// start with a letter (bidi class L) and end with a letter or a digit (L or EN). Without bidi
// data for the rest of Unicode only ASCII ends are judged; a non-ASCII end is taken to be a
// letter. Rule 5 holds by construction: such a label has no R, AL or AN.
bool ltr_label_passes_bidi_rule(std::u32string_view label) {
  if (label.empty()) return true;
  auto letter = [](char32_t c) { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); };
  auto digit = [](char32_t c) { return c >= U'0' && c <= U'9'; };
  const char32_t first = label.front();
  const char32_t last = label.back();
  return ((first >= 0x80 && !is_european_number(first)) || letter(first)) &&
         (last >= 0x80 || letter(last) || digit(last));
}

}  // namespace

lindra::Result<std::string> labelwise_domain_to_ascii(std::string_view domain) {
  const std::string premapped = premap_hyphens(domain);
  domain = premapped;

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
    if (has_rtl(label.unicode) && mixes_number_kinds(label.unicode)) {
      return lindra::fail("invalid domain (label breaks the bidi rule)");
    }
    bidi_domain = bidi_domain || has_rtl(label.unicode);
    labels.push_back(std::move(label));
  }

  std::string result;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (bidi_domain && !has_rtl(labels[i].unicode) && !ltr_label_passes_bidi_rule(labels[i].unicode)) {
      return lindra::fail("invalid domain (label breaks the bidi rule)");
    }
    if (i != 0) result += '.';
    result += labels[i].ascii;
  }
  return result;
}

}  // namespace lindra::url
