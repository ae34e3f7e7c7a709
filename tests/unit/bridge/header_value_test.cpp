/*
 * These table-driven tests pin down the small text checks that header fields pass through: which
 * bytes count as visible, how a decimal identifier is read, how a content type is reduced to its
 * essence, and how a header is looked up. The tests share no state. Each loop uses non-fatal
 * expectations and prints the input, so one run reports all the rows that fail.
 */
#include "bridge/header_value.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/http_message.hpp"
#include "bridge/media_type.hpp"

namespace lindra::bridge {
namespace {

TEST(VisibleAscii, PrintableAsciiSpaceAndTabOnly) {
  struct Case {
    std::string value;
    bool expected;
  };
  // The rows with a NUL or a tilde next to a space give their length explicitly, because a literal
  // converted without one would end at the first NUL. An empty value counts as visible. Bytes from
  // 0x80 up are refused, so UTF-8 text fails as well.
  const Case cases[] = {
      {"", true},
      {"abc XYZ 0-9 !~", true},
      {"a\tb", true},
      {std::string("\x20\x7e", 2), true},
      {"a\nb", false},
      {"a\rb", false},
      {std::string("a\0b", 3), false},
      {"\x1f", false},
      {"\x7f", false},
      {"caf\xc3\xa9", false},
      {"\x80", false},
      {"\xff", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_visible_ascii(c.value), c.expected) << "\"" << c.value << "\"";
  }
}

TEST(DecimalU32, AcceptsPlusAndLeadingZerosRefusesSignsBlanksAndOverflow) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> expected;
  };
  // Leading zeros do not count towards overflow, however many there are. 4294967295 is the largest
  // 32-bit value and 4294967296 the first one refused; the row of 26 nines is too large even for
  // 64 bits, so a wider accumulator that wraps would show up here.
  const Case cases[] = {
      {"0", 0u},
      {"42", 42u},
      {"+42", 42u},
      {"00042", 42u},
      {"+0", 0u},
      {"4294967295", 4294967295u},
      {"0000000000000000000000004294967295", 4294967295u},
      {"4294967296", std::nullopt},
      {"99999999999999999999999999", std::nullopt},
      {"-1", std::nullopt},
      {"-0", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"++1", std::nullopt},
      {"+-1", std::nullopt},
      {" 42", std::nullopt},
      {"42 ", std::nullopt},
      {"4 2", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"42.0", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_decimal_u32(c.text), c.expected) << "\"" << c.text << "\"";
  }
}

TEST(MediaType, EssenceOfValidTypesNoneForOthers) {
  struct Case {
    std::string_view value;
    std::optional<std::string> essence;
  };
  // The essence comes back in lower case, without parameters or outer blanks. Empty parameters
  // such as ";;" pass, but a parameter that is present needs a name, an equals sign and a value,
  // and one malformed parameter voids the whole type.
  const Case cases[] = {
      {"application/json", "application/json"},
      {"Application/JSON", "application/json"},
      {"application/json; charset=utf-8", "application/json"},
      {"application/json;charset=\"utf-8\"", "application/json"},
      {"application/json ; a=b ;c=\"x\\\"y\"", "application/json"},
      {"application/json;", "application/json"},
      {"application/json;;", "application/json"},
      {" \tapplication/json\t ", "application/json"},
      {"text/plain", "text/plain"},
      {"application/vnd.api+json", "application/vnd.api+json"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"application", std::nullopt},
      {"application/", std::nullopt},
      {"/json", std::nullopt},
      {"application /json", std::nullopt},
      {"application/json json", std::nullopt},
      {"application/json; charset", std::nullopt},
      {"application/json; charset=", std::nullopt},
      {"application/json; =utf-8", std::nullopt},
      {"application/json; charset=\"utf-8", std::nullopt},
      {"application/json; charset=utf 8", std::nullopt},
      {"application/json, text/plain", std::nullopt},
      {"appli(cation/json", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(media_type_essence(c.value), c.essence) << "\"" << c.value << "\"";
  }
}

TEST(FindHeader, NamesCompareWithoutCaseFirstMatchWins) {
  // Two entries differ only in case, so the lookup has to return "1", the earlier one, and not
  // "2".
  const HeaderList headers = {{"Content-Type", "a"}, {"lindra-callback", "1"}, {"LINDRA-CALLBACK", "2"}};
  EXPECT_EQ(find_header(headers, "content-type"), "a");
  EXPECT_EQ(find_header(headers, "Lindra-Callback"), "1");
  // One letter short and one letter long: a comparison that only looked at a common prefix would
  // match either.
  EXPECT_EQ(find_header(headers, "Lindra-Callbac"), std::nullopt);
  EXPECT_EQ(find_header(headers, "Lindra-Callbackk"), std::nullopt);
  // Only letters fold: a fold by setting bit 0x20 would match these pairs.
  EXPECT_FALSE(header_name_equals("[", "{"));
  // 0x40 and 0x60 sit just before the letters, as 0x5B and 0x7B sit just after them, so both edges
  // of the folded range are covered.
  EXPECT_FALSE(header_name_equals("@", "`"));
}

}  // namespace
}  // namespace lindra::bridge
