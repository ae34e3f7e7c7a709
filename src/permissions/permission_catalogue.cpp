#include "permissions/permission_catalogue.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace lindra::permissions {
namespace {

// "set_checked" -> "set-checked".
std::string identifier_part(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

std::string allow_identifier(std::string_view command) {
  return "allow-" + identifier_part(command);
}

std::string deny_identifier(std::string_view command) { return "deny-" + identifier_part(command); }

PermissionGroup default_group() {
  return PermissionGroup{std::string(kDefaultGroupIdentifier), {}, {}};
}

ModulePermissions build_module(const ModuleSpec& spec) {
  ModulePermissions module{default_group(), {}};
  for (const std::string_view command : spec.commands) {
    std::string allow = allow_identifier(command);
    std::string deny = deny_identifier(command);
    module.definitions.try_emplace(allow, PermissionDefinition{allow, {std::string(command)}, {}});
    module.definitions.try_emplace(deny, PermissionDefinition{deny, {}, {std::string(command)}});
  }
  for (const std::string_view member : spec.default_group) {
    module.default_group.members.push_back(allow_identifier(member));
  }
  return module;
}

}  // namespace

PermissionCatalogue build_catalogue(std::span<const ModuleSpec> modules,
                                    std::span<const std::string_view> core_group) {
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
