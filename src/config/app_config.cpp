/*
 * Assembles the configuration record from the identity constants, fixed window and packaging
 * values, and the LMS URL passed in. build_app_config returns an error as soon as the URL fails to
 * parse, so no partly filled record reaches the caller. build_product_info works from a finished
 * record and parses its version text into numbers.
 */
#include "config/app_config.hpp"

#include "config/identity.hpp"

namespace lindra::config {
namespace {

// Puts the offending text in front of the parser's own message, so the error shows which setting
// was wrong.
Result<url::Url> parse_configured_url(std::string_view text) {
  auto url = url::Url::parse(text);
  if (!url) {
    return fail("the configured LMS URL \"" + std::string(text) + "\" does not parse: " + url.error().message);
  }
  return url;
}

}  // namespace

WindowSettings main_window_settings() {
  WindowSettings main;
  main.label = "main";
  main.url = AppPath{"index.html"};
  main.title = std::string(identity::kWindowTitle);
  main.width = 1440;
  main.height = 920;
  main.minWidth = 1180;
  main.minHeight = 780;
  main.center = true;
  return main;
}

PackagingSettings build_packaging_settings() {
  PackagingSettings packaging;
  packaging.iconFiles = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                         "icons/icon.ico"};
  return packaging;
}

Result<AppConfig> build_app_config(std::string_view lms_url) {
  AppConfig config;
  config.productName = std::string(identity::kProductName);
  config.version = std::string(identity::kVersion);
  config.identifier = std::string(identity::kIdentifier);
  config.windows.push_back(main_window_settings());

  // The same text is parsed twice, once for each of the two URL settings.
  auto second = parse_configured_url(lms_url);
  if (!second) return std::unexpected(second.error());
  auto frontend = parse_configured_url(lms_url);
  if (!frontend) return std::unexpected(frontend.error());
  config.build.devUrl = std::move(*second);
  config.build.frontendDist = std::move(*frontend);

  config.bundle = build_packaging_settings();
  return config;
}

Result<ProductInfo> build_product_info(const AppConfig& config) {
  // A record without a version falls back to "", which the parser rejects, so a missing version is
  // an error; a missing product name merely becomes empty text.
  auto version = SemanticVersion::parse(config.version.value_or(""));
  if (!version) return std::unexpected(version.error());
  return ProductInfo{
      .name = config.productName.value_or(""),
      .version = std::move(*version),
      .authors = identity::kAuthors,
      .description = identity::kDescription,
      .packageName = identity::kPackageName,
  };
}

std::string_view package_kind_name(PackageKind kind) {
  // There is no default label, so compilers that check enum switches can report a kind left out
  // here; the return below covers values outside the enumerators.
  switch (kind) {
    case PackageKind::deb: return "deb";
    case PackageKind::rpm: return "rpm";
    case PackageKind::appimage: return "appimage";
    case PackageKind::msi: return "msi";
    case PackageKind::nsis: return "nsis";
    case PackageKind::app: return "app";
    case PackageKind::dmg: return "dmg";
  }
  return "";
}

}  // namespace lindra::config
