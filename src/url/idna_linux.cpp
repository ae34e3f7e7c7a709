// SPDX-License-Identifier: MIT
#include <unicode/uidna.h>
#include <unicode/uversion.h>

#include <cstddef>

#include "url/icu_uts46.hpp"
#include "url/idna_backend.hpp"

namespace lindra::url {
namespace {

// The declarations in icu_uts46.hpp, which Windows uses without ICU's headers, must match ICU's.
static_assert(sizeof(UIDNAInfo) == sizeof(IcuIdnaInfo) && offsetof(UIDNAInfo, errors) == offsetof(IcuIdnaInfo, errors));
// name_to_unicode hands its char16_t buffers to ICU without conversion, so the two character types
// must have the same width.
static_assert(sizeof(UChar) == sizeof(char16_t) && sizeof(UErrorCode) == sizeof(int));
static_assert(UIDNA_CHECK_BIDI == icu::kCheckBidi && UIDNA_CHECK_CONTEXTJ == icu::kCheckContextJ &&
              UIDNA_NONTRANSITIONAL_TO_ASCII == icu::kNontransitionalToAscii &&
              UIDNA_NONTRANSITIONAL_TO_UNICODE == icu::kNontransitionalToUnicode);
// Error bits pass through untranslated in the info structure, so each bit tested on the other side
// must have ICU's own value.
static_assert(UIDNA_ERROR_EMPTY_LABEL == icu::kErrorEmptyLabel && UIDNA_ERROR_LABEL_TOO_LONG == icu::kErrorLabelTooLong &&
              UIDNA_ERROR_DOMAIN_NAME_TOO_LONG == icu::kErrorDomainNameTooLong &&
              UIDNA_ERROR_LEADING_HYPHEN == icu::kErrorLeadingHyphen &&
              UIDNA_ERROR_TRAILING_HYPHEN == icu::kErrorTrailingHyphen && UIDNA_ERROR_HYPHEN_3_4 == icu::kErrorHyphen34 &&
              UIDNA_ERROR_LEADING_COMBINING_MARK == icu::kErrorLeadingCombiningMark &&
              UIDNA_ERROR_DISALLOWED == icu::kErrorDisallowed && UIDNA_ERROR_PUNYCODE == icu::kErrorPunycode &&
              UIDNA_ERROR_LABEL_HAS_DOT == icu::kErrorLabelHasDot &&
              UIDNA_ERROR_INVALID_ACE_LABEL == icu::kErrorInvalidAceLabel && UIDNA_ERROR_BIDI == icu::kErrorBidi &&
              UIDNA_ERROR_CONTEXTJ == icu::kErrorContextJ);
static_assert(sizeof(UVersionInfo) == 4 && U_ZERO_ERROR == icu::kZeroError && U_BUFFER_OVERFLOW_ERROR == icu::kBufferOverflowError);

IcuIdna* open_uts46(std::uint32_t options, int* error) {
  // ICU functions return at once when handed a failure code, so the code has to start as
  // U_ZERO_ERROR.
  UErrorCode code = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(options, &code);
  *error = code;
  // IcuIdna is only a handle type here: name_to_unicode casts it back to UIDNA before ICU uses it.
  return reinterpret_cast<IcuIdna*>(idna);
}

std::int32_t name_to_unicode(const IcuIdna* idna, const char16_t* name, std::int32_t length, char16_t* dest,
                             std::int32_t capacity, IcuIdnaInfo* info, int* error) {
  UErrorCode code = U_ZERO_ERROR;
  // ICU fills the caller's info through this cast, which relies on the size and offset asserted
  // above. ICU also reads the structure's size member, so the caller must have set it.
  const auto written = uidna_nameToUnicode(reinterpret_cast<const UIDNA*>(idna), name, length, dest, capacity,
                                           reinterpret_cast<UIDNAInfo*>(info), &code);
  *error = code;
  // On U_BUFFER_OVERFLOW_ERROR this is the full length needed, which can exceed capacity, so the
  // error has to be checked before the length is used to read dest.
  return written;
}

void get_version(std::uint8_t version[4]) { u_getVersion(version); }

constexpr IcuIdnaFunctions kLinkedIcu = {&open_uts46, &name_to_unicode, &get_version};

// ICU is linked: WebKitGTK already loads libicuuc into the process.
const lindra::Result<IcuUts46>& linked_uts46() {
  // Opened on first use and kept for the life of the process. A failure is kept too, so later
  // calls report the same error without another attempt.
  static const lindra::Result<IcuUts46> uts46 = IcuUts46::open(kLinkedIcu);
  return uts46;
}

}  // namespace

lindra::Result<std::string> platform_domain_to_ascii(std::string_view domain) {
  const auto& uts46 = linked_uts46();
  if (!uts46) return std::unexpected(uts46.error());
  return uts46->domain_to_ascii(domain);
}

IdnaLibrary platform_idna_library() {
  const auto& uts46 = linked_uts46();
  // The flag stays true when opening failed; only the text then tells, by carrying the error
  // message.
  return {true, uts46 ? uts46->describe() : "ICU (" + uts46.error().message + ")"};
}

}  // namespace lindra::url
