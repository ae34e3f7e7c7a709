/*
 * Converts between bytes and Z85 text one group at a time, passing each group through an integer.
 * Both directions share kAlphabet: the encoder indexes it by digit, and the decoder uses a reverse
 * table built from it at compile time.
 */
#include "bridge/z85.hpp"

#include <array>

namespace lindra::bridge {
namespace {

constexpr std::string_view kAlphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
static_assert(kAlphabet.size() == 85);

// Maps each byte value to its digit, 0 to 84, or to -1 when it is not in the alphabet. The cast to
// unsigned char keeps the index from going negative where char is signed.
constexpr std::array<std::int8_t, 256> make_decoder() {
  std::array<std::int8_t, 256> table{};
  for (auto& entry : table) entry = -1;
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}
constexpr auto kDecoder = make_decoder();

}  // namespace

Result<std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return fail("Z85 encodes whole groups of 4 bytes; got " + std::to_string(bytes.size()) + " bytes");
  }
  std::string text(bytes.size() / 4 * 5, '\0');
  for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | bytes[group * 4 + i];
    // Remainders come out lowest digit first, so the group is filled from its end. Bytes 0, 0, 0,
    // 86 make 86, which gives 1, then 1, then zeros: "00011".
    for (std::size_t i = 5; i-- > 0;) {
      text[group * 5 + i] = kAlphabet[value % 85];
      value /= 85;
    }
  }
  return text;
}

Result<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
  if (text.size() % 5 != 0) {
    return fail("Z85 text comes in groups of 5 characters; got " + std::to_string(text.size()));
  }
  std::vector<std::uint8_t> bytes(text.size() / 5 * 4);
  for (std::size_t group = 0; group < text.size() / 5; ++group) {
    std::uint64_t value = 0;  // five digits can exceed 32 bits; such groups are refused below
    for (std::size_t i = 0; i < 5; ++i) {
      const auto digit = kDecoder[static_cast<unsigned char>(text[group * 5 + i])];
      if (digit < 0) return fail("invalid Z85 character at offset " + std::to_string(group * 5 + i));
      value = value * 85 + static_cast<std::uint64_t>(digit);
    }
    // Five digits reach 85^5 - 1 = 4437053124, above the 4294967295 that four bytes can hold.
    if (value > 0xFFFF'FFFFu) return fail("Z85 group at offset " + std::to_string(group * 5) + " overflows");
    for (std::size_t i = 4; i-- > 0;) {
      bytes[group * 4 + i] = static_cast<std::uint8_t>(value & 0xFF);
      value >>= 8;
    }
  }
  return bytes;
}

}  // namespace lindra::bridge
