#pragma once

#include <algorithm>
#include <span>
#include <string_view>

namespace lindra::permissions {

// One catalogue entry as data: the module's commands and its default group, both by command name.
struct ModuleSpec {
  std::string_view key;  // "core:" + the module name pages address it by
  std::span<const std::string_view> commands;
  std::span<const std::string_view> default_group;
};

inline constexpr std::string_view kCoreModuleKey = "core";
inline constexpr std::string_view kDefaultGroupIdentifier = "default";

namespace detail {

constexpr bool is_name(std::string_view name) {
  return !name.empty() && std::ranges::all_of(name, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

constexpr bool has_duplicates(std::span<const std::string_view> names) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      if (names[i] == names[j]) {
        return true;
      }
    }
  }
  return false;
}

constexpr bool names_group_of(std::string_view member, std::string_view key) {
  return member.size() == key.size() + 1 + kDefaultGroupIdentifier.size() &&
         member.starts_with(key) && member[key.size()] == ':' &&
         member.ends_with(kDefaultGroupIdentifier);
}

}  // namespace detail

// Whether module data can be turned into a catalogue as it stands. Module keys are "core:" + a
// name, distinct; commands are lower case with "_" (so no "-": two commands never map to one
// identifier) and distinct; group members are distinct commands of their own module; the core
// group's members are distinct "<module key>:default" of listed modules. Compiled-in data is
// checked with a static_assert, so the program cannot start with a broken catalogue.
constexpr bool is_valid_module_data(std::span<const ModuleSpec> modules,
                                    std::span<const std::string_view> core_group) {
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const ModuleSpec& spec = modules[i];
    if (!spec.key.starts_with("core:") || !detail::is_name(spec.key.substr(5))) {
      return false;
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (modules[j].key == spec.key) {
        return false;
      }
    }
    if (!std::ranges::all_of(spec.commands, detail::is_name) ||
        detail::has_duplicates(spec.commands) || detail::has_duplicates(spec.default_group)) {
      return false;
    }
    for (const std::string_view member : spec.default_group) {
      if (std::ranges::find(spec.commands, member) == spec.commands.end()) {
        return false;
      }
    }
  }
  if (detail::has_duplicates(core_group)) {
    return false;
  }
  return std::ranges::all_of(core_group, [modules](std::string_view member) {
    return std::ranges::any_of(modules, [member](const ModuleSpec& spec) {
      return detail::names_group_of(member, spec.key);
    });
  });
}

}  // namespace lindra::permissions
