#include "permissions/wildcard.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace lindra::permissions {
namespace {

struct MatchCase {
  std::string_view pattern;
  std::string_view text;
  bool expected;
};

TEST(LabelMatches, GlobOverTheWholeLabel) {
  const MatchCase cases[] = {
      {"main", "main", true},
      {"main", "main2", false},  // the whole label, not a prefix
      {"main", "xmain", false},
      {"main", "Main", false},  // case-sensitive
      {"", "", true},
      {"", "main", false},
      {"*", "", true},
      {"*", "any-label", true},
      {"?", "", false},
      {"?", "a", true},
      {"?", "ab", false},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"*main", "side-main", true},
      {"main*", "main", true},
      {"ma*n", "maaaan", true},
      {"ma*n", "mains", false},
      {"*a*b*", "xaybz", true},
      {"a*ab", "aaab", true},  // needs the star to give back what it took
      {"a*b*c", "abbbcbc", true},
      {"a*b*c", "abbbcb", false},
      {"**", "x", true},
      {"v?ew-*", "view-1", true},
      {"?", "\xC3\xA9", true},  // "é": one character of two bytes
      {"??", "\xC3\xA9", false},
      {"*\xC3\xA9", "caf\xC3\xA9", true},
      {"caf?", "caf\xC3\xA9", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "pattern \"" << c.pattern << "\", label \"" << c.text << "\"");
    EXPECT_EQ(label_matches(c.pattern, c.text), c.expected);
  }
}

TEST(LabelMatches, ManyStarsOnALongMismatchFinish) {
  // A naive recursive matcher takes exponential time here; this one is bounded by
  // pattern length times label length.
  const std::string label(4000, 'a');
  EXPECT_FALSE(label_matches("*a*a*a*a*a*a*a*a*a*a*b", label));
  EXPECT_TRUE(label_matches("*a*a*a*a*a*a*a*a*a*a*", label));
}

TEST(StarMatches, QuestionMarkIsAnOrdinaryCharacter) {
  const MatchCase cases[] = {
      {"a?b", "a?b", true},
      {"a?b", "axb", false},
      {"*?q=1", "/path?q=1", true},
      {"/*", "/", true},
      {"/*", "", false},
      {"*.example.com", "app.example.com", true},
      {"*.example.com", "example.com", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "pattern \"" << c.pattern << "\", text \"" << c.text << "\"");
    EXPECT_EQ(star_matches(c.pattern, c.text), c.expected);
  }
}

}  // namespace
}  // namespace lindra::permissions
