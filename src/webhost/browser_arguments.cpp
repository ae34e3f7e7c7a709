/*
 * Turns a window's settings into one string of engine switches. Text the window supplies replaces
 * everything, so its proxy URL is then not even checked. Otherwise the proxy is appended to the
 * defaults, and a proxy that proxy_server() rejects fails the whole call.
 */
#include "webhost/browser_arguments.hpp"

namespace lindra::webhost {

Result<std::string> proxy_server(const url::Url& proxy) {
  const auto scheme = proxy.scheme();
  std::uint16_t default_port = 0;
  if (scheme == "http") {
    default_port = 80;
  } else if (scheme == "socks5") {
    default_port = 1080;
  } else {
    return fail("Invalid proxy url");
  }
  if (proxy.hostname().empty()) return fail("Invalid proxy url");
  // hostname() keeps IPv6 addresses in brackets.
  const auto port = proxy.port_number().value_or(default_port);
  return std::string(scheme) + "://" + std::string(proxy.hostname()) + ":" + std::to_string(port);
}

Result<std::string> build_browser_arguments(const config::WindowSettings& window) {
  if (window.additionalBrowserArgs) return *window.additionalBrowserArgs;
  std::string arguments = "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
  arguments += " --autoplay-policy=no-user-gesture-required";
  if (window.proxyUrl) {
    auto server = proxy_server(*window.proxyUrl);
    if (!server) return std::unexpected(server.error());
    arguments += " --proxy-server=" + *server;
  }
  return arguments;
}

}  // namespace lindra::webhost
