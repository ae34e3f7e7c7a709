/*
 * Checks the catalogue that names a permission for allowing and one for denying each module
 * command, and the default groups that bundle them. The fixture's tests read the product's
 * catalogue and hold its entries, totals, names and groups against fixed expectations. The last
 * two tests give small hand-made module lists to the validation and to the builder. The data
 * passes through in that order of dependence: module specs and core group members are valid or
 * not, and from them build_catalogue makes the entries.
 */
#include "permissions/permission_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/permission_authority.hpp"

namespace lindra::permissions {
namespace {

using Strings = std::vector<std::string>;

// The catalogue is a member of the fixture, and GoogleTest makes a new fixture for each test, so
// every test here reads a freshly built one.
class ProductCatalogue : public testing::Test {
 protected:
  // Gives null for an unknown module as well as for an unknown identifier, so callers assert on
  // the result before they read it. The pointer refers into the fixture's catalogue and must not
  // be kept beyond the test.
  const PermissionDefinition* find(std::string_view module, std::string_view identifier) const {
    const auto entry = catalogue.find(module);
    if (entry == catalogue.end()) {
      return nullptr;
    }
    const auto definition = entry->second.definitions.find(identifier);
    return definition == entry->second.definitions.end() ? nullptr : &definition->second;
  }

