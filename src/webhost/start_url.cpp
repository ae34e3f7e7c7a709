#include "webhost/start_url.hpp"

#include "webhost/scheme_names.hpp"

namespace lindra::webhost {
namespace {

Result<std::string> refuse_data(std::string href) {
  if (href.starts_with("data:")) return fail("data URLs are not supported as the start address: " + href.substr(0, 64));
  return href;
}

}  // namespace

std::string local_origin(bool https) {
  return std::string(https ? "https://" : "http://") + std::string(kEmbeddedScheme) + ".localhost";
}

Result<std::string> resolve_start_url(const config::WindowSettings& window, const config::AppConfig& config) {
  if (const auto* external = std::get_if<config::ExternalUrl>(&window.url)) return refuse_data(external->url.href());
  if (const auto* own = std::get_if<config::AppSchemeUrl>(&window.url)) return refuse_data(own->url.href());

  const auto& path = std::get<config::AppPath>(window.url).path;
  std::optional<url::Url> local_base;
  const url::Url* base = std::get_if<url::Url>(&config.build.frontendDist);
  if (base == nullptr) {
    auto parsed = url::Url::parse(local_origin(window.useHttpsScheme) + "/");
    if (!parsed) return fail("cannot form the local origin: " + parsed.error().message);
    local_base = std::move(*parsed);
    base = &*local_base;
  }
  // Only this exact text names the base itself; "./index.html" or "/index.html" resolve as paths.
  if (path == "index.html") return refuse_data(base->href());
  auto resolved = url::Url::parse(path, base);
  if (!resolved) return fail("cannot resolve the window address \"" + path + "\": " + resolved.error().message);
  return refuse_data(resolved->href());
}

}  // namespace lindra::webhost
