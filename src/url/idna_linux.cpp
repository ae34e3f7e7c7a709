// SPDX-License-Identifier: MIT
#include <idn2.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "url/idna_backend.hpp"

namespace lindra::url {

IdnaLabelResult platform_label_to_ascii(std::string_view utf8_label) {
  IdnaLabelResult result;
  if (utf8_label.find('\0') != std::string_view::npos) {
    // libidn2 reads up to the first NUL; the rest of the label would be lost, not refused.
    result.detail = "NUL in label";
    return result;
  }
  const std::string input(utf8_label);
  char* raw = nullptr;
  // IDN2_NONTRANSITIONAL selects UTS 46 mapping with non-transitional processing; without
  // IDN2_USE_STD3_ASCII_RULES the STD3-only restrictions are off. The label checks that follow
  // the mapping are libidn2's IDNA2008 ones, which are stricter than UTS 46 for some symbols.
  // Its A-label round trip refuses labels with ASCII such as '=' that UTS 46 allows; the caller
  // checks every "xn--" label it gets back instead (idna.cpp).
  const int rc = idn2_to_ascii_8z(input.c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT | IDN2_NO_ALABEL_ROUNDTRIP);
  const std::unique_ptr<char, decltype(&std::free)> output(raw, &std::free);
  if (rc == IDN2_OK) {
    result.ok = true;
    result.ascii = output.get();
    return result;
  }
  switch (rc) {
    case IDN2_HYPHEN_STARTEND:
    case IDN2_2HYPHEN:
      result.refusal = IdnaRefusal::kHyphenPlacement;
      break;
    case IDN2_TOO_BIG_LABEL:
    case IDN2_TOO_BIG_DOMAIN:
    case IDN2_PUNYCODE_BIG_OUTPUT:  // its encoder stops at 63 octets
      result.refusal = IdnaRefusal::kLabelTooLong;
      break;
    default:
      result.refusal = IdnaRefusal::kInvalid;
      break;
  }
  result.detail = idn2_strerror(rc);
  return result;
}

}  // namespace lindra::url
