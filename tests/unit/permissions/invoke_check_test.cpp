/*
 * Checks what becomes of a call from a page: dropped for a wrong key, refused with an exact
 * message, or handed on as a module and a command. The tests build a PermissionAuthority from a
 * grant table and a catalogue, give it to check_invoke with the call and the page's origin, and
 * compare the result through expect_outcome. The key is judged first, then the grant. Refusals for
 * a missing grant end in "not allowed by ACL", while application names that get past that point
 * end in "not found".
 */
#include "permissions/invoke_check.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>

#include "grant_test_support.hpp"
#include "permissions/channel_command.hpp"
#include "permissions/permission_catalogue.hpp"

namespace lindra::permissions {

// Readable failure output for outcomes.
void PrintTo(const InvokeOutcome& outcome, std::ostream* os) {
  // PrintToString finds this overload by argument-dependent lookup, so it has to stand in
  // lindra::permissions; inside the unnamed namespace below it would not be found.
  std::visit(
      [os](const auto& o) {
        using T = std::decay_t<decltype(o)>;
        // The last branch takes whatever is neither Drop nor Refuse, so a further alternative
        // without module and command fails to compile here.
        if constexpr (std::is_same_v<T, Drop>) {
          *os << "Drop{" << o.received_key << "}";
        } else if constexpr (std::is_same_v<T, Refuse>) {
          *os << "Refuse{" << o.message << "}";
        } else {
          *os << "HandOn{" << o.module << ", " << o.command << "}";
        }
      },
      outcome);
}

namespace {

using testing_support::local_grant;
using testing_support::remote_grant;

// Used both as the key a call carries and as the process's key, this gets a call past the key
// check, so that the outcome depends on the name, labels and origin.
constexpr std::string_view kProcessKey = "q7{Vx.Ra3]B!nK0z@Lm9";

// What a test expects: a refusal message, or a hand-on to module and command.
struct Expected {
  // Decides which kind of outcome is expected: when set, module and command are not looked at.
  std::optional<std::string_view> refusal;
  std::string_view module = {};
  std::string_view command = {};
};

Expected refused(std::string_view message) { return Expected{message}; }

Expected handed_on(std::string_view module, std::string_view command) {
  return Expected{std::nullopt, module, command};
}

// The assertions here return from this helper and not from the test, so a loop that calls it goes
// on to its next row after a failure. A Drop matches neither branch and fails with the outcome
// printed.
void expect_outcome(const InvokeOutcome& outcome, const Expected& expected) {
  if (expected.refusal) {
    const auto* refusal = std::get_if<Refuse>(&outcome);
    ASSERT_NE(refusal, nullptr) << testing::PrintToString(outcome);
    EXPECT_EQ(refusal->message, *expected.refusal);
  } else {
    const auto* hand_on = std::get_if<HandOn>(&outcome);
    ASSERT_NE(hand_on, nullptr) << testing::PrintToString(outcome);
    EXPECT_EQ(hand_on->module, expected.module);
    EXPECT_EQ(hand_on->command, expected.command);
  }
}

// Rows and loops refer to these origins by address, so they sit at namespace scope and outlast the
// tables that point to them.
const PageOrigin kLocal = PageOrigin::make_local();
const PageOrigin kRemote = PageOrigin::make_remote("https://elsewhere.example/page?x=1");

struct NameCase {
  std::string_view name;
  Expected expected;
};

TEST(InvokeCheck, ProductTableRefusesEverythingButTheChannelFetch) {
  // The prefix "plugin:" is matched by case and from the first character. "plugin:window" has it
  // and fails for want of a grant; "Plugin:window|title" and " plugin:window|title" do not, so
  // they count as application commands. This table asks no grant of those, and they end in "not
  // found". The name is put into the message unaltered, so an empty name leaves two spaces in a
  // row.
  const NameCase cases[] = {
      {"plugin:window|scale_factor",
       refused("Command plugin:window|scale_factor not allowed by ACL")},
      {"plugin:event|listen", refused("Command plugin:event|listen not allowed by ACL")},
      {"plugin:event|emit", refused("Command plugin:event|emit not allowed by ACL")},
      {"plugin:window|start_dragging",
       refused("Command plugin:window|start_dragging not allowed by ACL")},
      {"plugin:window|internal_toggle_maximize",
       refused("Command plugin:window|internal_toggle_maximize not allowed by ACL")},
      {"plugin:window", refused("Command plugin:window not allowed by ACL")},
      {"plugin:", refused("Command plugin: not allowed by ACL")},
      {"plugin:|", refused("Command plugin:| not allowed by ACL")},
      {"plugin:nosuchmodule|x", refused("Command plugin:nosuchmodule|x not allowed by ACL")},
      {"Plugin:window|title", refused("Command Plugin:window|title not found")},
      {"", refused("Command  not found")},
      {"greet", refused("Command greet not found")},
      {" plugin:window|title", refused("Command  plugin:window|title not found")},
      {kChannelFetchCommand, handed_on("__lindra-channel", "fetch")},
      // Only the exact name is exempt.
      {"plugin:__lindra-channel|fetch|x",
       refused("Command plugin:__lindra-channel|fetch|x not allowed by ACL")},
      {"plugin:__lindra-channel|fetchx",
       refused("Command plugin:__lindra-channel|fetchx not allowed by ACL")},
      {"plugin:__lindra-channel|fetch ",
       refused("Command plugin:__lindra-channel|fetch  not allowed by ACL")},
      {"plugin:__lindra-channel|Fetch",
       refused("Command plugin:__lindra-channel|Fetch not allowed by ACL")},
      {"plugin:__Lindra-channel|fetch",
       refused("Command plugin:__Lindra-channel|fetch not allowed by ACL")},
      {"plugin:__lindra-channel", refused("Command plugin:__lindra-channel not allowed by ACL")},
      {"Plugin:__lindra-channel|fetch", refused("Command Plugin:__lindra-channel|fetch not found")},
  };
  const PermissionAuthority authority(build_grant_table(), build_permission_catalogue());
  // Both kinds of page have to get the same outcomes, since with an empty table the origin makes
  // no difference.
  for (const PageOrigin* origin : {&kLocal, &kRemote}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "\"" << c.name << "\" from a "
                                      << (origin->is_local() ? "local" : "remote") << " page");
      expect_outcome(
          check_invoke({c.name, kProcessKey, "main", "main"}, *origin, kProcessKey, authority),
          c.expected);
    }
  }
}

