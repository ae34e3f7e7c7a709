#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"
#include "config/build_settings.hpp"
#include "config/packaging_settings.hpp"
#include "config/product_info.hpp"
#include "config/security_settings.hpp"
#include "config/window_settings.hpp"

namespace lindra::config {

struct TrayIconSettings {
  std::optional<std::string> id;
  std::filesystem::path iconPath;
  bool iconAsTemplate = false;
  bool menuOnLeftClick = true;
  std::optional<std::string> title;
  std::optional<std::string> tooltip;
};

// The compiled-in configuration record. Built once while the application context is built and
// read-only from then on.
struct AppConfig {
  std::optional<std::string> productName;
  std::optional<std::string> version;
  std::string identifier;
  std::optional<std::string> mainBinaryName;
  std::optional<std::string> schema;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<TrayIconSettings> trayIcon;
  bool macosPrivateApi = false;
  bool withGlobalPageApi = false;
  bool gtkApplicationId = false;
  BuildSettings build;
  PackagingSettings bundle;
  std::map<std::string, nlohmann::json> plugins;
};

// Builds the record around the given LMS root URL. Fails when the URL does not parse.
Result<AppConfig> build_app_config(std::string_view lms_url);

// The `main` window's entry: the defaults but for title, size, minimum size and centring.
WindowSettings main_window_settings();

// The packaging section, including the icon files in their fixed order.
PackagingSettings build_packaging_settings();

// Product information derived from the record: fails when the version text does not parse.
Result<ProductInfo> build_product_info(const AppConfig& config);

}  // namespace lindra::config
