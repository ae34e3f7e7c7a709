/*
 * Checks which grants a lookup keeps for a command, a window label, a webview label and the origin
 * of the page. The sample table holds one command name per rule, with a number on each grant; the
 * first test runs its rows against that table and compares the numbers that come back. The other
 * tests show that the product's own table grants nothing, and that a kept grant comes back with
 * its key, patterns and context unchanged.
 */
#include "permissions/grant_table.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "grant_test_support.hpp"

namespace lindra::permissions {
namespace {

using testing_support::local_grant;
using testing_support::remote_grant;

// Each grant carries a distinct scope key so that a result can be read as the list of grants it
// kept, in order.
GrantTable sample_table() {
  GrantTable table;
  table.allowed["plugin:a|local_main"] = {local_grant({"main"}, {}, 1)};
  // The empty window list leaves the webview label to decide, which is why the rows for this
  // command can pass "any" as the window.
  table.allowed["plugin:a|remote"] = {remote_grant("https://*.example.com/*", {}, {"main"}, 2)};
  table.allowed["plugin:a|either"] = {local_grant({"win-*"}, {"view-?"}, 3)};
  table.allowed["plugin:a|ordered"] = {
      local_grant({"*"}, {}, 4),
      remote_grant("https://example.com/*", {"*"}, {}, 5),
      local_grant({"main"}, {}, 6),
      local_grant({"other"}, {}, 7),
  };
  // The deny grant's labels match nothing: a deny applies to every label of its context.
  table.denied["plugin:a|denied_local"] = {local_grant({"nothing-matches"}, {}, 100)};
  table.allowed["plugin:a|denied_local"] = {
      local_grant({"*"}, {}, 8),
      remote_grant("https://example.com/*", {"*"}, {}, 9),
  };
  // The deny names one site, while the allow entries below cover local pages and https pages in
  // general. Three origins therefore give three results: local keeps 10, good.example keeps 11 and
  // evil.example keeps nothing.
  table.denied["plugin:a|denied_remote"] = {remote_grant("https://evil.example/*", {"*"}, {}, 101)};
  table.allowed["plugin:a|denied_remote"] = {
      local_grant({"*"}, {}, 10),
      remote_grant("https://*/*", {"*"}, {}, 11),
  };
  table.allowed["plugin:a|no_labels"] = {local_grant({}, {}, 12)};
  // Nothing is allowed under this name, so a page outside the deny's local context still gets no
  // grant.
  table.denied["plugin:a|deny_only"] = {local_grant({"*"}, {}, 102)};
  table.allowed["greet"] = {local_grant({"*"}, {}, 13)};
  return table;
}

// One lookup and its result. An empty expected list stands for a lookup that returns no value at
// all, not for one that returns an empty list.
struct FindCase {
  std::string_view command;
  std::string_view window;
  std::string_view webview;
  PageOrigin origin;
  std::vector<std::uint64_t> expected;  // scope keys of the kept grants; empty: none
};

std::vector<std::uint64_t> scope_keys(const std::vector<CommandGrant>& grants) {
  std::vector<std::uint64_t> keys;
  for (const auto& grant : grants) {
    // A grant without a scope key reads as 0, a number no sample grant uses, so a lost key shows
    // up as a mismatch.
    keys.push_back(grant.scope_key.value_or(0));
  }
  return keys;
}

TEST(FindGrants, AppliesContextsLabelsDenialsAndOrder) {
  const auto local = PageOrigin::make_local();
  const auto remote = [](std::string url) { return PageOrigin::make_remote(std::move(url)); };
  const FindCase cases[] = {
      {"plugin:a|local_main", "main", "main", local, {1}},
      {"plugin:a|local_main", "main", "main", remote("https://example.com/"), {}},
      {"plugin:a|local_main", "other", "main", local, {}},
      {"plugin:a|local_main", "Main", "main", local, {}},
      {"plugin:a|remote", "any", "main", remote("https://app.example.com/page"), {2}},
      {"plugin:a|remote", "any", "main", remote("https://example.com/page"), {}},
      {"plugin:a|remote", "any", "main", remote("https://evil.test/x.example.com/"), {}},
      {"plugin:a|remote", "any", "main", local, {}},
      {"plugin:a|remote", "any", "other", remote("https://app.example.com/"), {}},
      // Either label list suffices.
      {"plugin:a|either", "win-1", "nope", local, {3}},
      {"plugin:a|either", "nope", "view-7", local, {3}},
      {"plugin:a|either", "nope", "view-10", local, {}},
      {"plugin:a|either", "nope", "nope", local, {}},
      // Kept grants come back in table order, the others are left out.
      {"plugin:a|ordered", "main", "main", local, {4, 6}},
      {"plugin:a|ordered", "main", "main", remote("https://example.com/a"), {5}},
      {"plugin:a|ordered", "other", "x", local, {4, 7}},
      // A deny beats the allow entry for the pages its context covers, and only for those.
      {"plugin:a|denied_local", "main", "main", local, {}},
      {"plugin:a|denied_local", "main", "main", remote("https://example.com/x"), {9}},
      {"plugin:a|denied_remote", "main", "main", local, {10}},
      {"plugin:a|denied_remote", "main", "main", remote("https://evil.example/a"), {}},
      {"plugin:a|denied_remote", "main", "main", remote("https://good.example/"), {11}},
      {"plugin:a|deny_only", "main", "main", local, {}},
      {"plugin:a|deny_only", "main", "main", remote("https://example.com/"), {}},
      // A grant without any label pattern applies nowhere.
      {"plugin:a|no_labels", "main", "main", local, {}},
      // Names are compared exactly.
      {"plugin:a|LOCAL_MAIN", "main", "main", local, {}},
      {"plugin:a|local_main ", "main", "main", local, {}},
      {"plugin:a|unknown", "main", "main", local, {}},
      {"greet", "main", "main", local, {13}},
  };
  const GrantTable table = sample_table();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.command << " window=" << c.window << " webview=" << c.webview
                 << " origin=" << (c.origin.is_local() ? "local" : c.origin.url));
    const auto found = table.find_grants(c.command, c.window, c.webview, c.origin);
    if (c.expected.empty()) {
      // The streamed text is evaluated only when the expectation fails, which is when found holds
      // a value, so *found is not read from an empty optional.
      EXPECT_FALSE(found.has_value()) << "kept " << testing::PrintToString(scope_keys(*found));
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_EQ(scope_keys(*found), c.expected);
    }
  }
}

