// SPDX-License-Identifier: MIT
#include "url/icu_uts46.hpp"

#include <string>

#include "url/punycode.hpp"
#include "url/utf8.hpp"

namespace lindra::url {
namespace {

// The URL parser runs UTS 46 with CheckHyphens and VerifyDnsLength off; ICU has no switch for
// either and reports their findings as errors, so these bits do not refuse a domain.
constexpr std::uint32_t kUncheckedErrors = icu::kErrorEmptyLabel | icu::kErrorLabelTooLong |
                                           icu::kErrorDomainNameTooLong | icu::kErrorLeadingHyphen |
                                           icu::kErrorTrailingHyphen | icu::kErrorHyphen34;

std::string describe_errors(std::uint32_t errors) {
  struct Name {
    std::uint32_t bit;
    const char* text;
  };
  static constexpr Name kNames[] = {
      {icu::kErrorLeadingCombiningMark, "label starts with a combining mark"},
      {icu::kErrorDisallowed, "disallowed code point"},
      {icu::kErrorPunycode, "bad Punycode label"},
      {icu::kErrorLabelHasDot, "Punycode label decodes to a dot"},
      {icu::kErrorInvalidAceLabel, "Punycode label is not a valid label in canonical form"},
      {icu::kErrorBidi, "label breaks the bidi rule"},
      {icu::kErrorContextJ, "joiner out of context"},
  };
  for (const auto& name : kNames) {
    if ((errors & name.bit) != 0) return name.text;
  }
  return "IDNA error bits " + std::to_string(errors);
}

std::u16string to_utf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const char32_t cp = next_code_point(utf8, pos);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// ICU's output is well-formed UTF-16 when it reports no error; a lone surrogate is refused anyway.
lindra::Result<std::u32string> to_utf32(std::u16string_view utf16) {
  std::u32string out;
  out.reserve(utf16.size());
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      out += static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (utf16[++i] - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return lindra::fail("invalid domain (IDNA library returned a lone surrogate)");
    } else {
      out += unit;
    }
  }
  return out;
}

lindra::Result<std::string> encode_uts46_label(std::u32string_view label) {
  bool ascii = true;
  for (char32_t cp : label) ascii = ascii && cp < 0x80;
  if (ascii) {
    // What ToUnicode leaves starting with "xn--" is either an A-label whose decoding spelt
    // "xn--" again or one ICU could not decode (reported as an error before this): both invalid.
    if (label.size() >= 4 && label.compare(0, 4, U"xn--") == 0) {
      return lindra::fail("invalid domain (Punycode label decodes to another Punycode label)");
    }
    return std::string(label.begin(), label.end());
  }
  auto encoded = punycode_encode(label);
  if (!encoded) return lindra::fail("invalid domain (label cannot be encoded)");
  return "xn--" + *encoded;
}

}  // namespace

lindra::Result<IcuUts46> IcuUts46::open(const IcuIdnaFunctions& functions) {
  int error = icu::kZeroError;
  IcuIdna* idna = functions.open_uts46(
      icu::kCheckBidi | icu::kCheckContextJ | icu::kNontransitionalToAscii | icu::kNontransitionalToUnicode, &error);
  if (error > icu::kZeroError || idna == nullptr) {
    return lindra::fail("cannot open ICU's UTS 46 processing (error " + std::to_string(error) + ")");
  }
  return IcuUts46(functions, idna);
}

std::string IcuUts46::describe() const {
  std::uint8_t version[4] = {};
  functions_->get_version(version);
  // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a chain of string '+'.
  std::string text = "ICU ";
  text += std::to_string(version[0]);
  text += '.';
  text += std::to_string(version[1]);
  if (version[2] != 0) {
    text += '.';
    text += std::to_string(version[2]);
  }
  return text;
}

lindra::Result<std::string> IcuUts46::domain_to_ascii(std::string_view domain) const {
  const std::u16string input = to_utf16(domain);
  // Mapping rarely makes a domain longer than twice its length; a longer one costs a second call.
  std::u16string output(input.size() * 2 + 16, u'\0');
  IcuIdnaInfo info;
  int error = icu::kZeroError;
  auto length = functions_->name_to_unicode(idna_, input.data(), static_cast<std::int32_t>(input.size()),
                                            output.data(), static_cast<std::int32_t>(output.size()), &info, &error);
  if (error == icu::kBufferOverflowError && length > 0) {
    output.assign(static_cast<std::size_t>(length), u'\0');
    info = IcuIdnaInfo{};
    error = icu::kZeroError;
    length = functions_->name_to_unicode(idna_, input.data(), static_cast<std::int32_t>(input.size()), output.data(),
                                         static_cast<std::int32_t>(output.size()), &info, &error);
  }
  if (error > icu::kZeroError || length < 0 || static_cast<std::size_t>(length) > output.size()) {
    return lindra::fail("invalid domain (IDNA library error " + std::to_string(error) + ")");
  }
  if ((info.errors & ~kUncheckedErrors) != 0) {
    return lindra::fail("invalid domain (" + describe_errors(info.errors & ~kUncheckedErrors) + ")");
  }
  output.resize(static_cast<std::size_t>(length));

  auto unicode = to_utf32(output);
  if (!unicode) return std::unexpected(unicode.error());
  std::string result;
  std::size_t start = 0;
  while (true) {
    auto dot = unicode->find(U'.', start);
    const bool last = dot == std::u32string::npos;
    if (last) dot = unicode->size();
    auto label = encode_uts46_label(std::u32string_view(*unicode).substr(start, dot - start));
    if (!label) return std::unexpected(label.error());
    result += *label;
    if (last) break;
    result += '.';
    start = dot + 1;
  }
  return result;
}

}  // namespace lindra::url
