/*
 * Keeps the grant table beside a scope store copied out of it, and answers each lookup from the
 * table under one lock.
 */
#include "permissions/permission_authority.hpp"

#include <utility>

namespace lindra::permissions {

// The scope store is filled from m_table, not from the moved-from parameter, so m_table must stay
// declared before m_scopes in the class.
PermissionAuthority::PermissionAuthority(GrantTable table, PermissionCatalogue catalogue)
    : m_table(std::move(table)),
      m_catalogue(std::move(catalogue)),
      m_scopes(m_table.command_scopes, m_table.global_scopes) {}

PermissionAuthority::Lookup PermissionAuthority::lookup(std::string_view command,
                                                        std::string_view window_label,
                                                        std::string_view webview_label,
                                                        const PageOrigin& origin) const {
  const std::lock_guard lock(m_mutex);
  return Lookup{m_table.find_grants(command, window_label, webview_label, origin),
                m_table.app_defines_permissions};
}

}  // namespace lindra::permissions