TEST(InvokeCheck, WrongKeyIsDroppedBeforeAnythingElse) {
  // The wrong keys differ from the real one in a single place each, at the first byte, at the last
  // byte or in length, apart from the empty one. They catch a comparison that stops early or
  // compares just the shared part.
  const std::string differs_first = "x" + std::string(kProcessKey.substr(1));
  const std::string differs_last = std::string(kProcessKey.substr(0, kProcessKey.size() - 1)) + "!";
  const std::string shorter(kProcessKey.substr(0, kProcessKey.size() - 1));
  const std::string longer = std::string(kProcessKey) + "x";
  // The appended zero byte makes the key one longer; code that treated the keys as C strings would
  // see two equal ones.
  const std::string with_nul = std::string(kProcessKey) + '\0';
  const std::string empty;
  const std::string* keys[] = {&differs_first, &differs_last, &shorter, &longer, &with_nul, &empty};

  const PermissionAuthority authority(build_grant_table(), build_permission_catalogue());
  for (const std::string* key : keys) {
    // The names include the channel fetch, which needs no grant, to show that the exemption does
    // not reach past the key check.
    for (const std::string_view name :
         {kChannelFetchCommand, std::string_view{"plugin:window|title"}, std::string_view{""},
          std::string_view{"unknown"}}) {
      SCOPED_TRACE(testing::Message() << "key \"" << *key << "\", command \"" << name << "\"");
      const auto outcome =
          check_invoke({name, *key, "main", "main"}, kLocal, kProcessKey, authority);
      // The pointer comparison below shows that received_key is a view of the caller's own bytes
      // and not a copy, so the key passed in has to outlive the outcome.
      const auto* drop = std::get_if<Drop>(&outcome);
      ASSERT_NE(drop, nullptr) << testing::PrintToString(outcome);
      // The log line may name what the page sent, never the process's own key.
      EXPECT_EQ(drop->received_key.data(), key->data());
      EXPECT_EQ(drop->received_key.size(), key->size());
    }
  }
}

TEST(BridgeKeysEqual, ComparesEveryByteAndTheLength) {
  struct Case {
    std::string received;
    std::string process;
    bool expected;
  };
  // Strings with a zero byte are built with an explicit length, because a plain literal would end
  // at that byte. The last row differs in the top bit alone (0xff against 0x7f), which a
  // comparison limited to seven bits would miss.
  const Case cases[] = {
      {"abcde", "abcde", true},
      {"abcdf", "abcde", false},
      {"Abcde", "abcde", false},
      {"abcd", "abcde", false},
      {"abcdef", "abcde", false},
      {"", "abcde", false},
      {std::string("abc\0", 4), "abc", false},
      {"abc", std::string("abc\0", 4), false},  // a shorter key must not pass as zero-padded
      {std::string("a\0c", 3), std::string("a\0c", 3), true},
      {"\xff", "\x7f", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "received \"" << c.received << "\" (" << c.received.size()
                                    << " bytes), process key \"" << c.process << "\"");
    EXPECT_EQ(bridge_keys_equal(c.received, c.process), c.expected);
  }
}

