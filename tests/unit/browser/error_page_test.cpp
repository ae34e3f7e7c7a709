#include "browser/error_page.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lindra::browser {
namespace {

TEST(HtmlEscape, LeavesNoMarkupCharacters) {
  const struct {
    std::string text, expected;
  } cases[] = {
      {"plain text", "plain text"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a\"b'c&d", "a&quot;b&#39;c&amp;d"},
      {"&amp;", "&amp;amp;"},
      {std::string("nul\0here", 8), "nul\xEF\xBF\xBDhere"},
      {"Übung – ü", "Übung – ü"},
  };
  for (const auto& c : cases) EXPECT_EQ(html_escape(c.text), c.expected) << c.text;
}

TEST(ErrorPage, OutsideTextCannotAddMarkupOrFillPlaceholders) {
  const std::string url = "https://lms.example/\"><script>alert(1)</script>?q=@@DETAIL@@";
  const std::string message = "<img src=x onerror=alert(2)> @@URL@@";
  for (const auto failure : {LoadFailure::offline, LoadFailure::address_not_found, LoadFailure::refused,
                             LoadFailure::timed_out, LoadFailure::not_secure, LoadFailure::other}) {
    const std::string page = error_page_html(failure, url, message);
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("https://lms.example/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;?q=@@DETAIL@@"),
              std::string::npos);
    EXPECT_NE(page.find("&lt;img src=x onerror=alert(2)&gt; @@URL@@"), std::string::npos);
    // Only the values hold "@@": every placeholder of the template was filled.
    std::string rest = page;
    for (const std::string filled : {"?q=@@DETAIL@@", "&gt; @@URL@@"}) rest.erase(rest.find(filled), filled.size());
    EXPECT_EQ(rest.find("@@"), std::string::npos);
    EXPECT_NE(page.find("id=\"retry\""), std::string::npos);
  }
}

TEST(ErrorPage, ACertificateErrorSaysTheConnectionIsNotSecure) {
  const std::string page = error_page_html(LoadFailure::not_secure, "https://lms.example/", "Unacceptable TLS certificate");
  EXPECT_NE(page.find("Connection Not Secure"), std::string::npos);
  EXPECT_NE(page.find("class=\"not-secure\""), std::string::npos);
  EXPECT_EQ(page.find("will try again by itself"), std::string::npos);
}

}  // namespace
}  // namespace lindra::browser
