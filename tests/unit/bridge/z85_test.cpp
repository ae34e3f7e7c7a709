/*
 * Checks the Z85 codec in both directions against known text, edge values and malformed input,
 * then uses the decoder to check generated bridge keys.
 */
#include <gtest/gtest.h>

#include <set>

#include "bridge/bridge_key.hpp"
#include "bridge/z85.hpp"

namespace lindra::bridge {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
  const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85_encode(bytes).value(), "HelloWorld");
  EXPECT_EQ(z85_decode("HelloWorld").value(), bytes);
}

TEST(Z85, RoundTripsEdgeValues) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {0, 0, 0, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};
  for (const auto& bytes : inputs) {
    const auto text = z85_encode(bytes).value();
    // Four bytes become five characters, so 16 bytes give 20 and empty input gives empty text.
    EXPECT_EQ(text.size(), bytes.size() / 4 * 5);
    EXPECT_EQ(z85_decode(text).value(), bytes) << text;
  }
  EXPECT_EQ(z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}).value(), "%nSc0");
}

TEST(Z85, RefusesWhatItCannotCarry) {
  EXPECT_FALSE(z85_encode(std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_FALSE(z85_decode("Hell"));          // not a whole group
  EXPECT_FALSE(z85_decode("Hell\""));        // '"' is not in the alphabet
  // The explicit length keeps the NUL inside; without it the string would end at "Hel" and fail
  // for its length instead.
  EXPECT_FALSE(z85_decode(std::string("Hel\0o", 5)));
  EXPECT_FALSE(z85_decode("%nSc1"));         // one past 2^32 - 1
  // '#' is the highest digit, 84, so this is 85^5 - 1 = 4437053124, above the 32-bit limit.
  EXPECT_FALSE(z85_decode("#####"));
}

TEST(BridgeKey, IsTwentyZ85CharactersOfSixteenFreshBytes) {
  std::set<std::string> keys;
  for (int i = 0; i < 32; ++i) {
    auto key = make_bridge_key();
    ASSERT_TRUE(key) << key.error().message;
    ASSERT_EQ(key->size(), 20u);
    ASSERT_EQ(z85_decode(*key).value().size(), 16u);
    keys.insert(*key);
  }
  // The set drops duplicates, so 32 entries mean no key repeated.
  EXPECT_EQ(keys.size(), 32u);
}

}  // namespace
}  // namespace lindra::bridge
