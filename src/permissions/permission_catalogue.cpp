/*
 * Turns module data into a map from module key to permissions. For each module, every command
 * yields an allow and a deny definition, and the default group lists allow identifiers built by
 * the same naming function, so the two agree as strings. The core entry is added last and holds
 * only a group, whose members are taken exactly as given.
 */
#include "permissions/permission_catalogue.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace lindra::permissions {
namespace {

// "allow-" or "deny-" and the command with "_" written as "-": "set_checked" -> "allow-set-checked".
std::string definition_identifier(std::string_view prefix, std::string_view command) {
  std::string out;
  out.reserve(prefix.size() + command.size());
  out.append(prefix).append(command);
  std::ranges::replace(out.begin() + static_cast<std::ptrdiff_t>(prefix.size()), out.end(), '_', '-');
  return out;
}

constexpr std::string_view kAllow = "allow-";
constexpr std::string_view kDeny = "deny-";

PermissionGroup default_group() {
  return PermissionGroup{std::string(kDefaultGroupIdentifier), {}, {}};
}

// The context is built on every start, so this builds each string once and moves it from there
// (the catalogue has some three hundred definitions).
ModulePermissions build_module(const ModuleSpec& spec) {
  ModulePermissions module{default_group(), {}};
  for (const std::string_view command : spec.commands) {
    for (const std::string_view prefix : {kAllow, kDeny}) {
      std::string identifier = definition_identifier(prefix, command);
      // The definition takes a copy, which leaves identifier free to be moved into the map key
      // below.
      PermissionDefinition definition{identifier, {}, {}};
      auto& list = prefix == kAllow ? definition.allowed_commands : definition.denied_commands;
      list.emplace_back(command);
      // A repeated identifier keeps the first definition; "a_b" and "a-b" would both give
      // "allow-a-b".
      module.definitions.try_emplace(std::move(identifier), std::move(definition));
    }
  }
  module.default_group.members.reserve(spec.default_group.size());
  for (const std::string_view member : spec.default_group) {
    module.default_group.members.push_back(definition_identifier(kAllow, member));
  }
  return module;
}

}  // namespace

PermissionCatalogue build_catalogue(std::span<const ModuleSpec> modules,
                                    std::span<const std::string_view> core_group) {
  // Compiled out under NDEBUG, so callers must bring valid data in every build; a repeated module
  // key keeps its first entry.
  assert(is_valid_module_data(modules, core_group));
  PermissionCatalogue catalogue;
  for (const ModuleSpec& spec : modules) {
    catalogue.try_emplace(std::string(spec.key), build_module(spec));
  }
  ModulePermissions core{default_group(), {}};
  core.default_group.members.assign(core_group.begin(), core_group.end());
  catalogue.try_emplace(std::string(kCoreModuleKey), std::move(core));
  return catalogue;
}

PermissionCatalogue build_permission_catalogue() {
  return build_catalogue(core_module_specs(), core_group_members());
}

}  // namespace lindra::permissions