TEST(FindGrants, ProductTableGrantsNothing) {
  const GrantTable table = build_grant_table();
  EXPECT_TRUE(table.allowed.empty());
  EXPECT_TRUE(table.denied.empty());
  EXPECT_TRUE(table.command_scopes.empty());
  EXPECT_TRUE(table.global_scopes.empty());
  EXPECT_FALSE(table.app_defines_permissions);
  // The channel fetch gets no grant here either: what exempts it lies outside the table.
  for (const std::string_view command :
       {"plugin:window|scale_factor", "plugin:__lindra-channel|fetch", "greet", ""}) {
    EXPECT_FALSE(table.find_grants(command, "main", "main", PageOrigin::make_local()));
    EXPECT_FALSE(table.find_grants(command, "main", "main",
                                   PageOrigin::make_remote("https://lms.tarvolearn.com/")));
  }
}

TEST(FindGrants, KeepsTheGrantsScopeKeyAndPatterns) {
  GrantTable table;
  table.allowed["plugin:a|b"] = {remote_grant("https://example.com/*", {"main"}, {"side"}, 42)};
  // The window label main matches and the webview label x does not match side. The grant still
  // comes back with both pattern lists whole, not cut down to the one that matched.
  const auto found = table.find_grants("plugin:a|b", "main", "x",
                                       PageOrigin::make_remote("https://example.com/p"));
  // found is tested before size() is asked of it, and a failed assertion ends the test before
  // front() could run on an empty list.
  ASSERT_TRUE(found && found->size() == 1);
  const CommandGrant& grant = found->front();
  EXPECT_EQ(grant.scope_key, 42u);
  EXPECT_EQ(grant.window_label_patterns, std::vector<std::string>{"main"});
  EXPECT_EQ(grant.webview_label_patterns, std::vector<std::string>{"side"});
  ASSERT_TRUE(std::holds_alternative<RemoteContext>(grant.context));
  EXPECT_EQ(std::get<RemoteContext>(grant.context).url.text(), "https://example.com/*");
}

}  // namespace
}  // namespace lindra::permissions
