#include "permissions/grant_table.hpp"

#include <algorithm>

#include "permissions/wildcard.hpp"

namespace lindra::permissions {
namespace {

bool any_label_matches(const std::vector<std::string>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns,
                             [label](const std::string& p) { return label_matches(p, label); });
}

}  // namespace

bool context_matches(const GrantContext& context, const PageOrigin& origin) {
  if (const auto* remote = std::get_if<RemoteContext>(&context)) {
    return !origin.is_local() && remote->url.matches(origin.url);
  }
  return origin.is_local();
}

std::optional<std::vector<CommandGrant>> GrantTable::find_grants(std::string_view command,
                                                                 std::string_view window_label,
                                                                 std::string_view webview_label,
                                                                 const PageOrigin& origin) const {
  // A deny entry wins over every page its context covers, whatever window or web view asks; its
  // label patterns do not narrow it. A deny for remote pages leaves the program's own pages alone.
  if (const auto deny = denied.find(command); deny != denied.end()) {
    if (std::ranges::any_of(deny->second, [&](const CommandGrant& g) {
          return context_matches(g.context, origin);
        })) {
      return std::nullopt;
    }
  }
  const auto allow = allowed.find(command);
  if (allow == allowed.end()) {
    return std::nullopt;
  }
  std::vector<CommandGrant> kept;
  for (const CommandGrant& grant : allow->second) {
    if (context_matches(grant.context, origin) &&
        (any_label_matches(grant.webview_label_patterns, webview_label) ||
         any_label_matches(grant.window_label_patterns, window_label))) {
      kept.push_back(grant);
    }
  }
  if (kept.empty()) {
    return std::nullopt;
  }
  return kept;
}

GrantTable build_grant_table() { return GrantTable{}; }

}  // namespace lindra::permissions
