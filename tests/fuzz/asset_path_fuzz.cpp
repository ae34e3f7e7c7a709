// Paths on the embedded-content scheme. The program's asset table is empty; a filled one is
// fuzzed as well, because the lookup order only shows there.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz_support.hpp"
#include "url/utf8.hpp"
#include "webhost/embedded_scheme.hpp"

namespace {

using lindra::fuzz::require;

// Treats the input as a URL path, normalises it, then asks for it from an empty asset table and
// from a filled one. The normalised path is the yardstick for both answers: the empty table must
// name it in a 500, and the filled one must agree with a lookup repeated here. Since the filled
// table answers 200 either way, the one-byte bodies 'p' and 'i' tell a page from index.html.
constexpr std::array<std::uint8_t, 1> kPageBytes = {'p'};
constexpr std::array<std::uint8_t, 1> kIndexBytes = {'i'};
constexpr std::string_view kOrigin = "lindra://localhost";

lindra::config::AssetTable filled_table() {
  lindra::config::AssetTable table;
  // The keys cover the lookup forms: app.js matches as it stands, docs/guide needs ".html" added,
  // and docs needs "/index.html".
  for (const char* path : {"app.js", "docs/guide.html", "docs/index.html", "ü/ß.css"}) {
    table.assets.emplace(path, lindra::config::EmbeddedAsset{"text/plain", kPageBytes});
  }
  table.assets.emplace("index.html", lindra::config::EmbeddedAsset{"text/html", kIndexBytes});
  return table;
}

std::string_view body_of(const lindra::bridge::HttpResponse& response) {
  return {reinterpret_cast<const char*>(response.body.data()), response.body.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Both tables are built on the first call and kept for later inputs.
  static const lindra::config::AssetTable empty;
  static const lindra::config::AssetTable filled = filled_table();
  const std::string_view url_path = lindra::fuzz::as_text(data, size);

  const std::string path = lindra::webhost::normalise_asset_path(url_path);
  require(!path.empty(), "a path always names an asset");
  require(lindra::url::is_valid_utf8(path), "asset paths are UTF-8");
  require(lindra::webhost::normalise_asset_path(url_path) == path, "normalising is deterministic");

  const auto missing = lindra::webhost::serve_embedded_asset(empty, url_path, kOrigin);
  require(missing.status == 500, "an empty table serves nothing");
  require(body_of(missing) == "asset not found: " + path, "the answer names the normalised path");

  // With index.html in the table every path is served: found assets, or index.html instead.
  const auto served = lindra::webhost::serve_embedded_asset(filled, url_path, kOrigin);
  require(served.status == 200, "a table with index.html serves every path");
  const bool exact = filled.assets.contains(path) || filled.assets.contains(path + ".html") ||
                     filled.assets.contains(path + "/index.html");
  const bool got_index = body_of(served) == "i";
  // The path index.html is itself in the table, so both sides can hold at once: exact is true and
  // the body is still 'i'.
  require(exact || got_index, "an unknown path falls back to index.html");
  if (!exact) require(got_index, "only index.html is served for an unknown path");
  return 0;
}
