/*
 * Checks the object that joins a grant table with a permission catalogue. A lookup answers with
 * the matching grants and the table's flag in one result, and the scopes of the table can be read
 * back from a store by number or by module key. Both tests start from the same small table and
 * then repeat a check with the product's data, which has neither flag nor scopes.
 */
#include "permissions/permission_authority.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "grant_test_support.hpp"

namespace lindra::permissions {
namespace {

using nlohmann::json;

GrantTable table_with_scopes() {
  GrantTable table;
  // The 7 ties this grant to its entry in command_scopes below; the grant itself carries just the
  // number.
  table.allowed["plugin:fs|read"] = {testing_support::local_grant({"main"}, {}, 7)};
  table.command_scopes[7] = CommandScope{{json{{"path", "$APPDATA/*"}}}, {json("secret")}};
  table.global_scopes["core:fs"] = CommandScope{{json(1), json(2)}, {}};
  table.app_defines_permissions = true;
  return table;
}

TEST(PermissionAuthority, LookupReturnsTheGrantsAndTheFlagTogether) {
  const PermissionAuthority authority(table_with_scopes(), PermissionCatalogue{});
  const auto granted = authority.lookup("plugin:fs|read", "main", "x", PageOrigin::make_local());
  ASSERT_TRUE(granted.grants.has_value());
  EXPECT_EQ(granted.grants->size(), 1u);
  EXPECT_TRUE(granted.app_defines_permissions);

  // Window side matches no pattern, yet the flag is still reported: it comes from the table and
  // does not depend on a match.
  const auto refused = authority.lookup("plugin:fs|read", "side", "x", PageOrigin::make_local());
  EXPECT_FALSE(refused.grants.has_value());
  EXPECT_TRUE(refused.app_defines_permissions);

  const PermissionAuthority product(build_grant_table(), build_permission_catalogue());
  EXPECT_FALSE(product.lookup("plugin:fs|read", "main", "main", PageOrigin::make_local())
                   .app_defines_permissions);
}

TEST(PermissionAuthority, ScopeStoreIsMadeFromBothScopeMaps) {
  const PermissionAuthority authority(table_with_scopes(), PermissionCatalogue{});
  const ScopeStore& scopes = authority.scopes();

  const CommandScope* command = scopes.command_scope(7);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->allow, (std::vector<json>{json{{"path", "$APPDATA/*"}}}));
  EXPECT_TRUE(command->allow.front().is_object());
  EXPECT_EQ(command->deny, std::vector<json>{json("secret")});
  // An unknown number gives a null pointer rather than an empty scope, so callers have to test the
  // result.
  EXPECT_EQ(scopes.command_scope(8), nullptr);

  const CommandScope* global = scopes.global_scope("core:fs");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->allow, (std::vector<json>{json(1), json(2)}));
  // Keys are compared whole: "core:fs2" does not fall back to the entry for "core:fs".
  EXPECT_EQ(scopes.global_scope("core:fs2"), nullptr);

  const PermissionAuthority product(build_grant_table(), build_permission_catalogue());
  EXPECT_EQ(product.scopes().command_scope_count(), 0u);
  EXPECT_EQ(product.scopes().global_scope_count(), 0u);
}

}  // namespace
}  // namespace lindra::permissions
