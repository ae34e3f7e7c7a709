/*
 * Builds the AppContext in one pass and stops at the first error. The configuration record comes
 * first because the product information is derived from it; the permission tables are built only
 * once both have succeeded.
 */
#include "app/app_context.hpp"

#include "permissions/grant_table.hpp"
#include "permissions/permission_catalogue.hpp"

namespace lindra::app {

Result<AppContext> build_app_context(config::AssetTable assets, std::string_view lms_url) {
  // Assembled in a fixed order: record, product information, icons, permissions, assets.
  auto app_config = config::build_app_config(lms_url);
  if (!app_config) return std::unexpected(app_config.error());
  auto product = config::build_product_info(*app_config);
  if (!product) return std::unexpected(product.error());

  // The record may be moved from only now, after build_product_info has read it. The icon is held
  // by address, not copied.
  AppContext context{
      .config = std::move(*app_config),
      .product = std::move(*product),
      .app_icon = std::nullopt,
      .default_window_icon = &config::default_window_icon(),
      .authority = std::make_unique<permissions::PermissionAuthority>(permissions::build_grant_table(),
                                                                       permissions::build_permission_catalogue()),
      .assets = std::move(assets),
      .module_page_scripts = std::nullopt,
  };
  return context;
}

}  // namespace lindra::app
