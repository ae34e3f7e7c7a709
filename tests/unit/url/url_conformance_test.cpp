// SPDX-License-Identifier: MIT
// The URL parsing and domain-to-ASCII cases shared by browser engines, run as they are run
// against a browser: `new URL(input, base)` and `new URL("https://" + input + "/x")`; and
// Unicode's UTS 46 conformance cases that apply to the URL parser, run the second way.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "idna_limits.hpp"
#include "url/idna.hpp"
#include "url/url.hpp"

namespace lindra::url {
namespace {

using nlohmann::json;


json load(const std::string& name) {
  std::ifstream in(std::string(LINDRA_URL_FIXTURES) + "/" + name);
  if (!in) return json();
  std::stringstream text;
  text << in.rdbuf();
  return json::parse(text.str(), nullptr, false);
}

// One object case of a fixture file. It prints as its position in the file, which keeps the
// test names short; the case itself is shown by SCOPED_TRACE when it fails.
struct FixtureCase {
  std::size_t index = 0;
  json data;
};

void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.index; }

// `uts46_data` marks the cases of Unicode's UTS 46 conformance data.
std::vector<FixtureCase> object_cases(const std::string& name, bool uts46_data = false) {
  std::vector<FixtureCase> cases;
  const json doc = load(name);
  if (!doc.is_array()) {
    cases.push_back({0, json{{"missing_fixture", name}}});
    return cases;
  }
  for (std::size_t i = 0; i < doc.size(); ++i) {
    if (!doc[i].is_object()) continue;
    cases.push_back({i, doc[i]});
    if (uts46_data) cases.back().data["uts46_data"] = true;
  }
  return cases;
}

std::string describe(const json& c) { return c.dump(-1, ' ', true, json::error_handler_t::replace); }

class UrlTestData : public testing::TestWithParam<FixtureCase> {};

TEST_P(UrlTestData, ParsesLikeTheStandard) {
  const json& c = GetParam().data;
  ASSERT_FALSE(c.contains("missing_fixture")) << "cannot read " << c["missing_fixture"];
  SCOPED_TRACE(describe(c));
  const auto input = c["input"].get<std::string>();
  if (auto limit = platform_idna_limit(input)) {
    // A case the library cannot serve must still fail rather than parse to another URL.
    EXPECT_FALSE(Url::parse(input).has_value()) << "a listed limit parsed: " << input;
    GTEST_SKIP() << "beyond " << idna_library().name << ": " << *limit;
  }
  std::optional<Url> base;
  if (c.contains("base") && c["base"].is_string()) {
    auto parsed_base = Url::parse(c["base"].get<std::string>());
    if (!parsed_base) {
      // The constructor throws when the base does not parse, so only a failure case can say so.
      EXPECT_TRUE(c.value("failure", false)) << "base failed: " << parsed_base.error().message;
      return;
    }
    base = std::move(*parsed_base);
  }
  const auto url = Url::parse(input, base ? &*base : nullptr);
  if (c.value("failure", false)) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    if (!url) {
      EXPECT_EQ(url.error().message.rfind("invalid URL: ", 0), 0u) << url.error().message;
    }
    return;
  }
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->href(), c["href"].get<std::string>());
  EXPECT_EQ(url->protocol(), c["protocol"].get<std::string>());
  EXPECT_EQ(url->username(), c["username"].get<std::string>());
  EXPECT_EQ(url->password(), c["password"].get<std::string>());
  EXPECT_EQ(url->host(), c["host"].get<std::string>());
  EXPECT_EQ(url->hostname(), c["hostname"].get<std::string>());
  EXPECT_EQ(url->port(), c["port"].get<std::string>());
  EXPECT_EQ(url->pathname(), c["pathname"].get<std::string>());
  EXPECT_EQ(url->search(), c["search"].get<std::string>());
  EXPECT_EQ(url->hash(), c["hash"].get<std::string>());
  if (c.contains("origin")) {
    EXPECT_EQ(url->origin().serialize(), c["origin"].get<std::string>());
  }

  // What the parser produces must parse back to itself.
  const auto again = Url::parse(url->href());
  ASSERT_TRUE(again.has_value()) << again.error().message;
  EXPECT_EQ(again->href(), url->href());
}

INSTANTIATE_TEST_SUITE_P(url_fixture, UrlTestData, testing::ValuesIn(object_cases("urltestdata.json")));

class ToAsciiData : public testing::TestWithParam<FixtureCase> {};

TEST_P(ToAsciiData, HostMatchesTheStandard) {
  const json& c = GetParam().data;
  ASSERT_FALSE(c.contains("missing_fixture")) << "cannot read " << c["missing_fixture"];
  SCOPED_TRACE(describe(c));
  const auto input = c["input"].get<std::string>();
  const auto url = Url::parse("https://" + input + "/x");
  if (auto limit = platform_idna_limit(input)) {
    EXPECT_FALSE(url.has_value()) << "a listed limit parsed as " << url->href();
    GTEST_SKIP() << "beyond " << idna_library().name << ": " << *limit;
  }
  if (!idna_library().uts46 && c.value("uts46_data", false)) {
    // IdnToAscii (a Windows without icu.dll, and Wine) is held only to never giving another host.
    const bool expected_failure = c["output"].is_null();
    if (url && !expected_failure) {
      EXPECT_EQ(url->host(), c["output"].get<std::string>());
    }
    if (url.has_value() == expected_failure) {
      GTEST_SKIP() << "beyond " << idna_library().name << ": "
                   << (expected_failure ? "it accepts a host UTS 46 refuses (Wine's checks neither the bidi "
                                          "rule nor joiners)"
                                        : "it refuses a host UTS 46 allows (IDNA2008 rules, older data)");
    }
  }
  if (c["output"].is_null()) {
    EXPECT_FALSE(url.has_value()) << "parsed as " << url->href();
    return;
  }
  const auto expected = c["output"].get<std::string>();
  ASSERT_TRUE(url.has_value()) << url.error().message;
  EXPECT_EQ(url->host(), expected);
  EXPECT_EQ(url->hostname(), expected);
  EXPECT_EQ(url->pathname(), "/x");
  EXPECT_EQ(url->href(), "https://" + expected + "/x");
}

INSTANTIATE_TEST_SUITE_P(url_fixture, ToAsciiData, testing::ValuesIn(object_cases("toascii.json")));

// Unicode's own UTS 46 conformance cases, narrowed to the URL parser's options by
// make_idna_test_cases.py (which says which cases apply and why).
INSTANTIATE_TEST_SUITE_P(idna_test_v2, ToAsciiData, testing::ValuesIn(object_cases("idna_test_v2.json", true)));

}  // namespace
}  // namespace lindra::url
