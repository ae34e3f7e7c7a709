#include <gtest/gtest.h>

#include "webhost/browser_arguments.hpp"

namespace lindra::webhost {
namespace {

constexpr std::string_view kDefaults =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

config::WindowSettings with_proxy(std::string_view proxy) {
  config::WindowSettings window;
  window.proxyUrl = url::Url::parse(proxy).value();
  return window;
}

TEST(BrowserArguments, DefaultsWithoutProxy) {
  EXPECT_EQ(build_browser_arguments(config::WindowSettings{}).value(), kDefaults);
}

TEST(BrowserArguments, TheWindowsOwnTextReplacesEverything) {
  auto window = with_proxy("http://proxy.example:3128/");
  window.additionalBrowserArgs = "--lang=et";
  EXPECT_EQ(build_browser_arguments(window).value(), "--lang=et");
}

TEST(BrowserArguments, ProxyForms) {
  struct Case {
    const char* proxy;
    const char* server;
  };
  const Case cases[] = {
      {"http://proxy.example:3128/", "http://proxy.example:3128"},
      {"http://Proxy.Example:3128/path?q", "http://proxy.example:3128"},
      // A default port is dropped by URL parsing; the server still needs it written out.
      {"http://proxy.example:80/", "http://proxy.example:80"},
      {"http://proxy.example/", "http://proxy.example:80"},
      {"socks5://10.0.0.1:1081", "socks5://10.0.0.1:1081"},
      {"socks5://10.0.0.1", "socks5://10.0.0.1:1080"},
      {"http://[::1]:8080/", "http://[::1]:8080"},
      {"socks5://[2001:db8::2]:9050", "socks5://[2001:db8::2]:9050"},
      {"http://user:secret@proxy.example:3128/", "http://proxy.example:3128"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(build_browser_arguments(with_proxy(c.proxy)).value(),
              std::string(kDefaults) + " --proxy-server=" + c.server)
        << c.proxy;
  }
}

TEST(BrowserArguments, OtherProxySchemesAreInvalid) {
  for (const char* proxy : {"https://proxy.example/", "socks4://proxy.example:1080", "ftp://proxy.example/",
                            "file:///tmp/proxy"}) {
    auto arguments = build_browser_arguments(with_proxy(proxy));
    ASSERT_FALSE(arguments) << proxy;
    EXPECT_EQ(arguments.error().message, "Invalid proxy url");
  }
}

}  // namespace
}  // namespace lindra::webhost
