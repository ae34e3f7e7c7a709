/*
 * Looks up scopes in two maps it owns and hands out pointers into them rather than copies, so a
 * result must not outlive the store.
 */
#include "permissions/scope_store.hpp"

#include <utility>

namespace lindra::permissions {

ScopeStore::ScopeStore(std::map<std::uint64_t, CommandScope> command_scopes,
                       std::map<std::string, CommandScope, std::less<>> global_scopes)
    : m_command_scopes(std::move(command_scopes)), m_global_scopes(std::move(global_scopes)) {}

const CommandScope* ScopeStore::command_scope(std::uint64_t key) const {
  const auto it = m_command_scopes.find(key);
  return it == m_command_scopes.end() ? nullptr : &it->second;
}

const CommandScope* ScopeStore::global_scope(std::string_view module_key) const {
  // The map's transparent comparator lets the view be searched without building a string.
  const auto it = m_global_scopes.find(module_key);
  return it == m_global_scopes.end() ? nullptr : &it->second;
}

}  // namespace lindra::permissions