class InvokeCheckWithGrants : public testing::Test {
 protected:
  // The flag is the one thing that varies between the tests, so a different result for the same
  // row comes from app_defines_permissions and not from the grants.
  static GrantTable table(bool app_defines_permissions) {
    GrantTable t;
    // Window main is granted to local pages and to pages under lms.example, each through its own
    // grant; window side and other sites match neither.
    t.allowed["plugin:window|title"] = {local_grant({"main"}, {}, 1),
                                        remote_grant("https://lms.example/*", {"main"}, {}, 2)};
    t.allowed["greet"] = {local_grant({"main"}, {}, 3)};
    // Denying the channel fetch does not stop it: it never needs a grant.
    t.denied[std::string(kChannelFetchCommand)] = {local_grant({"*"}, {}, 4)};
    t.app_defines_permissions = app_defines_permissions;
    return t;
  }

  // Names the window but no webview, as run passes the same webview label for all rows.
  struct Case {
    std::string_view name;
    std::string_view window;
    const PageOrigin* origin;
    Expected expected;
  };

  static void run(const PermissionAuthority& authority, std::span<const Case> cases) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "\"" << c.name << "\" in window " << c.window << " from "
                                      << (c.origin->is_local() ? "local" : c.origin->url));
      // The webview label "view" is in no grant's patterns, so the window label alone decides
      // whether a grant's labels match.
      expect_outcome(
          check_invoke({c.name, kProcessKey, c.window, "view"}, *c.origin, kProcessKey, authority),
          c.expected);
    }
  }

  const PageOrigin lms_page = PageOrigin::make_remote("https://lms.example/course/1");
  const PageOrigin other_page = PageOrigin::make_remote("https://other.example/");
};

TEST_F(InvokeCheckWithGrants, GrantedModuleCommandsAreHandedOn) {
  const PermissionAuthority authority(table(false), PermissionCatalogue{});
  // With the flag off, greet gives the same "not found" in both windows, although its grant covers
  // main alone: the table is not what stops it. The module command, by contrast, turns into an ACL
  // refusal as soon as window or site falls outside its grants.
  const Case cases[] = {
      {"plugin:window|title", "main", &kLocal, handed_on("window", "title")},
      {"plugin:window|title", "main", &lms_page, handed_on("window", "title")},
      {"plugin:window|title", "main", &other_page,
       refused("Command plugin:window|title not allowed by ACL")},
      {"plugin:window|title", "side", &kLocal,
       refused("Command plugin:window|title not allowed by ACL")},
      {kChannelFetchCommand, "main", &kLocal, handed_on("__lindra-channel", "fetch")},
      // Application commands do not need the grant here; the handler knows none of them.
      {"greet", "side", &kLocal, refused("Command greet not found")},
      {"greet", "main", &kLocal, refused("Command greet not found")},
  };
  run(authority, cases);
}

TEST_F(InvokeCheckWithGrants, AppDefinedPermissionsMakeApplicationCommandsNeedAGrant) {
  const PermissionAuthority authority(table(true), PermissionCatalogue{});
  // With the flag on, the wording tells how far greet came. From local main its grant matches and
  // it is turned down later with "not found"; from side, or from the lms page, which its local
  // grant does not cover, it stops at the grant check. The empty name has no grant and stops there
  // too.
  const Case cases[] = {
      // Granted, so it reaches the application's handler, which declines every name.
      {"greet", "main", &kLocal, refused("Command greet not found")},
      {"greet", "side", &kLocal, refused("Command greet not allowed by ACL")},
      {"greet", "main", &lms_page, refused("Command greet not allowed by ACL")},
      {"", "main", &kLocal, refused("Command  not allowed by ACL")},
      {"plugin:window|title", "main", &kLocal, handed_on("window", "title")},
      {kChannelFetchCommand, "main", &other_page, handed_on("__lindra-channel", "fetch")},
  };
  run(authority, cases);
}

TEST(InvokeCheck, SplitsTheModuleAndCommandPieces) {
  struct Case {
    std::string_view name;
    std::string_view module;
    std::string_view command;
  };
  // After the prefix, the text up to the first | is the module and the text up to the next | is
  // the command; later pieces are dropped. So "plugin:window|title|extra|more" gives window and
  // title. A missing piece comes out as an empty string and is not refused.
  const Case cases[] = {
      {"plugin:window|title", "window", "title"},
      {"plugin:window|title|extra|more", "window", "title"},
      {"plugin:window", "window", ""},
      {"plugin:window|", "window", ""},
      {"plugin:|title", "", "title"},
      {"plugin:", "", ""},
  };
  // A "*" grant is stored under each full name, extra pieces included, so that no row is refused
  // before its split can be seen.
  GrantTable table;
  for (const auto& c : cases) {
    table.allowed[std::string(c.name)] = {local_grant({"*"}, {}, 1)};
  }
  const PermissionAuthority authority(std::move(table), PermissionCatalogue{});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_outcome(
        check_invoke({c.name, kProcessKey, "main", "main"}, kLocal, kProcessKey, authority),
        handed_on(c.module, c.command));
  }
}

}  // namespace
}  // namespace lindra::permissions
