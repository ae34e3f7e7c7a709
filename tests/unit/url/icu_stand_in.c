/* SPDX-License-Identifier: MIT
 * A stand-in for Windows's icu.dll, for the loader tests under Wine (whose prefixes have no
 * icu.dll). It exports the three functions the URL parser binds, under icu.dll's unversioned names,
 * and says it is ICU 99.1 so that a test can tell it was loaded. UTS 46 it does only in part:
 * ASCII letters are lower-cased, everything else is kept, and a label that mixes ASCII letters
 * with Hebrew letters gets the bidi error bit, as ICU gives it. */
#include <stdint.h>

typedef struct {
  int16_t size;
  int8_t is_transitional_different;
  int8_t reserved_b3;
  uint32_t errors;
  int32_t reserved_i2;
  int32_t reserved_i3;
} IdnaInfo;

static int stand_in_instance;

__declspec(dllexport) void* uidna_openUTS46(uint32_t options, int* error) {
  (void)options;
  if (*error > 0) return 0;
  return &stand_in_instance;
}

__declspec(dllexport) int32_t uidna_nameToUnicode(const void* idna, const uint16_t* name, int32_t length,
                                                  uint16_t* dest, int32_t capacity, IdnaInfo* info, int* error) {
  if (idna != &stand_in_instance || info == 0 || length < 0) {
    *error = 1; /* U_ILLEGAL_ARGUMENT_ERROR */
    return 0;
  }
  info->errors = 0;
  int latin = 0;
  int hebrew = 0;
  for (int32_t i = 0; i < length; ++i) {
    uint16_t c = name[i];
    if (c >= 'A' && c <= 'Z') c = (uint16_t)(c + 32);
    if (c >= 'a' && c <= 'z') latin = 1;
    if (c >= 0x05D0 && c <= 0x05EA) hebrew = 1;
    if (c == '.') {
      if (latin && hebrew) info->errors |= 0x800;
      latin = hebrew = 0;
    }
    if (i < capacity) dest[i] = c;
  }
  if (latin && hebrew) info->errors |= 0x800;
  if (length > capacity) *error = 15; /* U_BUFFER_OVERFLOW_ERROR */
  return length;
}

__declspec(dllexport) void u_getVersion(uint8_t version[4]) {
  version[0] = 99;
  version[1] = 1;
  version[2] = 0;
  version[3] = 0;
}
