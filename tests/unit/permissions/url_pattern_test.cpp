/*
 * Two table-driven tests pin down UrlPattern: one lists pattern texts that parse must refuse, the
 * other pairs accepted patterns with page URLs and the verdict that matches must give. Each row
 * parses its own pattern, so no state passes from row to row. A refusal is checked through the
 * message of the returned error; an accepted pattern must also hand back its source text
 * unchanged.
 */
#include "permissions/url_pattern.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace lindra::permissions {
namespace {

TEST(RemoteUrlPattern, RefusesWhatItDoesNotSupport) {
  struct Case {
    std::string_view pattern;
    // Looked up with find, so the wording around this fragment can change without failing the row.
    std::string_view message_part;
  };
  const Case cases[] = {
      {"", "must have the form"},
      {"example.com/*", "must have the form"},
      {"https:example.com", "must have the form"},
      {"://example.com/", "must have the form"},
      {"https:///path", "has no host"},
      {"https://user:pw@example.com/", "user name and password"},
      {"https://@example.com/", "user name and password"},
      {"https://example.com:80a/", "port must be digits"},
      {"https://example.com/books/:id", "named groups"},
      {"https://example.com/*?q=:v", "named groups"},
      {"https://example.com/(\\d+)", "not supported"},
      {"https://example.com/{a}?", "not supported"},
      {"https://example.com/a\\*", "not supported"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\"");
    const auto pattern = UrlPattern::parse(c.pattern);
    // ASSERT leaves the whole test at the first pattern that parses, because the checks below read
    // error(), which exists only on a failed result. Rows after it then go unchecked.
    ASSERT_FALSE(pattern.has_value());
    EXPECT_NE(pattern.error().message.find(c.message_part), std::string::npos)
        << pattern.error().message;
    // For the empty pattern find returns 0 whatever the message says, so this check tells
    // something only for the other rows.
    EXPECT_NE(pattern.error().message.find(c.pattern), std::string::npos)
        << "the message names the pattern";
  }
}

TEST(RemoteUrlPattern, MatchesComponentByComponent) {
  struct Case {
    std::string_view pattern;
    std::string_view url;
    bool expected;
  };
  const Case cases[] = {
      {"https://example.com/*", "https://example.com/", true},
      {"https://example.com/*", "https://example.com/a/b?q=1#top", true},
      {"https://example.com/*", "http://example.com/", false},
      {"https://example.com/*", "https://example.com.evil.test/", false},
      {"https://example.com/*", "https://example.com:8443/", false},  // no port written: none
      {"https://example.com:*/*", "https://example.com:8443/", true},
      {"https://example.com:8443/*", "https://example.com:8443/x", true},
      {"https://example.com:8443/*", "https://example.com:8444/x", false},
      {"HTTPS://Example.COM/*", "https://example.com/x", true},    // scheme and host fold case
      {"https://example.com/A*", "https://example.com/a", false},  // the path does not
      {"https://*.example.com/*", "https://app.example.com/x", true},
      {"https://*.example.com/*", "https://example.com/x", false},
      // A star in the host stays in the host.
      {"https://*.example.com/*", "https://evil.test/x.example.com/", false},
      {"https://*.example.com/*", "https://evil.test/?.example.com/", false},
      {"https://*.example.com/*", "https://evil.test/#.example.com/", false},
      {"https://*/*", "https://evil.test/", true},
      {"http*://example.com/*", "http://example.com/", true},
      {"https://example.com", "https://example.com/", true},  // path left out: "/"
      {"https://example.com", "https://example.com/deeper", false},
      {"https://example.com/course/*", "https://example.com/course/12", true},
      {"https://example.com/course/*", "https://example.com/courses", false},
      {"https://example.com/a", "https://example.com/a?x=1#y", true},  // query, fragment: any
      {"https://example.com/a?x=1", "https://example.com/a?x=1", true},
      {"https://example.com/a?x=1", "https://example.com/a?x=2", false},
      {"https://example.com/a?x=1", "https://example.com/a", false},
      {"https://example.com/a?", "https://example.com/a", true},
      {"https://example.com/a?", "https://example.com/a?x", false},
      {"https://example.com/a#", "https://example.com/a#frag", false},
      {"https://example.com/a#f*", "https://example.com/a?q#frag", true},
      {"https://example.com/*", "https://user:pw@example.com/x", true},  // user info not compared
      {"https://[::1]:*/*", "https://[::1]:8443/", true},
      {"https://[::1]/*", "https://[::1]:8443/", false},
      {"https://example.com/*", "data:text/html,hi", false},
      {"https://example.com/*", "about:blank", false},
      {"https://example.com/*", "", false},
      {"https://example.com/*", "not a URL", false},
      // The page URL is parsed first, so its spelling does not matter.
      {"https://*.example.com/*", "HTTPS://App.Example.COM:443/x", true},
      {"https://example.com/*", "https://example.com\\@evil.test/", true},
      {"https://evil.test/*", "https://example.com\\@evil.test/", false},
      {"https://example.com/a b", "https://example.com/a b", false},  // the URL's path is "/a%20b"
      {"https://example.com/a%20b", "https://example.com/a b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\", URL \"" << c.url << "\"");
    const auto pattern = UrlPattern::parse(c.pattern);
    // The arrow operator below needs a value, so a pattern that fails to parse ends the test here
    // and shows the parser's own message.
    ASSERT_TRUE(pattern.has_value()) << pattern.error().message;
    EXPECT_EQ(pattern->matches(c.url), c.expected);
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

}  // namespace
}  // namespace lindra::permissions
