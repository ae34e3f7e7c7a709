#include "permissions/permission_catalogue.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace lindra::permissions {
namespace {

std::string concat(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) {
    out.append(piece);
  }
  return out;
}

bool is_command_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// "set_checked" -> "set-checked". Command names hold no "-", so distinct commands never share an
// identifier.
std::string identifier_part(std::string_view command) {
  std::string out(command);
  std::ranges::replace(out, '_', '-');
  return out;
}

std::string allow_identifier(std::string_view command) {
  return "allow-" + identifier_part(command);
}

std::string deny_identifier(std::string_view command) { return "deny-" + identifier_part(command); }

Result<ModulePermissions> build_module(const ModuleSpec& spec) {
  ModulePermissions module;
  module.default_group.identifier = std::string(kDefaultGroupIdentifier);
  for (const std::string_view command : spec.commands) {
    if (!is_command_name(command)) {
      return fail(concat({"permission catalogue: module ", spec.key,
                          " has a malformed command name \"", command, "\""}));
    }
    const std::string allow = allow_identifier(command);
    const std::string deny = deny_identifier(command);
    const bool fresh =
        module.definitions
            .try_emplace(allow, PermissionDefinition{allow, {std::string(command)}, {}})
            .second &&
        module.definitions.try_emplace(deny, PermissionDefinition{deny, {}, {std::string(command)}})
            .second;
    if (!fresh) {
      return fail(concat(
          {"permission catalogue: module ", spec.key, " lists command \"", command, "\" twice"}));
    }
  }
  for (const std::string_view member : spec.default_group) {
    if (std::ranges::find(spec.commands, member) == spec.commands.end()) {
      return fail(concat({"permission catalogue: default group of ", spec.key, " names \"", member,
                          "\", which is not one of its commands"}));
    }
    std::string identifier = allow_identifier(member);
    if (std::ranges::find(module.default_group.members, identifier) !=
        module.default_group.members.end()) {
      return fail(concat(
          {"permission catalogue: default group of ", spec.key, " names \"", member, "\" twice"}));
    }
    module.default_group.members.push_back(std::move(identifier));
  }
  return module;
}

}  // namespace

Result<PermissionCatalogue> build_catalogue(std::span<const ModuleSpec> modules,
                                            std::span<const std::string_view> core_group) {
  PermissionCatalogue catalogue;
  for (const ModuleSpec& spec : modules) {
    if (!spec.key.starts_with("core:") || !is_command_name(spec.key.substr(5))) {
      return fail(
          concat({"permission catalogue: \"", spec.key, "\" is not a module key (core:<name>)"}));
    }
    auto module = build_module(spec);
    if (!module) {
      return std::unexpected(std::move(module.error()));
    }
    if (!catalogue.try_emplace(std::string(spec.key), std::move(*module)).second) {
      return fail(concat({"permission catalogue: module ", spec.key, " is listed twice"}));
    }
  }

  ModulePermissions core;
  core.default_group.identifier = std::string(kDefaultGroupIdentifier);
  const std::string group_suffix = concat({":", kDefaultGroupIdentifier});
  for (const std::string_view member : core_group) {
    const std::string_view key = member.substr(
        0, member.ends_with(group_suffix) ? member.size() - group_suffix.size() : member.size());
    if (key.size() == member.size() || !catalogue.contains(key)) {
      return fail(concat({"permission catalogue: core group member \"", member,
                          "\" names no module's default group"}));
    }
    core.default_group.members.emplace_back(member);
  }
  catalogue.try_emplace(std::string(kCoreModuleKey), std::move(core));
  return catalogue;
}

Result<PermissionCatalogue> build_permission_catalogue() {
  return build_catalogue(core_module_specs(), core_group_members());
}

}  // namespace lindra::permissions
