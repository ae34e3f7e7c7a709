#include <gtest/gtest.h>

#include "webhost/start_url.hpp"

namespace lindra::webhost {
namespace {

config::AppConfig config_with(std::string_view lms) { return config::build_app_config(lms).value(); }

TEST(StartUrl, MainWindowOpensTheRootItself) {
  const auto config = config_with("https://lms.example.test/");
  EXPECT_EQ(resolve_start_url(config.windows.at(0), config).value(), "https://lms.example.test/");
}

TEST(StartUrl, AppPathsResolveAgainstTheFrontEnd) {
  struct Case {
    const char* base;
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"https://lms.example.test/", "index.html", "https://lms.example.test/"},
      // Only the exact text is special; these are ordinary relative references.
      {"https://lms.example.test/", "./index.html", "https://lms.example.test/index.html"},
      {"https://lms.example.test/", "/index.html", "https://lms.example.test/index.html"},
      {"https://lms.example.test/", "INDEX.HTML", "https://lms.example.test/INDEX.HTML"},
      {"https://lms.example.test/", "courses.html", "https://lms.example.test/courses.html"},
      {"https://lms.example.test/app/", "index.html", "https://lms.example.test/app/"},
      {"https://lms.example.test/app/", "../x?y#z", "https://lms.example.test/x?y#z"},
  };
  for (const auto& c : cases) {
    const auto config = config_with(c.base);
    config::WindowSettings window;
    window.url = config::AppPath{c.path};
    auto url = resolve_start_url(window, config);
    ASSERT_TRUE(url) << c.path << ": " << url.error().message;
    EXPECT_EQ(*url, c.expected) << c.base << " + " << c.path;
  }
}

TEST(StartUrl, ExternalAndOwnSchemeUrlsAreTakenUnchanged) {
  const auto config = config_with("https://lms.example.test/");
  config::WindowSettings window;
  window.url = config::ExternalUrl{url::Url::parse("https://other.example/a?b").value()};
  EXPECT_EQ(resolve_start_url(window, config).value(), "https://other.example/a?b");
  window.url = config::AppSchemeUrl{url::Url::parse("lindra://localhost/index.html").value()};
  EXPECT_EQ(resolve_start_url(window, config).value(), "lindra://localhost/index.html");
}

TEST(StartUrl, DataUrlsAreRefused) {
  const auto config = config_with("https://lms.example.test/");
  config::WindowSettings window;
  window.url = config::ExternalUrl{url::Url::parse("data:text/html,<p>hi</p>").value()};
  auto url = resolve_start_url(window, config);
  ASSERT_FALSE(url);
  EXPECT_NE(url.error().message.find("data URLs are not supported"), std::string::npos);
}

TEST(StartUrl, WithoutAUrlFrontEndTheLocalOriginIsTheBase) {
  auto config = config_with("https://lms.example.test/");
  config.build.frontendDist = std::filesystem::path("dist");
  config::WindowSettings window;
  EXPECT_EQ(resolve_start_url(window, config).value(), local_origin(false) + "/");
  window.url = config::AppPath{"about.html"};
  EXPECT_EQ(resolve_start_url(window, config).value(), local_origin(false) + "/about.html");
  window.useHttpsScheme = true;
  EXPECT_EQ(resolve_start_url(window, config).value(), local_origin(true) + "/about.html");
}

}  // namespace
}  // namespace lindra::webhost
