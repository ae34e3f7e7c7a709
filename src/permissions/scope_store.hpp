#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "permissions/grant_table.hpp"

namespace lindra::permissions {

// The scopes a running command may consult: per grant (by scope key) and per module (by module
// key, such as "core:window"). Made once from the grant table; read-only afterwards.
class ScopeStore {
 public:
  ScopeStore(std::map<std::uint64_t, CommandScope> command_scopes,
             std::map<std::string, CommandScope, std::less<>> global_scopes);

  // Null when no scope is stored under the key.
  const CommandScope* command_scope(std::uint64_t key) const;
  const CommandScope* global_scope(std::string_view module_key) const;

  std::size_t command_scope_count() const { return m_command_scopes.size(); }
  std::size_t global_scope_count() const { return m_global_scopes.size(); }

 private:
  std::map<std::uint64_t, CommandScope> m_command_scopes;
  std::map<std::string, CommandScope, std::less<>> m_global_scopes;
};

}  // namespace lindra::permissions
