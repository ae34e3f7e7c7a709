/*
 * Checks that the default builder has no app commands and no menu, and that two calls yield
 * different bridge keys of 20 characters.
 */
#include <gtest/gtest.h>

#include "shell/builder.hpp"

namespace lindra::shell {
namespace {

TEST(Builder, DefaultsCarryOnlyAFreshBridgeKey) {
  auto first = make_default_builder();
  auto second = make_default_builder();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->app_commands.empty());
  EXPECT_FALSE(first->has_menu);
  EXPECT_EQ(first->bridge_key.size(), 20u);
  EXPECT_NE(first->bridge_key, second->bridge_key);
}

}  // namespace
}  // namespace lindra::shell
