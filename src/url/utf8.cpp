// SPDX-License-Identifier: MIT
#include "url/utf8.hpp"

#include <cstdint>

namespace lindra::url {
namespace {

// Runs the byte-wise UTF-8 decoder of the Encoding Standard. `emit(begin, end)` receives each
// well-formed sequence as a byte range; `emit_replacement()` is called for each error.
template <class Emit, class Replace>
void decode(std::string_view bytes, Emit&& emit, Replace&& emit_replacement) {
  // `needed` counts the continuation bytes the current lead byte calls for, `seen` those read so
  // far, and `start` marks the lead byte. `lower` and `upper` bound the next continuation byte;
  // they are narrowed only for the second byte of some sequences and then reset.
  std::size_t needed = 0;
  std::size_t seen = 0;
  std::size_t start = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (needed == 0) {
      start = i;
      if (b < 0x80) {
        emit(i, i + 1);
      } else if (b >= 0xC2 && b <= 0xDF) {
        // C0 and C1 could only begin overlong two-byte forms, so they fall through to the error
        // branch.
        needed = 1;
      } else if (b >= 0xE0 && b <= 0xEF) {
        // The narrowed second byte rules out overlong forms after E0 (below U+0800) and surrogates
        // after ED (from U+D800).
        if (b == 0xE0) lower = 0xA0;
        if (b == 0xED) upper = 0x9F;
        needed = 2;
      } else if (b >= 0xF0 && b <= 0xF4) {
        // Likewise F0 must not encode anything below U+10000, and F4 nothing above U+10FFFF.
        if (b == 0xF0) lower = 0x90;
        if (b == 0xF4) upper = 0x8F;
        needed = 3;
      } else {
        emit_replacement();
      }
      ++i;
      continue;
    }
    if (b < lower || b > upper) {
      // The byte is not consumed: it starts over as a new sequence.
      needed = seen = 0;
      lower = 0x80;
      upper = 0xBF;
      // With `needed` back at 0 the same byte is read as a lead byte next, so the loop still
      // advances. E2 82 41 gives one replacement and then "A".
      emit_replacement();
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    ++i;
    if (++seen == needed) {
      emit(start, i);
      needed = seen = 0;
    }
  }
  // Input that ends inside a sequence counts as one error, however many of its bytes were present.
  if (needed != 0) emit_replacement();
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
  // Each ASCII byte is a whole sequence, so decoding can start at the first other byte without
  // losing state.
  if (i == bytes.size()) return true;
  bool ok = true;
  decode(bytes.substr(i), [](std::size_t, std::size_t) {}, [&] { ok = false; });
  return ok;
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  decode(
      bytes, [&](std::size_t b, std::size_t e) { out.append(bytes.substr(b, e - b)); },
      [&] { out.append(kReplacementCharacter); });
  return out;
}

// Nothing is checked here: `pos` must be inside the string, at the first byte of a well-formed
// sequence. E2 82 AC gives 0x2000 | 0x80 | 0x2C, which is U+20AC, and moves `pos` by 3.
char32_t next_code_point(std::string_view s, std::size_t& pos) {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  auto cont = [&](std::size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[pos + k]) & 0x3F); };
  char32_t cp;
  if (b0 < 0x80) {
    cp = b0;
    pos += 1;
  } else if (b0 < 0xE0) {
    cp = (static_cast<char32_t>(b0 & 0x1F) << 6) | cont(1);
    pos += 2;
  } else if (b0 < 0xF0) {
    cp = (static_cast<char32_t>(b0 & 0x0F) << 12) | (cont(1) << 6) | cont(2);
    pos += 3;
  } else {
    cp = (static_cast<char32_t>(b0 & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
    pos += 4;
  }
  return cp;
}

// The inverse of next_code_point(): U+00E9 becomes C3 A9. Surrogates and values above U+10FFFF are
// not rejected, so the caller must not pass them if the output is to stay well-formed.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace lindra::url
