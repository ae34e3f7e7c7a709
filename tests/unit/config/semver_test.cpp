/*
 * Exercises semantic versions from text to value and back, then their ordering. Parsing yields
 * either a version or an error whose message is checked by fragment, so wording around the
 * fragment may change freely. The later tests rely on parsing: the ordering test takes its
 * operands from parsed text.
 */
#include <gtest/gtest.h>

#include "config/semver.hpp"

namespace lindra::config {
namespace {

TEST(SemanticVersion, ParsesAndPrintsTheProgramVersion) {
  auto version = SemanticVersion::parse("2.0.0");
  ASSERT_TRUE(version) << version.error().message;
  EXPECT_EQ(version->major, 2u);
  EXPECT_EQ(version->minor, 0u);
  EXPECT_EQ(version->patch, 0u);
  EXPECT_TRUE(version->pre_release.empty());
  EXPECT_TRUE(version->build_metadata.empty());
  EXPECT_EQ(version->to_string(), "2.0.0");
  EXPECT_EQ(*version, (SemanticVersion{2, 0, 0, {}, {}}));
}

// Printing must give back the exact input, including hyphens inside identifiers and case. The last
// entry is 2^64 - 1, the largest number that fits a 64-bit field; one more is refused in the
// malformed cases.
TEST(SemanticVersion, RoundTripsPreReleaseAndBuildMetadata) {
  for (const char* text : {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7", "1.0.0-x.7.z.92", "1.0.0+20130313144700",
                           "1.0.0-beta+exp.sha.5114f85", "1.0.0+21AF26D3----117B344092BD", "1.2.3-rc.1-x+b.0-1",
                           "18446744073709551615.0.0"}) {
    auto version = SemanticVersion::parse(text);
    ASSERT_TRUE(version) << text << ": " << version.error().message;
    EXPECT_EQ(version->to_string(), text);
  }
}

TEST(SemanticVersion, SplitsIdentifiersByKind) {
  // Only the first hyphen starts the pre-release, so the one in x-y belongs to its identifier.
  // Dots split the rest into rc, 11 and x-y, and the plus sign starts the build metadata.
  auto version = SemanticVersion::parse("1.2.3-rc.11.x-y+build.007");
  ASSERT_TRUE(version);
  ASSERT_EQ(version->pre_release.size(), 3u);
  EXPECT_EQ(std::get<std::string>(version->pre_release[0]), "rc");
  // std::get throws if the variant holds the other alternative, so this also proves that 11 was
  // stored as a number and not as text.
  EXPECT_EQ(std::get<std::uint64_t>(version->pre_release[1]), 11u);
  EXPECT_EQ(std::get<std::string>(version->pre_release[2]), "x-y");
  // Build metadata may have leading zeros: it is never compared as a number.
  EXPECT_EQ(version->build_metadata, (std::vector<std::string>{"build", "007"}));
}

TEST(SemanticVersion, RefusesMalformedTextWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // A wrong count of dotted parts gives the general message, while 2..0 has three parts and is
  // refused for its empty middle one. Numeric pre-release identifiers obey the same leading-zero
  // and 64-bit limits as the main numbers.
  const Case cases[] = {
      {"", "expected MAJOR.MINOR.PATCH"},
      {"2.0", "expected MAJOR.MINOR.PATCH"},
      {"2.0.0.0", "expected MAJOR.MINOR.PATCH"},
      {"v2.0.0", "is not a number"},
      {"2.0.x", "is not a number"},
      {"02.0.0", "leading zero"},
      {"2.00.0", "leading zero"},
      {"2..0", "empty minor version"},
      {" 2.0.0", "is not a number"},
      {"2.0.0-", "pre-release identifier \"\""},
      {"2.0.0-alpha..1", "pre-release identifier \"\""},
      {"2.0.0-01", "leading zero"},
      {"2.0.0-al_pha", "pre-release identifier"},
      {"2.0.0+", "build metadata identifier"},
      {"2.0.0+a+b", "build metadata identifier"},
      {"18446744073709551616.0.0", "too large"},
      {"1.0.0-18446744073709551616", "too large"},
  };
  for (const auto& c : cases) {
    auto version = SemanticVersion::parse(c.text);
    ASSERT_FALSE(version) << "\"" << c.text << "\" parsed as " << version->to_string();
    EXPECT_NE(version.error().message.find(c.reason), std::string::npos)
        << c.text << " -> " << version.error().message;
  }
}

TEST(SemanticVersion, OrdersByPrecedence) {
  // Each entry ranks strictly below the next.
  const char* ordered[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta", "1.0.0-beta.2",
                           "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1", "1.1.0", "2.0.0", "10.0.0"};
  // Compares neighbours only, in both directions: 12 entries make 11 pairs. The beta.2 and beta.11
  // pair fails if numbers are compared as text, and so does 2.0.0 against 10.0.0.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto lower = SemanticVersion::parse(ordered[i]).value();
    const auto upper = SemanticVersion::parse(ordered[i + 1]).value();
    EXPECT_TRUE(lower.precedence(upper) < 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_TRUE(upper.precedence(lower) > 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata does not affect precedence but does count for equality, so a precedence of 0
  // does not mean that two versions are equal.
  const auto a = SemanticVersion::parse("1.0.0+a").value();
  const auto b = SemanticVersion::parse("1.0.0+b").value();
  EXPECT_TRUE(a.precedence(b) == 0);
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace lindra::config
