// SPDX-License-Identifier: MIT
// What the program relies on beyond the shared conformance data: relative references against the
// LMS root, origins of its pages, any byte sequence handled without harm, failure reasons, and the
// parts of domain-to-ASCII that are ours rather than the IDNA library's.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "idna_limits.hpp"
#include "url/idna.hpp"
#include "url/url.hpp"

namespace lindra::url {
namespace {

Url must_parse(std::string_view input, const Url* base = nullptr) {
  auto url = Url::parse(input, base);
  EXPECT_TRUE(url.has_value()) << input << ": " << url.error().message;
  if (!url) return *Url::parse("invalid:");
  return *url;
}

// Spaces are kept in opaque paths ("sc:a b"), so they count as printable here.
bool is_ascii_printable(std::string_view s) {
  for (char c : s) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

struct RelativeCase {
  const char* input;
  const char* href;
};

TEST(url_resolution, RelativeReferencesAgainstLmsRoot) {
  const Url base = must_parse("https://lms.example/");
  const RelativeCase cases[] = {
      {"index.html", "https://lms.example/index.html"},
      {"./index.html", "https://lms.example/index.html"},
      {"/index.html", "https://lms.example/index.html"},
      {"../../index.html", "https://lms.example/index.html"},
      {"course/%2e%2E/index.html", "https://lms.example/index.html"},
      {"\\index.html", "https://lms.example/index.html"},
      {"?id=5", "https://lms.example/?id=5"},
      {"#top", "https://lms.example/#top"},
      {"", "https://lms.example/"},
      {"//cdn.example/app.js", "https://cdn.example/app.js"},
      {"\\\\cdn.example\\app.js", "https://cdn.example/app.js"},
      {"http:index.html", "http://index.html/"},
      {"https:index.html", "https://lms.example/index.html"},
  };
  for (const auto& c : cases) {
    const Url url = must_parse(c.input, &base);
    EXPECT_EQ(url.href(), c.href) << "input: " << c.input;
  }
}

struct OriginCase {
  const char* url;
  const char* serialized;
};

TEST(url_origin, Serialisation) {
  const OriginCase cases[] = {
      {"https://lms.example:443/", "https://lms.example"},
      {"https://lms.example:8443/a", "https://lms.example:8443"},
      {"http://lms.example:80/", "http://lms.example"},
      {"http://lms.example:443/", "http://lms.example:443"},
      {"wss://lms.example:443/", "wss://lms.example"},
      {"https://[0:0::1]:443/", "https://[::1]"},
      {"https://0x7f.0.0.1/", "https://127.0.0.1"},
      {"https://B\xC3\xBC" "cher.example/", "https://xn--bcher-kva.example"},
      {"https://user:pass@lms.example/", "https://lms.example"},
      {"blob:https://lms.example:443/5f0e", "https://lms.example"},
      {"blob:ftp://lms.example/5f0e", "null"},
      {"file:///C:/lms/index.html", "null"},
      {"data:text/html,hi", "null"},
      {"about:blank", "null"},
      {"lindra://localhost/app", "null"},
  };
  for (const auto& c : cases) {
    const Origin origin = must_parse(c.url).origin();
    EXPECT_EQ(origin.serialize(), c.serialized) << c.url;
    EXPECT_EQ(origin.opaque, std::string_view(c.serialized) == "null") << c.url;
  }
}

TEST(url_origin, ExplicitDefaultPortIsRemoved) {
  const Url url = must_parse("https://lms.example:443/");
  EXPECT_FALSE(url.port_number().has_value());
  EXPECT_EQ(url.port(), "");
  EXPECT_EQ(url.host(), "lms.example");
  EXPECT_EQ(url.href(), "https://lms.example/");
  const Url other = must_parse("https://lms.example:0443/");
  EXPECT_FALSE(other.port_number().has_value());
  EXPECT_EQ(must_parse("https://lms.example:8443/").port_number(), std::optional<std::uint16_t>(8443));
}

struct SameOriginCase {
  const char* a;
  const char* b;
  bool same;
};

TEST(url_origin, SameOrigin) {
  const SameOriginCase cases[] = {
      {"https://lms.example/", "https://lms.example:443/x?y#z", true},
      {"https://lms.example/", "https://LMS.EXAMPLE/", true},
      {"https://lms.example/", "blob:https://lms.example/uuid", true},
      {"https://xn--bcher-kva.example/", "https://b\xC3\xBC" "cher.example/", true},
      {"http://127.0.0.1/", "http://2130706433/", true},
      {"https://lms.example/", "https://lms.example:8443/", false},
      {"https://lms.example/", "http://lms.example/", false},
      {"https://lms.example/", "https://lms.example./", false},
      {"https://lms.example/", "https://evil.lms.example/", false},
      {"https://lms.example/", "https://lms.example@evil.example/", false},
      {"https://lms.example/", "https://evil.example\\@lms.example/", false},
      {"https://lms.example/", "https://lms.example%2eevil.example/", false},
      {"https://lms.example/", "wss://lms.example/", false},
      {"file:///a", "file:///a", false},
      {"data:,x", "data:,x", false},
  };
  for (const auto& c : cases) {
    const Origin a = must_parse(c.a).origin();
    const Origin b = must_parse(c.b).origin();
    EXPECT_EQ(a.same_origin(b), c.same) << c.a << " vs " << c.b;
    EXPECT_EQ(b.same_origin(a), c.same) << c.b << " vs " << c.a;
  }
}

struct BytesCase {
  std::string input;
  std::optional<std::string> href;  // nothing: must fail
};

TEST(url_bytes, IllFormedUtf8BecomesReplacementCharacters) {
  const std::string fffd = "%EF%BF%BD";
  const BytesCase cases[] = {
      {"https://lms.example/\xFF", "https://lms.example/" + fffd},
      {"https://lms.example/a\xC3", "https://lms.example/a" + fffd},
      {"https://lms.example/?q=\xE2\x82", "https://lms.example/?q=" + fffd},
      {"https://lms.example/#\xED\xA0\x80", "https://lms.example/#" + fffd + fffd + fffd},
      {"https://lms.example/\xF0\x9F\x98", "https://lms.example/" + fffd},
      {"https://lms.example/\xC0\xAF", "https://lms.example/" + fffd + fffd},
      {"https://lms.example/\xF4\x90\x80\x80", "https://lms.example/" + fffd + fffd + fffd + fffd},
      {"https://us\xFF" "er@lms.example/", "https://us" + fffd + "er@lms.example/"},
      {"sc://h\xFF/", "sc://h" + fffd + "/"},
      {"sc:\xFF", "sc:" + fffd},
      {"https://\xFF.example/", std::nullopt},
      {"https://%FF.example/", std::nullopt},
      {"https://%C3.example/", std::nullopt},
      {"\xFF", std::nullopt},
      {std::string("https://lms.example/\0x", 22), "https://lms.example/%00x"},
      {std::string("https://lms\0.example/", 21), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url.has_value()) << c.input;
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.input << ": " << url.error().message;
    EXPECT_EQ(url->href(), *c.href);
  }
}

struct FailureCase {
  const char* input;
  const char* base;
  const char* message_start;
};

TEST(url_failure, ReasonNamesTheProblem) {
  const FailureCase cases[] = {
      {"lms.example/index.html", nullptr, "invalid URL: missing scheme"},
      {"index.html", "about:blank", "invalid URL: missing scheme"},
      {"https://lms.example:65536/", nullptr, "invalid URL: invalid port"},
      {"https://lms.example:44x/", nullptr, "invalid URL: invalid port"},
      {"https://lms .example/", nullptr, "invalid URL: invalid host"},
      {"https://lms.example%2F/", nullptr, "invalid URL: invalid host"},
      {"https://[::1/", nullptr, "invalid URL: invalid IPv6 address"},
      {"https://[1:2:3:4:5:6:7:8:9]/", nullptr, "invalid URL: invalid IPv6 address"},
      {"https://10.0.0.256/", nullptr, "invalid URL: invalid IPv4 address"},
      {"https://user@/", nullptr, "invalid URL: missing host"},
      {"https:///", nullptr, "invalid URL: missing host"},
      {"https://\xE2\x80\x8D.example/", nullptr, "invalid URL: invalid domain"},
  };
  for (const auto& c : cases) {
    std::optional<Url> base;
    if (c.base) base = must_parse(c.base);
    const auto url = Url::parse(c.input, base ? &*base : nullptr);
    ASSERT_FALSE(url.has_value()) << c.input << " parsed as " << url->href();
    EXPECT_EQ(url.error().message.rfind(c.message_start, 0), 0u) << c.input << ": " << url.error().message;
  }
}

struct HostCase {
  std::string host;
  std::optional<std::string> ascii;  // nothing: must fail
};

// Parses "https://" + host + "/" for each case: it must give that host, or fail. Inputs the IDNA
// library in use cannot serve are left to the conformance tests (idna_limits_<platform>.cpp).
void expect_hosts(std::span<const HostCase> cases) {
  for (const auto& c : cases) {
    if (platform_idna_limit(c.host)) continue;
    const auto url = Url::parse("https://" + c.host + "/");
    if (!c.ascii) {
      EXPECT_FALSE(url.has_value()) << c.host << " parsed as " << url->href();
    } else if (!url) {
      ADD_FAILURE() << c.host << ": " << url.error().message;
    } else {
      EXPECT_EQ(url->hostname(), *c.ascii) << c.host;
    }
  }
}

// Hyphens at the ends or in the third and fourth positions, and labels over 63 octets, are
// allowed by the URL parser (CheckHyphens and VerifyDnsLength off), though IDNA libraries report
// them (ICU as error bits, IdnToAscii by refusing the label). Right-to-left labels still obey the
// bidi rule, which a leading or trailing hyphen breaks.
TEST(url_idna, LabelsTheLibraryRefusesForLengthOrHyphens) {
  const std::string long_ascii(70, 'a');
  const HostCase cases[] = {
      {"-\xC3\xBC.example", "xn----eha.example"},
      {"\xC3\xBC-.example", "xn----dha.example"},
      {"ab--\xC3\xBC.example", "xn--ab---3ra.example"},
      {"A-\xC3\x9C.example", "xn--a--yka.example"},
      {"\xC3\xBC" + long_ascii, "xn--" + long_ascii + "-tgh"},
      {"xn--\xC3\xBC.example", std::nullopt},
      {"-\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.example", std::nullopt},
      {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D-.example", std::nullopt},
  };
  expect_hosts(cases);
}

// Mapping and checking around the IDNA library: NUL must not cut a label short, '<' and '>' may
// compose with U+0338, A-labels that mapping produces are checked, and U+1E9E, which older UTS 46
// data (ICU 72's) maps to "ss", maps to U+00DF.
TEST(url_idna, MappingAroundTheLibrary) {
  const HostCase cases[] = {
      {"\xD0\xB6%00.example", std::nullopt},
      {"%00\xD0\xB6.example", std::nullopt},
      {"\xD0\xB6%00", std::nullopt},
      {"<\xCC\xB8.example", "xn--gdh.example"},
      {"<\xC3\xBC.example", std::nullopt},
      {"a=\xC3\xBC.example", "xn--a=-yka.example"},
      {"\xC3\xBC\xEF\xBC\x8D.example", "xn----dha.example"},
      {"\xEF\xBD\x98\xEF\xBD\x8E--zca.example", "xn--zca.example"},
      {"\xEF\xBD\x98\xEF\xBD\x8E--a.example", std::nullopt},
      {"xn--a.\xC3\xBC", std::nullopt},
      {"xn--ZCA.\xC3\xBC", "xn--zca.xn--tda"},
      {"\xE1\xBA\x9E.example", "xn--zca.example"},
      {"a.\xC3\xBC\xE3\x80\x82\xEF\xBD\x82", "a.xn--tda.b"},
      {"\xC3\xBC\xDB\xB1.example", "xn--tda461a.example"},
  };
  expect_hosts(cases);
}

// UTS 46 as the URL parser runs it, where IDNA2008 libraries and older data answer otherwise:
// symbols are allowed, the four deviation code points are kept (non-transitional), joiners only
// in their contexts, and a label too long for ICU's own encoder still encodes.
TEST(url_idna, Uts46AsTheUrlParserRunsIt) {
  if (!idna_library().uts46) GTEST_SKIP() << "needs ICU's UTS 46; this system has " << idna_library().name;
  const std::string long_label = "\xC3\xBC" + std::string(1200, 'a');
  const HostCase cases[] = {
      {"x\xCB\xA6.com", "xn--x-e9a.com"},                      // U+02E6 MODIFIER LETTER HIGH TONE BAR
      {"\xE2\x98\x83.example", "xn--n3h.example"},              // U+2603 SNOWMAN
      {"www.lookout\xE2\x80\xA7net", "www.xn--lookoutnet-406e"},  // U+2027 HYPHENATION POINT
      {"fa\xC3\x9F.de", "xn--fa-hia.de"},                        // U+00DF kept, not "ss"
      {"\xCE\xB2\xCF\x8C\xCE\xBB\xCE\xBF\xCF\x82.com", "xn--nxasmm1c.com"},
      {"\xE0\xB7\x81\xE0\xB7\x8A\xE2\x80\x8D\xE0\xB6\xBB\xE0\xB7\x93", "xn--10cl1a0b660p"},  // ZWJ after virama
      {"a\xE2\x80\x8D" "b.example", std::nullopt},               // ZWJ with no virama before it
      {"a\xE2\x80\x8C" "b.example", std::nullopt},               // ZWNJ likewise
      {"x\xD7\x90.com", std::nullopt},                            // "x" then Hebrew: bidi rule
      {"\xCC\x81" "a.example", std::nullopt},                     // leading combining mark
      {"\xEF\xBF\xBD.example", std::nullopt},                    // U+FFFD is disallowed
      {"xn--zca.\xC3\xBC", "xn--zca.xn--tda"},
      {"xn--zcb.\xC3\xBC", std::nullopt},                         // bad Punycode beside a U-label
      {long_label, "xn--" + std::string(1200, 'a') + "-8t5j"},  // as Python's punycode codec has it
  };
  expect_hosts(cases);
}

TEST(url_idna, BidiRuleCoversEveryLabelOfABidiDomain) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
  const HostCase cases[] = {
      {shalom, "xn--9dbne9b"},
      {"a." + shalom, "a.xn--9dbne9b"},
      {"a1." + shalom, "a1.xn--9dbne9b"},
      {"1a." + shalom, std::nullopt},
      {"-a." + shalom, std::nullopt},
      {"a-." + shalom, std::nullopt},
      {"1a.b\xC3\xBC" "cher", "1a.xn--bcher-kva"},
      {"\xD7\x90" "9\xD9\xA1", std::nullopt},  // European and Arabic digits in one RTL label
      {"\xDB\xB1" "a." + shalom, std::nullopt},   // starts with a European digit
  };
  expect_hosts(cases);
}

std::string repeat(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// Megabyte inputs shaped to hit quadratic paths (".." runs in file URLs, Punycode and IDNA calls
// on huge non-ASCII hosts, dotted numbers). A regression shows up as this test running into the
// ctest time limit. Hosts needing IDNA beyond 4 KiB are refused: no such domain can be looked up.
TEST(url_bytes, HostileLongInputs) {
  constexpr std::size_t kTimes = 500000;
  const BytesCase cases[] = {
      {"file:///C:/" + repeat("a/", kTimes) + repeat("../", kTimes + 5) + "x", "file:///C:/x"},
      {"https://h/" + repeat("a/", kTimes) + repeat("%2e%2E/", kTimes) + "x", "https://h/x"},
      {"https://" + repeat("a\xC3\xBC", kTimes) + "/", std::nullopt},
      {"https://\xC3\xBC.xn--" + repeat("a", kTimes) + "/", std::nullopt},
      {"https://" + repeat("1.", kTimes) + "1/", std::nullopt},
      {"https://" + repeat("a@", kTimes) + "h/", "https://" + repeat("a%40", kTimes - 1) + "a@h/"},
  };
  for (const auto& c : cases) {
    const auto url = Url::parse(c.input);
    if (!c.href) {
      EXPECT_FALSE(url.has_value()) << c.input.substr(0, 40);
      continue;
    }
    ASSERT_TRUE(url.has_value()) << c.input.substr(0, 40) << ": " << url.error().message;
    EXPECT_EQ(url->href(), *c.href);
  }
  // The same in IDNA within the cap: a 4 KiB host of alternating pieces still parses.
  const auto near_cap = Url::parse("https://" + repeat("a\xC3\xBC", 1300) + "/");
  ASSERT_TRUE(near_cap.has_value()) << near_cap.error().message;
  EXPECT_EQ(near_cap->hostname().substr(0, 4), "xn--");
}

// Random inputs assembled from the pieces that steer the parser. Whatever comes in, the parser
// answers without harm, and what it produces is printable ASCII that parses back to itself.
TEST(url_bytes, ArbitraryInputsParseToFixedPoints) {
  const std::vector<std::string> pieces = {
      "http:", "https:", "file:", "sc:", "blob:", "//", "/", "\\", ".", "..", "%2e", "%2E%2e", "@", ":",
      "?", "#", "[", "]", "::", "1", "0x", "255", "08", "a", "B", "xn--", "localhost", "C:", "c|", " ",
      "\t", "\n", "%", "%zz", "%41", "%00", "\xC3\xBC", "\xE2\x98\x83", "\xFF", "\xE1\xBA\x9E", "\xD7\xA9",
      "\xE3\x80\x82", "-", std::string("\0", 1), "\x1F", "\x7F", "'", "<", "^", "|", "{", "`"};
  const Url base = must_parse("https://user:pw@lms.example:8443/dir/page?q#f");
  const Url file_base = must_parse("file:///C:/dir/page");
  std::mt19937 rng(20240601);
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(0, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string input;
    for (int i = length(rng); i > 0; --i) input += pieces[pick(rng)];
    const Url* bases[] = {nullptr, &base, &file_base};
    for (const Url* b : bases) {
      const auto url = Url::parse(input, b);
      if (!url) {
        EXPECT_EQ(url.error().message.rfind("invalid URL: ", 0), 0u);
        continue;
      }
      ASSERT_TRUE(is_ascii_printable(url->href())) << input << " -> " << url->href();
      const auto again = Url::parse(url->href());
      ASSERT_TRUE(again.has_value()) << input << " -> " << url->href() << ": " << again.error().message;
      ASSERT_EQ(again->href(), url->href()) << input;
      ASSERT_EQ(again->origin().serialize(), url->origin().serialize()) << input;
    }
  }
}

}  // namespace
}  // namespace lindra::url
