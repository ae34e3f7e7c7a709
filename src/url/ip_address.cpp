// SPDX-License-Identifier: MIT
#include "url/ip_address.hpp"

#include <optional>
#include <utility>
#include <vector>

#include "url/percent_encoding.hpp"

namespace lindra::url {
namespace {

// Values past 2^32 only need to compare as "too big", so they saturate here.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

// The IPv4 number parser; nothing on failure.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  int radix = 10;
  // The prefix picks the radix and is dropped. What remains may be empty, which gives 0: both "0x"
  // and "0" parse as zero. "010" is octal 8, while "08" fails because 8 is no octal digit.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (char c : input) {
    int digit;
    if (radix == 16 && is_ascii_hex_digit(c)) {
      digit = hex_value(c);
    } else if (radix == 10 && is_ascii_digit(c)) {
      digit = c - '0';
    } else if (radix == 8 && c >= '0' && c <= '7') {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    // Clamping after each digit keeps the next step below 2^45, so a digit string of any length
    // cannot wrap around 64 bits to a small value.
    if (value > kSaturated) value = kSaturated;
  }
  return value;
}

// Splits on '.', stopping after six parts: more than five can never make an address (one empty
// last part may be dropped, then at most four remain), and a long host stays cheap to refuse.
void split_on_dots(std::string_view input, std::vector<std::string_view>& parts) {
  std::size_t start = 0;
  while (parts.size() < 6) {
    const auto dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

}  // namespace

// One trailing dot is ignored, so "1.2.3.4." counts, while "a.." does not because its last label
// is still empty.
bool ends_in_a_number(std::string_view domain) {
  if (!domain.empty() && domain.back() == '.') {
    if (domain.size() == 1) return false;
    domain.remove_suffix(1);
  }
  const auto dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  // Digits alone are enough, even where the number parser refuses them: "09" is bad octal but
  // still counts as a number here.
  if (all_digits) return true;
  return parse_ipv4_number(last).has_value();
}

lindra::Result<std::uint32_t> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts;
  parts.reserve(4);
  split_on_dots(input, parts);
  // split_on_dots pushes at least one part, so back() has an element to read. An empty input keeps
  // its single empty part, which then fails as a number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return lindra::fail("invalid IPv4 address (more than four parts)");
  std::uint64_t numbers[4] = {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto n = parse_ipv4_number(parts[i]);
    if (!n) return lindra::fail("invalid IPv4 address (not a number)");
    numbers[i] = *n;
  }
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (numbers[i] > 255) return lindra::fail("invalid IPv4 address (part out of range)");
  }
  const std::size_t n = parts.size();
  // The last part fills all the bytes the earlier parts leave: with one part the limit is 2^32,
  // with two 2^24, with four 2^8.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - n));
  if (numbers[n - 1] >= limit) return lindra::fail("invalid IPv4 address (out of range)");
  std::uint64_t address = numbers[n - 1];
  // Earlier parts take the bytes from the top down. "1.2.3" gives 3 + (1 << 24) + (2 << 16), which
  // is 1.2.0.3.
  for (std::size_t i = 0; i + 1 < n; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

lindra::Result<Ipv6Address> parse_ipv6(std::string_view input) {
  Ipv6Address address{};
  int piece_index = 0;
  // Index of the first piece after "::", or -1 while none has been seen. The "::" itself takes one
  // index, so it stands for at least one zero piece.
  int compress = -1;
  std::size_t p = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) { return i < n ? input[i] : '\0'; };
  auto invalid = [](const char* why) { return lindra::fail(std::string("invalid IPv6 address (") + why + ")"); };

  if (at(p) == ':') {
    if (at(p + 1) != ':' || p + 1 >= n) return invalid("leading single colon");
    p += 2;
    compress = ++piece_index;
  }
  while (p < n) {
    if (piece_index == 8) return invalid("too many pieces");
    // The colon that ends a piece is consumed with that piece, so a colon found here is the second
    // of a "::".
    if (input[p] == ':') {
      if (compress != -1) return invalid("more than one \"::\"");
      ++p;
      compress = ++piece_index;
      continue;
    }
    unsigned value = 0;
    int length = 0;
    while (length < 4 && p < n && is_ascii_hex_digit(input[p])) {
      value = value * 16 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    if (p < n && input[p] == '.') {
      if (length == 0) return invalid("empty IPv4 part");
      // The digits were read as hex, so step back and read them again as decimal.
      p -= static_cast<std::size_t>(length);
      // An IPv4 tail fills two pieces, so it can start at index 6 at the latest.
      if (piece_index > 6) return invalid("IPv4 part in the wrong place");
      int numbers_seen = 0;
      while (p < n) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return invalid("bad IPv4 part");
          }
        }
        if (p >= n || !is_ascii_digit(input[p])) return invalid("bad IPv4 part");
        while (p < n && is_ascii_digit(input[p])) {
          const int number = input[p] - '0';
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          } else if (ipv4_piece == 0) {
            return invalid("leading zero in IPv4 part");
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          if (ipv4_piece > 255) return invalid("IPv4 part out of range");
          ++p;
        }
        // Two decimal parts share a piece, high byte first: 192.168 becomes 0xC0 * 0x100 + 0xA8 =
        // 0xC0A8. The piece starts at zero because address is value-initialised.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return invalid("IPv4 part too short");
      // The inner loop ends only at the end of the input, so nothing can follow the IPv4 tail.
      break;
    }
    if (p < n && input[p] == ':') {
      ++p;
      if (p >= n) return invalid("trailing colon");
    } else if (p < n) {
      return invalid("unexpected character");
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }
  if (compress != -1) {
    // Pieces after "::" were stored right behind it and now move to the end, last one first,
    // trading places with zeros. For "1::2:3" compress is 2 and piece_index 4, so pieces 3 and 2
    // go to 7 and 6.
    int swaps = piece_index - compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return invalid("too few pieces");
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int i = 3; i >= 0; --i) {
    out += std::to_string((address >> (8 * i)) & 0xFF);
    if (i != 0) out += '.';
  }
  return out;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is compressed.
  int compress = -1;
  // Starting at 1 leaves a lone zero piece uncompressed, and the strict comparison below keeps the
  // earlier of two equal runs.
  int best = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best) {
      best = j - i;
      compress = i;
    }
    i = j;
  }
  static constexpr char kHexLower[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    // Skips the rest of the compressed run. The first non-zero piece ends the skipping, so later
    // zero pieces are written out as "0".
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (compress == i) {
      // After an earlier piece one colon is already written, so one more completes the "::"; at
      // the very start both are needed.
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned d = (v >> shift) & 0xF;
      // Leading zero digits are dropped, but the last digit is written regardless, so 0x00A0 gives
      // "a0" and 0 gives "0".
      if (d != 0 || started || shift == 0) {
        out += kHexLower[d];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

}  // namespace lindra::url
