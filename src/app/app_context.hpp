#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "config/app_config.hpp"
#include "config/asset_table.hpp"
#include "config/product_info.hpp"
#include "config/window_icon.hpp"
#include "permissions/permission_authority.hpp"

namespace lindra::app {

// Everything the program needs, built once at start and never changed afterwards; the shell owns
// it from `run` until the process ends, so its parts are read without locks.
struct AppContext {
  config::AppConfig config;
  config::ProductInfo product;
  std::optional<std::span<const std::uint8_t>> app_icon;   // none in this program
  const config::WindowIcon* default_window_icon = nullptr; // constant data, referenced
  std::unique_ptr<permissions::PermissionAuthority> authority;
  config::AssetTable assets;
  std::optional<std::vector<std::string>> module_page_scripts;  // none in this program
};

// Builds the context around the given LMS root URL.
Result<AppContext> build_app_context(config::AssetTable assets, std::string_view lms_url);

// Builds the context around the URL compiled into this executable.
Result<AppContext> build_app_context(config::AssetTable assets);

}  // namespace lindra::app
