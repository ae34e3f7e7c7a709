#include "browser/page_origin.hpp"

#include <gtest/gtest.h>

namespace lindra::browser {
namespace {

// What a log line may carry of an address: never its query, fragment or credentials.
TEST(LoggedAddress, KeepsOriginAndPathOnly) {
  const struct {
    const char* url;
    const char* logged;
    const char* origin;
  } cases[] = {
      {"https://lms.example/course/1?session=secret#top", "https://lms.example/course/1", "https://lms.example"},
      {"https://user:pass@lms.example:8443/files/a.pdf?token=x", "https://lms.example:8443/files/a.pdf",
       "https://lms.example:8443"},
      {"HTTP://LMS.Example/", "http://lms.example/", "http://lms.example"},
      {"data:text/html,<p>secret</p>", "data:", "data:"},
      {"blob:https://lms.example/5f1c", "blob:", "https://lms.example"},
      {"about:blank", "about:", "about:"},
      {"not an address", "?", "?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(logged_address(c.url), c.logged) << c.url;
    EXPECT_EQ(logged_origin(c.url), c.origin) << c.url;
  }
}

}  // namespace
}  // namespace lindra::browser
