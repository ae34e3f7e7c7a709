// Z85 both ways: what decodes encodes back to the same text, and what encodes decodes back.
#include <cstdint>
#include <span>

#include "bridge/z85.hpp"
#include "fuzz_support.hpp"

// Takes the input through the Z85 codec twice, as text to decode and as raw bytes to encode, and
// brings each successful result back the other way.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using lindra::fuzz::require;
  const std::string_view text = lindra::fuzz::as_text(data, size);

  if (const auto decoded = lindra::bridge::z85_decode(text)) {
    // Multiplying avoids rounding: 10 characters give 8 bytes, and both sides are 40.
    require(decoded->size() * 5 == text.size() * 4, "five characters make four bytes");
    const auto encoded = lindra::bridge::z85_encode(*decoded);
    require(encoded && *encoded == text, "decoded text encodes back to itself");
  } else {
    require(!decoded.error().message.empty(), "a refusal says why");
  }

  const std::span<const std::uint8_t> bytes(data, size);
  const auto encoded = lindra::bridge::z85_encode(bytes);
  // Empty input counts as whole groups, so it must encode too.
  require(encoded.has_value() == (size % 4 == 0), "only whole groups of four bytes encode");
  if (encoded) {
    const auto decoded = lindra::bridge::z85_decode(*encoded);
    // Given both end iterators, std::equal also fails on a difference in length.
    require(decoded && std::equal(decoded->begin(), decoded->end(), bytes.begin(), bytes.end()),
            "encoded bytes decode back to themselves");
  }
  return 0;
}
