#include <gtest/gtest.h>

#include <map>

#include "config/app_config.hpp"

namespace lindra::config {
namespace {

constexpr std::string_view kLms = "https://lms.example.test/";

AppConfig built() {
  auto config = build_app_config(kLms);
  EXPECT_TRUE(config) << config.error().message;
  return std::move(*config);
}

TEST(AppConfig, MainWindowDiffersFromTheDefaultsInExactlySixFields) {
  const auto defaults = describe_fields(WindowSettings{});
  const auto main = describe_fields(built().windows.at(0));
  ASSERT_EQ(defaults.size(), main.size());

  const std::map<std::string, std::string> expected_changes = {
      {"title", "\"Tarvo Lindra LMS\""}, {"width", "1440"},     {"height", "920"},
      {"minWidth", "1180"},              {"minHeight", "780"}, {"center", "true"},
  };
  std::map<std::string, std::string> changes;
  for (std::size_t i = 0; i < main.size(); ++i) {
    ASSERT_EQ(defaults[i].first, main[i].first);
    if (defaults[i].second != main[i].second) changes[main[i].first] = main[i].second;
  }
  EXPECT_EQ(changes, expected_changes);
}

TEST(AppConfig, DefaultWindowHasTheDocumentedDefaults) {
  const auto fields = describe_fields(WindowSettings{});
  const std::map<std::string, std::string> some_defaults = {
      {"label", "\"main\""}, {"url", "app path \"index.html\""}, {"width", "800"},
      {"height", "600"},     {"center", "false"},                {"dragDropEnabled", "true"},
      {"incognito", "false"}, {"zoomHotkeysEnabled", "false"},  {"devtools", "absent"},
      {"scrollBarStyle", "default"}, {"resizable", "true"},     {"useHttpsScheme", "false"},
  };
  std::map<std::string, std::string> actual(fields.begin(), fields.end());
  for (const auto& [key, value] : some_defaults) EXPECT_EQ(actual.at(key), value) << key;
}

TEST(AppConfig, IdentityAndSections) {
  const auto config = built();
  EXPECT_EQ(config.productName, "Tarvo Lindra LMS");
  EXPECT_EQ(config.version, "2.0.0");
  EXPECT_EQ(config.identifier, "com.tarvolearn.lindradesktop");
  ASSERT_EQ(config.windows.size(), 1u);
  EXPECT_FALSE(config.trayIcon);
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_FALSE(config.security.csp);
  EXPECT_FALSE(config.security.freezePrototype);
  EXPECT_TRUE(std::holds_alternative<PlainPattern>(config.security.pattern));
  EXPECT_FALSE(config.security.localFileProtocol.enabled);
  EXPECT_FALSE(config.withGlobalPageApi);
}

TEST(AppConfig, BothFrontEndUrlsAreParsedFromTheCompiledInText) {
  const auto config = built();
  const auto* frontend = std::get_if<url::Url>(&config.build.frontendDist);
  ASSERT_NE(frontend, nullptr);
  EXPECT_EQ(frontend->href(), kLms);
  EXPECT_EQ(frontend->pathname(), "/");
  ASSERT_TRUE(config.build.devUrl);
  EXPECT_EQ(config.build.devUrl->href(), kLms);
}

TEST(AppConfig, AnUnparsableUrlFailsNamingTheText) {
  for (const char* text : {"", "not a url", "https://exa mple.com/", "https://lms.example:99999/"}) {
    auto config = build_app_config(text);
    ASSERT_FALSE(config) << text;
    EXPECT_NE(config.error().message.find("\"" + std::string(text) + "\""), std::string::npos)
        << config.error().message;
  }
}

TEST(AppConfig, PackagingSection) {
  const auto packaging = built().bundle;
  EXPECT_TRUE(packaging.enabled);
  EXPECT_TRUE(std::holds_alternative<AllPackageKinds>(packaging.packageKinds));
  EXPECT_FALSE(packaging.updateArtifacts);
  EXPECT_FALSE(packaging.publisherName);
  EXPECT_EQ(packaging.iconFiles, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png", "icons/icon.icns",
                                                           "icons/icon.ico"}));
  const auto& installer = packaging.windowsInstaller;
  const auto* mode = std::get_if<web_runtime::DownloadBootstrapper>(&installer.webRuntimeInstall);
  ASSERT_NE(mode, nullptr);
  EXPECT_TRUE(mode->silent);
  EXPECT_TRUE(installer.permitDowngrade);
  EXPECT_FALSE(installer.signingCertificate);
  EXPECT_FALSE(installer.customSigner);
}

TEST(ProductInfo, TakesNameAndParsedVersionFromTheRecord) {
  auto product = build_product_info(built());
  ASSERT_TRUE(product) << product.error().message;
  EXPECT_EQ(product->name, "Tarvo Lindra LMS");
  EXPECT_EQ(product->version, (SemanticVersion{2, 0, 0, {}, {}}));
  EXPECT_EQ(product->version.to_string(), "2.0.0");
  EXPECT_EQ(product->description, "Desktop wrapper for the Tarvo Lindra LMS website");
  EXPECT_EQ(product->packageName, "tarvo-lindra-desktop");
  EXPECT_FALSE(product->authors.empty());
}

TEST(ProductInfo, AnUnparsableVersionFails) {
  auto config = built();
  config.version = "2.0";
  EXPECT_FALSE(build_product_info(config));
}

TEST(PackageKind, NamesInOrder) {
  const char* names[] = {"deb", "rpm", "appimage", "msi", "nsis", "app", "dmg"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(package_kind_name(static_cast<PackageKind>(i)), names[i]);
}

}  // namespace
}  // namespace lindra::config
