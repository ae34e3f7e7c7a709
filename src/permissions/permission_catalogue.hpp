#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "permissions/module_spec.hpp"

namespace lindra::permissions {

// Allows or denies commands of one module; each of ours names exactly one command in one list.
struct PermissionDefinition {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
};

struct PermissionGroup {
  std::string identifier;
  std::string description;
  // Identifiers of the entry's own definitions, or, in the "core" entry, other entries' groups
  // written as "<module key>:<group identifier>".
  std::vector<std::string> members;
};

struct ModulePermissions {
  PermissionGroup default_group;
  std::map<std::string, PermissionDefinition, std::less<>> definitions;
};

// Module key ("core:window") -> that module's permissions, ordered byte for byte. Carried beside
// the grant table as the vocabulary grants are named in; nothing resolves against it at run time.
using PermissionCatalogue = std::map<std::string, ModulePermissions, std::less<>>;

// Builds a catalogue from data that passes is_valid_module_data: for each command c of each
// module an "allow-" and a "deny-" definition, named from c with "_" written as "-", and the
// default group of the module's allow-definitions in `default_group` order; plus the "core"
// entry, whose group is `core_group` and which has no definitions.
PermissionCatalogue build_catalogue(std::span<const ModuleSpec> modules,
                                    std::span<const std::string_view> core_group);

// The program's catalogue: the shell's core modules with all their commands.
PermissionCatalogue build_permission_catalogue();

// The shell's core modules, in catalogue order, and the members of the "core" group.
std::span<const ModuleSpec> core_module_specs();
std::span<const std::string_view> core_group_members();

}  // namespace lindra::permissions
