#include "browser/spelling_languages.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lindra::browser {
namespace {

struct Case {
  const char* what;
  std::vector<std::string_view> locale_names;
  std::vector<std::string> expected;
};

class SpellingLanguagesTest : public testing::TestWithParam<Case> {};

TEST_P(SpellingLanguagesTest, FollowsTheLocaleInOrder) {
  const Case& c = GetParam();
  EXPECT_EQ(spelling_languages(c.locale_names), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingLanguagesTest,
    testing::Values(
        Case{"a usual GLib list", {"de_DE.UTF-8", "de_DE", "de.UTF-8", "de", "C"}, {"de_DE", "de"}},
        Case{"codeset and modifier go", {"ca_ES.UTF-8@valencia", "ca_ES@valencia", "ca"}, {"ca_ES", "ca"}},
        Case{"several preferred languages keep their order",
             {"fr_CA.UTF-8", "fr_CA", "fr", "en_GB", "en", "C"},
             {"fr_CA", "fr", "en_GB", "en"}},
        Case{"the C locale names no language", {"C", "POSIX", "C.UTF-8"}, {}},
        Case{"nothing at all", {}, {}},
        Case{"names that are no language tag are left out",
             {"../../etc/passwd", "en_US/../x", "", "@euro", "1de", "en_US"},
             {"en_US"}},
        Case{"a tag with a hyphen stays", {"sr-Latn"}, {"sr-Latn"}}));

}  // namespace
}  // namespace lindra::browser