  const PermissionCatalogue catalogue = build_permission_catalogue();
};

TEST_F(ProductCatalogue, HasTheTenEntriesInOrder) {
  Strings keys;
  for (const auto& [key, module] : catalogue) {
    keys.push_back(key);
  }
  // The order is that of sorted keys: "core" comes first because it is a prefix of all the others.
  EXPECT_EQ(keys, (Strings{"core", "core:app", "core:event", "core:image", "core:menu", "core:path",
                           "core:resources", "core:tray", "core:webview", "core:window"}));
}

TEST_F(ProductCatalogue, CoreOnlyGroupsTheModuleGroups) {
  const ModulePermissions& core = catalogue.at("core");
  EXPECT_TRUE(core.definitions.empty());
  EXPECT_EQ(core.default_group.identifier, "default");
  EXPECT_EQ(core.default_group.description, "");
  // The order of this list is part of the expectation and differs from the alphabetical order of
  // the catalogue's keys.
  EXPECT_EQ(core.default_group.members,
            (Strings{"core:path:default", "core:event:default", "core:window:default",
                     "core:webview:default", "core:app:default", "core:image:default",
                     "core:resources:default", "core:menu:default", "core:tray:default"}));
  for (const std::string& member : core.default_group.members) {
    // The split is at the last colon because the module key contains one itself:
    // "core:path:default" gives the key "core:path" and the group "default".
    const auto last_colon = member.rfind(':');
    const auto entry = catalogue.find(member.substr(0, last_colon));
    // Stops the test on an unknown key, since the lines below read through the iterator.
    ASSERT_NE(entry, catalogue.end()) << member;
    EXPECT_NE(entry->first, "core") << member;
    EXPECT_EQ(entry->second.default_group.identifier, member.substr(last_colon + 1));
  }
}

TEST_F(ProductCatalogue, TotalsMatchTheCommandLists) {
  struct Count {
    std::string_view key;
    std::size_t commands;
    std::size_t group;
  };
  // The columns are key, number of commands and size of the default group. They differ where a
  // group leaves commands out: core:window has 76 commands and 26 group members. Adding a command
  // to a module means changing its row here and the totals below.
  const Count counts[] = {
      {"core:app", 14, 7},   {"core:event", 4, 4},    {"core:image", 5, 5},
      {"core:menu", 22, 22}, {"core:path", 8, 8},     {"core:resources", 1, 1},
      {"core:tray", 11, 11}, {"core:webview", 18, 4}, {"core:window", 76, 26},
  };
  std::size_t definitions = 0;
  std::size_t members = 0;
  for (const auto& c : counts) {
    SCOPED_TRACE(c.key);
    const ModulePermissions& module = catalogue.at(std::string(c.key));
    // Two definitions per command, one to allow and one to deny it: the 14 commands of core:app
    // make 28.
    EXPECT_EQ(module.definitions.size(), 2 * c.commands);
    EXPECT_EQ(module.default_group.members.size(), c.group);
    EXPECT_EQ(module.default_group.identifier, "default");
    EXPECT_EQ(module.default_group.description, "");
    definitions += module.definitions.size();
    members += module.default_group.members.size();
  }
  // The nine command counts add up to 159, hence 318 definitions. The entry "core" is left out of
  // the sums, as it has no definitions and its members are groups rather than commands.
  EXPECT_EQ(definitions, 318u);
  EXPECT_EQ(definitions / 2, 159u);
  EXPECT_EQ(members, 88u);
}

TEST_F(ProductCatalogue, DefinitionsFollowTheNamingRule) {
  for (const auto& [key, module] : catalogue) {
    std::size_t allows = 0;
    bool deny_seen = false;
    for (const auto& [identifier, definition] : module.definitions) {
      SCOPED_TRACE(key + " " + identifier);
      EXPECT_EQ(definition.identifier, identifier);
      // Exactly one command, in exactly one list.
      ASSERT_EQ(definition.allowed_commands.size() + definition.denied_commands.size(), 1u);
      const bool allows_it = !definition.allowed_commands.empty();
      // The assertion above guarantees one command in one of the two lists, so front() is not
      // called on an empty list.
      const std::string& command =
          allows_it ? definition.allowed_commands.front() : definition.denied_commands.front();
      // The identifier is the prefix plus the command with underscores turned into dashes:
      // set_checked gives allow-set-checked.
      std::string expected = (allows_it ? "allow-" : "deny-") + command;
      std::ranges::replace(expected, '_', '-');
      EXPECT_EQ(identifier, expected);
      // Every allow comes before every deny, and each has its partner.
      EXPECT_FALSE(allows_it && deny_seen);
      // Definitions are visited in identifier order, where "allow-" sorts before "deny-", so an
      // allow after a deny would mean that the order had changed.
      deny_seen = deny_seen || !allows_it;
      allows += allows_it ? 1 : 0;
      // Cuts at the first dash, the one after the prefix, and leaves those inside the name:
      // "deny-set-checked" becomes "allow-set-checked".
      const std::string partner =
          (allows_it ? "deny-" : "allow-") + identifier.substr(identifier.find('-') + 1);
      EXPECT_TRUE(module.definitions.contains(partner)) << partner;
    }
    // This holds for "core" as well, with 0 on both sides.
    EXPECT_EQ(2 * allows, module.definitions.size()) << key;
  }
}

TEST_F(ProductCatalogue, GroupMembersAreTheModulesOwnAllowDefinitions) {
  for (const auto& [key, module] : catalogue) {
    // The members of "core" name other modules' groups, such as core:path:default, and not
    // definitions of its own.
    if (key == "core") {
      continue;
    }
    for (const std::string& member : module.default_group.members) {
      SCOPED_TRACE(key + " " + member);
      ASSERT_TRUE(member.starts_with("allow-"));
      EXPECT_TRUE(module.definitions.contains(member));
    }
    // Works on a sorted copy, because a repeated member shows up as neighbours only after sorting
    // and the group's own order is not alphabetical.
    Strings sorted = module.default_group.members;
    std::ranges::sort(sorted);
    EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end()) << key << " repeats a member";
  }
}

TEST_F(ProductCatalogue, NamedDefinitionsAndGroups) {
  const auto* allow = find("core:menu", "allow-set-checked");
  const auto* deny = find("core:menu", "deny-set-checked");
  ASSERT_NE(allow, nullptr);
  ASSERT_NE(deny, nullptr);
  EXPECT_EQ(allow->allowed_commands, Strings{"set_checked"});
  EXPECT_TRUE(allow->denied_commands.empty());
  EXPECT_TRUE(deny->allowed_commands.empty());
  EXPECT_EQ(deny->denied_commands, Strings{"set_checked"});

  const auto& app_group = catalogue.at("core:app").default_group.members;
  EXPECT_EQ(app_group,
            (Strings{"allow-version", "allow-name", "allow-shell-version", "allow-identifier",
                     "allow-bundle-type", "allow-register-listener", "allow-remove-listener"}));
  ASSERT_NE(find("core:app", "allow-shell-version"), nullptr);
  EXPECT_EQ(find("core:app", "allow-shell-version")->allowed_commands, Strings{"shell_version"});
  // Hiding the app has its definitions but is not in the default group, so a definition's
  // existence does not imply that the group grants it.
  ASSERT_NE(find("core:app", "allow-app-hide"), nullptr);
  EXPECT_EQ(std::ranges::find(app_group, "allow-app-hide"), app_group.end());

  for (const std::string_view module : {"core:image", "core:menu", "core:tray"}) {
    SCOPED_TRACE(module);
    const auto* allow_new = find(module, "allow-new");
    ASSERT_NE(allow_new, nullptr);
    EXPECT_EQ(allow_new->allowed_commands, Strings{"new"});
  }
  // Names shared between modules stay in their own module.
  EXPECT_EQ(find("core:window", "allow-new"), nullptr);
  // The command close exists in core:window and core:resources but not in core:app, so a lookup
  // has to name the module as well as the identifier.
  EXPECT_NE(find("core:window", "allow-close"), nullptr);
  EXPECT_NE(find("core:resources", "allow-close"), nullptr);
  EXPECT_EQ(find("core:app", "allow-close"), nullptr);

  EXPECT_EQ(catalogue.at("core:window").default_group.members.front(), "allow-get-all-windows");
  EXPECT_EQ(catalogue.at("core:window").default_group.members.back(),
            "allow-internal-toggle-maximize");
  EXPECT_EQ(catalogue.at("core:path").default_group.members.front(), "allow-resolve-directory");
}

TEST_F(ProductCatalogue, AuthorityKeepsIt) {
  const PermissionAuthority authority(build_grant_table(), catalogue);
  EXPECT_EQ(authority.catalogue().size(), 10u);
  // 76 commands with two definitions each make 152.
  EXPECT_EQ(authority.catalogue().at("core:window").definitions.size(), 152u);
}

TEST(ModuleData, ValidationRefusesWhatCannotBecomeACatalogue) {
  using namespace std::string_view_literals;
  constexpr std::array good = {"open"sv, "close_all"sv};
  constexpr std::array bad_name = {"Open"sv};
  constexpr std::array dashed = {"close-all"sv};
  constexpr std::array empty_name = {""sv};
  constexpr std::array twice = {"open"sv, "open"sv};
  constexpr std::array stranger = {"rename"sv};
  // The element type is spelled out because an empty list gives the compiler nothing to deduce it
  // from.
  constexpr std::array none = std::array<std::string_view, 0>{};
  constexpr std::array core_ok = {"core:doc:default"sv};
  constexpr std::array core_twice = {"core:doc:default"sv, "core:doc:default"sv};
  constexpr std::array core_missing = {"core:nothing:default"sv};
  constexpr std::array core_no_group = {"core:doc"sv};
  constexpr std::array core_other_group = {"core:doc:extra"sv};
  constexpr std::array core_itself = {"core:default"sv};

  struct Case {
    std::string_view what;
    ModuleSpec module;
    std::span<const std::string_view> core_group;
    bool valid;
  };
  // In the rows about group members both repeated names are real commands, so "member twice" fails
  // for the repetition and not for an unknown name. The "empty group" row shows that neither a
  // module's group nor the core group needs members. A core member has to read as a listed
  // module's key followed by ":default"; "core:doc" and "core:doc:extra" both fail.
  const Case cases[] = {
      {"well formed", {"core:doc", good, good}, core_ok, true},
      {"empty group", {"core:doc", good, none}, none, true},
      {"upper case command", {"core:doc", bad_name, none}, core_ok, false},
      {"dash in command", {"core:doc", dashed, none}, core_ok, false},
      {"empty command", {"core:doc", empty_name, none}, core_ok, false},
      {"command twice", {"core:doc", twice, none}, core_ok, false},
      {"member not a command", {"core:doc", good, stranger}, core_ok, false},
      {"member twice", {"core:doc", good, twice}, core_ok, false},
      {"key without core:", {"doc", good, good}, core_ok, false},
      {"key core itself", {"core", good, good}, core_ok, false},
      {"key core: alone", {"core:", good, good}, none, false},
      {"core member twice", {"core:doc", good, good}, core_twice, false},
      {"core member of no module", {"core:doc", good, good}, core_missing, false},
      {"core member without group", {"core:doc", good, good}, core_no_group, false},
      {"core member naming another group", {"core:doc", good, good}, core_other_group, false},
      {"core member naming core", {"core:doc", good, good}, core_itself, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The function takes a list of modules, so the single one in the row is passed as a span of
    // length 1.
    EXPECT_EQ(is_valid_module_data(std::span(&c.module, 1), c.core_group), c.valid);
  }

  // A repeated key needs two specs, which the one-module rows above cannot express. Each of the
  // two is valid when it stands alone.
  const ModuleSpec same_key_twice[] = {{"core:doc", good, good}, {"core:doc", good, good}};
  EXPECT_FALSE(is_valid_module_data(same_key_twice, core_ok));
  // The product's own lists go through the same rules, so a mistake made while editing them shows
  // up here.
  EXPECT_TRUE(is_valid_module_data(core_module_specs(), core_group_members()));
}

TEST(BuildCatalogue, MakesTwoDefinitionsPerCommandAndTheGroupInItsOrder) {
  using namespace std::string_view_literals;
  // The commands are not in alphabetical order, and the group is in another order and leaves out
  // open. This separates what the builder sorts from what it keeps as given.
  constexpr std::array commands = {"open"sv, "close_all"sv, "zoom"sv};
  constexpr std::array group = {"zoom"sv, "close_all"sv};
  constexpr std::array core_group = {"core:doc:default"sv};
  const ModuleSpec spec = {"core:doc", commands, group};

  const PermissionCatalogue built = build_catalogue(std::span(&spec, 1), core_group);
  // One entry for the module and one for "core", which the builder adds by itself from core_group.
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built.begin()->first, "core");
  EXPECT_EQ(built.at("core").default_group.members, Strings{"core:doc:default"});
  const ModulePermissions& doc = built.at("core:doc");
  // Group members keep the order of the spec, zoom before close_all, while the definitions below
  // come out sorted by identifier.
  EXPECT_EQ(doc.default_group.members, (Strings{"allow-zoom", "allow-close-all"}));
  Strings identifiers;
  for (const auto& [identifier, definition] : doc.definitions) {
    identifiers.push_back(identifier);
  }
  EXPECT_EQ(identifiers, (Strings{"allow-close-all", "allow-open", "allow-zoom", "deny-close-all",
                                  "deny-open", "deny-zoom"}));
  // The identifier has a dash, but the command inside keeps its underscore, because that is the
  // name a call uses.
  EXPECT_EQ(doc.definitions.at("deny-close-all").denied_commands, Strings{"close_all"});
  EXPECT_TRUE(doc.definitions.at("deny-close-all").allowed_commands.empty());
}

}  // namespace
}  // namespace lindra::permissions
