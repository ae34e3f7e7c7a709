#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "permissions/page_origin.hpp"
#include "permissions/url_pattern.hpp"

namespace lindra::permissions {

// A grant for pages of the program's own origin.
struct LocalContext {};

// A grant for remote pages whose URL matches the pattern.
struct RemoteContext {
  UrlPattern url;
};

using GrantContext = std::variant<LocalContext, RemoteContext>;

bool context_matches(const GrantContext& context, const PageOrigin& origin);

// One entry of a command's list in `GrantTable::allowed` or `GrantTable::denied`.
struct CommandGrant {
  GrantContext context;
  // Glob patterns (see wildcard.hpp) for the label of the window that hosts the requesting web
  // view, and for the web view's own label. A grant applies when either list has a match.
  std::vector<std::string> window_label_patterns;
  std::vector<std::string> webview_label_patterns;
  // Key into `GrantTable::command_scopes`.
  std::optional<std::uint64_t> scope_key;
};

// Values a command may or may not act on, handed to the command while it runs.
struct CommandScope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// `std::less<>` compares text keys byte for byte (char_traits compares as unsigned char) and
// lets lookups take a string_view without building a std::string.
using GrantMap = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

// Which command names pages may address, from which windows, web views and origins. Built once
// at start and never changed.
struct GrantTable {
  GrantMap allowed;  // full command name ("plugin:window|title") -> grants
  GrantMap denied;
  std::map<std::uint64_t, CommandScope> command_scopes;
  std::map<std::string, CommandScope, std::less<>> global_scopes;  // module key -> scope
  // When true, application commands (names without the "plugin:" prefix) need a grant too.
  bool app_defines_permissions = false;

  // The grants that let a page of `origin` in the given window and web view call `command`, in
  // table order; none when a matching deny entry exists or nothing applies. Never an empty list.
  std::optional<std::vector<CommandGrant>> find_grants(std::string_view command,
                                                       std::string_view window_label,
                                                       std::string_view webview_label,
                                                       const PageOrigin& origin) const;
};

// The program's own table: it grants nothing, denies nothing and attaches no scope.
GrantTable build_grant_table();

}  // namespace lindra::permissions
