#pragma once

#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "permissions/grant_table.hpp"
#include "permissions/page_origin.hpp"
#include "permissions/permission_catalogue.hpp"
#include "permissions/scope_store.hpp"

namespace lindra::permissions {

// Answers, for every web view of the process, which grants let a page call a command. Made once
// at start from the grant table and the catalogue; nothing changes them afterwards.
class PermissionAuthority {
 public:
  PermissionAuthority(GrantTable table, PermissionCatalogue catalogue);

  PermissionAuthority(const PermissionAuthority&) = delete;
  PermissionAuthority& operator=(const PermissionAuthority&) = delete;

  struct Lookup {
    std::optional<std::vector<CommandGrant>> grants;
    bool app_defines_permissions = false;
  };

  // The grant lookup and the application-permissions flag, read together under the authority's
  // lock. The lock is released on return, so whatever the caller then runs runs without it.
  Lookup lookup(std::string_view command, std::string_view window_label,
                std::string_view webview_label, const PageOrigin& origin) const;

  // Fixed at construction and never written, so these are read without the lock.
  const PermissionCatalogue& catalogue() const { return m_catalogue; }
  const ScopeStore& scopes() const { return m_scopes; }

 private:
  mutable std::mutex m_mutex;
  GrantTable m_table;
  PermissionCatalogue m_catalogue;
  ScopeStore m_scopes;
};

}  // namespace lindra::permissions
