// SPDX-License-Identifier: MIT
#include "url/percent_encoding.hpp"

#include <array>
#include <cstdint>

namespace lindra::url {
namespace {

// One bit per set for each ASCII byte, built once at compile time.
constexpr std::uint8_t bit(EncodeSet s) { return static_cast<std::uint8_t>(1u << static_cast<int>(s)); }

constexpr std::array<std::uint8_t, 128> make_table() {
  std::array<std::uint8_t, 128> t{};
  const std::uint8_t all = bit(EncodeSet::kC0Control) | bit(EncodeSet::kFragment) | bit(EncodeSet::kQuery) |
                           bit(EncodeSet::kSpecialQuery) | bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  for (int c = 0; c < 0x20; ++c) t[c] = all;
  t[0x7F] = all;
  const std::uint8_t query_and_up = bit(EncodeSet::kQuery) | bit(EncodeSet::kSpecialQuery) |
                                    bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  const std::uint8_t fragment_and_up = query_and_up | bit(EncodeSet::kFragment);
  for (char c : {' ', '"', '<', '>'}) t[static_cast<unsigned char>(c)] = fragment_and_up;
  t['`'] = bit(EncodeSet::kFragment) | bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  t['#'] = query_and_up;
  t['\''] = bit(EncodeSet::kSpecialQuery);
  const std::uint8_t path_and_up = bit(EncodeSet::kPath) | bit(EncodeSet::kUserinfo);
  for (char c : {'?', '^', '{', '}'}) t[static_cast<unsigned char>(c)] = path_and_up;
  for (char c : {'/', ':', ';', '=', '@', '[', '\\', ']', '|'}) t[static_cast<unsigned char>(c)] = bit(EncodeSet::kUserinfo);
  return t;
}

constexpr auto kTable = make_table();
constexpr char kHex[] = "0123456789ABCDEF";

}  // namespace

bool in_encode_set(unsigned char c, EncodeSet set) { return c >= 0x80 || (kTable[c] & bit(set)) != 0; }

void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  } else {
    out += static_cast<char>(c);
  }
}

void append_encoded(std::string& out, std::string_view bytes, EncodeSet set) {
  // Runs that need no encoding are copied whole.
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t run = i;
    while (run < bytes.size() && !in_encode_set(static_cast<unsigned char>(bytes[run]), set)) ++run;
    out.append(bytes.substr(i, run - i));
    if (run == bytes.size()) break;
    append_encoded(out, static_cast<unsigned char>(bytes[run]), set);
    i = run + 1;
  }
}

std::string percent_decode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    if (input[i] == '%' && i + 2 < input.size() && is_ascii_hex_digit(input[i + 1]) &&
        is_ascii_hex_digit(input[i + 2])) {
      out += static_cast<char>(hex_value(input[i + 1]) * 16 + hex_value(input[i + 2]));
      i += 2;
    } else {
      out += input[i];
    }
  }
  return out;
}

}  // namespace lindra::url
