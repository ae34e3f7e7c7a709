// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace lindra::url {

// The part of ICU's C API that domain-to-ASCII uses, declared here rather than taken from ICU's
// headers: Windows has no such headers for MinGW, and there the functions come from the system's
// icu.dll at run time. On Linux idna_linux.cpp checks these declarations against ICU's own.
struct IcuIdna;  // ICU's UIDNA: immutable once opened, safe to share between threads

struct IcuIdnaInfo {  // ICU's UIDNAInfo
  std::int16_t size = sizeof(IcuIdnaInfo);
  std::int8_t is_transitional_different = 0;
  std::int8_t reserved_b3 = 0;
  std::uint32_t errors = 0;
  std::int32_t reserved_i2 = 0;
  std::int32_t reserved_i3 = 0;
};

namespace icu {
// Options of uidna_openUTS46.
inline constexpr std::uint32_t kCheckBidi = 0x4;
inline constexpr std::uint32_t kCheckContextJ = 0x8;
inline constexpr std::uint32_t kNontransitionalToAscii = 0x10;
inline constexpr std::uint32_t kNontransitionalToUnicode = 0x20;

// Error bits of IcuIdnaInfo::errors.
inline constexpr std::uint32_t kErrorEmptyLabel = 0x1;
inline constexpr std::uint32_t kErrorLabelTooLong = 0x2;
inline constexpr std::uint32_t kErrorDomainNameTooLong = 0x4;
inline constexpr std::uint32_t kErrorLeadingHyphen = 0x8;
inline constexpr std::uint32_t kErrorTrailingHyphen = 0x10;
inline constexpr std::uint32_t kErrorHyphen34 = 0x20;
inline constexpr std::uint32_t kErrorLeadingCombiningMark = 0x40;
inline constexpr std::uint32_t kErrorDisallowed = 0x80;
inline constexpr std::uint32_t kErrorPunycode = 0x100;
inline constexpr std::uint32_t kErrorLabelHasDot = 0x200;
inline constexpr std::uint32_t kErrorInvalidAceLabel = 0x400;
inline constexpr std::uint32_t kErrorBidi = 0x800;
inline constexpr std::uint32_t kErrorContextJ = 0x1000;

// UErrorCode values the caller tells apart; any value above zero is a failure.
inline constexpr int kZeroError = 0;
inline constexpr int kBufferOverflowError = 15;
}  // namespace icu

// Pointers to uidna_openUTS46, uidna_nameToUnicode (UTF-16; ICU's UChar is 16 bits wide on
// every platform, wchar_t on Windows, char16_t elsewhere, with the same layout) and u_getVersion.
struct IcuIdnaFunctions {
  IcuIdna* (*open_uts46)(std::uint32_t options, int* error);
  std::int32_t (*name_to_unicode)(const IcuIdna* idna, const char16_t* name, std::int32_t length, char16_t* dest,
                                  std::int32_t capacity, IcuIdnaInfo* info, int* error);
  void (*get_version)(std::uint8_t version[4]);
};

// An opened UTS 46 processor with the options the URL parser needs: non-transitional, CheckBidi
// and CheckJoiners on, STD3 rules off. Fails when ICU cannot open one.
class IcuUts46 {
 public:
  static lindra::Result<IcuUts46> open(const IcuIdnaFunctions& functions);

  // Domain to ASCII of a domain with non-ASCII text: UTS 46 ToUnicode through ICU, then
  // every non-ASCII label encoded with our own Punycode. ICU's ToASCII encodes too, but refuses
  // labels over 1,000 code points, which the URL parser accepts. The error bits of the checks the
  // parser leaves out (CheckHyphens, VerifyDnsLength) are ignored. `domain` is well-formed UTF-8.
  lindra::Result<std::string> domain_to_ascii(std::string_view domain) const;

  // "ICU 72.1": the version of the ICU in use.
  std::string describe() const;

 private:
  IcuUts46(const IcuIdnaFunctions& functions, const IcuIdna* idna) : functions_(&functions), idna_(idna) {}

  const IcuIdnaFunctions* functions_;
  const IcuIdna* idna_;  // never closed: one per process, kept until it ends
};

}  // namespace lindra::url
