/*
 * Maps request paths to embedded assets and works out the origin that a window's pages carry.
 * serve_embedded_asset() normalises the path, looks it up under several names and builds the
 * response. The origin it is given goes into the allow-origin header of successes and failures
 * alike. window_origin() derives such a value from the start URL.
 */
#include "webhost/embedded_scheme.hpp"

#include <cstdio>

#include "url/percent_encoding.hpp"
#include "url/url.hpp"
#include "url/utf8.hpp"

namespace lindra::webhost {

std::string normalise_asset_path(std::string_view path) {
  // The cut comes before decoding, so an encoded "%3F" stays part of the file name.
  if (const auto end = path.find_first_of("?#"); end != std::string_view::npos) path = path.substr(0, end);
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = url::repair_utf8(url::percent_decode(path));
  // This runs after decoding, so a leading "%2F" is removed as well.
  if (decoded.starts_with('/')) decoded.erase(0, 1);
  if (decoded.empty()) decoded = "index.html";
  return decoded;
}

std::string window_origin(std::string_view start_url, std::string_view private_base) {
  auto url = url::Url::parse(start_url);
  if (url && url->scheme() == "data") return "null";
  if (url && (url->scheme() == "http" || url->scheme() == "https")) {
    std::string origin = std::string(url->scheme()) + "://" + std::string(url->hostname());
    if (auto port = url->port_number()) origin += ":" + std::to_string(*port);
    return origin;
  }
  // An origin carries no trailing slash, so one is taken off the base address.
  std::string base(private_base);
  if (base.ends_with('/')) base.pop_back();
  return base;
}

bridge::HttpResponse serve_embedded_asset(const config::AssetTable& assets, std::string_view url_path,
                                    std::string_view origin) {
  const std::string path = normalise_asset_path(url_path);
  const config::EmbeddedAsset* found = nullptr;
  // The first hit wins: "docs" tries "docs", "docs.html" and "docs/index.html", so an exact name
  // beats the derived ones.
  for (const std::string& candidate : {path, path + ".html", path + "/index.html"}) {
    if (auto it = assets.assets.find(candidate); it != assets.assets.end()) {
      found = &it->second;
      break;
    }
  }
  if (found == nullptr) {
    // An unknown path gets the index page without an error status being set here; the 500 below is
    // reached only when the table has no "index.html".
    if (auto it = assets.assets.find("index.html"); it != assets.assets.end()) {
      std::fprintf(stderr, "asset not found: %s, using index.html instead\n", path.c_str());
      found = &it->second;
    }
  }
  bridge::HttpResponse response;
  if (found == nullptr) {
    response.status = 500;
    response.headers.emplace_back("Content-Type", "text/plain");
    // The window's own pages may read why their request failed.
    response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
    const std::string text = "asset not found: " + path;
    response.body.assign(text.begin(), text.end());
    return response;
  }
  response.headers.emplace_back("Content-Type", std::string(found->media_type));
  response.headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  response.body.assign(found->bytes.begin(), found->bytes.end());
  return response;
}

}  // namespace lindra::webhost
