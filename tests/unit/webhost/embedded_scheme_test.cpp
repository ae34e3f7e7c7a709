#include <gtest/gtest.h>

#include "webhost/embedded_scheme.hpp"

namespace lindra::webhost {
namespace {

std::string body_of(const bridge::HttpResponse& response) { return {response.body.begin(), response.body.end()}; }

std::string header(const bridge::HttpResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    if (key == name) return value;
  }
  return "<absent>";
}

TEST(EmbeddedScheme, NormalisesRequestPaths) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"//", "index.html"},
      {"///", "/"},
      {"/app.js", "app.js"},
      {"/dir/", "dir"},
      {"/a%20b/c%2Fd", "a b/c/d"},
      {"/x?y=1#z", "x"},
      {"/%ff%fe", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"/%e2%82", "\xEF\xBF\xBD"},
      {"/%zz%4", "%zz%4"},
      {"/%2e%2e/secret", "../secret"},
  };
  for (const auto& [path, expected] : cases) EXPECT_EQ(normalise_asset_path(path), expected) << path;
}

TEST(EmbeddedScheme, AnEmptyTableAnswers500WithTheNormalisedPath) {
  const config::AssetTable empty;
  const auto response = serve_embedded_asset(empty, "/some/pa%74h/", "https://lms.example.test");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(body_of(response), "asset not found: some/path");
  EXPECT_EQ(header(response, "Content-Type"), "text/plain");
  EXPECT_EQ(body_of(serve_embedded_asset(empty, "/", "null")), "asset not found: index.html");
}

TEST(EmbeddedScheme, LooksUpInOrder) {
  static constexpr std::uint8_t kHtml[] = {'<', 'p', '>'};
  static constexpr std::uint8_t kIndex[] = {'i'};
  config::AssetTable assets;
  assets.assets["about.html"] = {"text/html", kHtml};
  assets.assets["docs/index.html"] = {"text/html", kHtml};
  assets.assets["index.html"] = {"text/html", kIndex};
  const std::pair<const char*, const char*> cases[] = {
      {"/about.html", "<p>"}, {"/about", "<p>"}, {"/docs", "<p>"}, {"/docs/", "<p>"}, {"/missing", "i"}};
  for (const auto& [path, body] : cases) {
    const auto response = serve_embedded_asset(assets, path, "https://lms.example.test");
    EXPECT_EQ(response.status, 200) << path;
    EXPECT_EQ(body_of(response), body) << path;
    EXPECT_EQ(header(response, "Access-Control-Allow-Origin"), "https://lms.example.test");
  }
}

TEST(EmbeddedScheme, WindowOrigin) {
  EXPECT_EQ(window_origin("https://lms.example.test/course", "lindra://localhost/"), "https://lms.example.test");
  EXPECT_EQ(window_origin("http://127.0.0.1:8080/", "lindra://localhost/"), "http://127.0.0.1:8080");
  EXPECT_EQ(window_origin("https://lms.example.test:443/", "lindra://localhost/"), "https://lms.example.test");
  EXPECT_EQ(window_origin("data:text/html,hi", "lindra://localhost/"), "null");
  EXPECT_EQ(window_origin("lindra://localhost/index.html", "lindra://localhost/"), "lindra://localhost");
  EXPECT_EQ(window_origin("about:blank", "http://lindra.localhost/"), "http://lindra.localhost");
}

}  // namespace
}  // namespace lindra::webhost
