#include "browser/external_links.hpp"

#include <gtest/gtest.h>

namespace lindra::browser {
namespace {

TEST(ExternalScheme, OnlySchemesTheProgramDoesNotLoadLeaveIt) {
  const struct {
    const char* url;
    std::optional<std::string> scheme;
  } cases[] = {
      {"mailto:teacher@example.org", "mailto"},
      {"MAILTO:teacher@example.org?subject=Essay", "mailto"},
      {"msteams:/l/meetup-join/19%3ameeting", "msteams"},
      {"zoommtg://zoom.us/join?confno=123", "zoommtg"},
      {"tel:+3725551234", "tel"},
      {"webcal://lms.example/calendar.ics", "webcal"},
      {"x-custom.app+v1:open", "x-custom.app+v1"},
      // Never handed out: local files, scripts, page-made content, the engine's own pages.
      {"file:///etc/passwd", std::nullopt},
      {"FILE:///home/user/.bashrc", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"data:text/html,<p>hi", std::nullopt},
      {"blob:https://lms.example/5f1c", std::nullopt},
      {"about:blank", std::nullopt},
      {"https://lms.example/", std::nullopt},
      {"http://lms.example/", std::nullopt},
      // The engine's own internal pages.
      {"resource:///org/webkitgtk/a.css", std::nullopt},
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html", std::nullopt},
      // The program's own schemes.
      {"lindra://localhost/index.html", std::nullopt},
      {"lindra-ipc://localhost/x", std::nullopt},
      // Not an address at all.
      {"", std::nullopt},
      {"no scheme here", std::nullopt},
      {"1tel:123", std::nullopt},
      {":mailto", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(external_scheme(c.url), c.scheme) << c.url;
}

TEST(NeverOffered, SchemesThatRunCodeOrSearchTheComputer) {
  for (const char* scheme : {"ms-msdt", "search-ms", "search", "ms-officecmd", "ms-cxh", "ms-cxh-full", "vbscript",
                             "jscript", "jar", "shell", "hcp", "ms-its", "its", "mk"}) {
    EXPECT_TRUE(never_offered(scheme)) << scheme;
  }
  for (const char* scheme : {"mailto", "msteams", "zoommtg", "tel", "webcal", "ms-word", "search-mss", "ms"}) {
    EXPECT_FALSE(never_offered(scheme)) << scheme;
  }
}

}  // namespace
}  // namespace lindra::browser
