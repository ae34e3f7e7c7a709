#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "browser/site_permission_kinds.hpp"

namespace lindra::browser {

// The origin a page's permission answers are kept under: "scheme://host[:port]" of an http or
// https page, the port left out where it is the scheme's default. None for anything else (about:,
// data:, the program's own schemes, an address that does not parse): such a page is never asked
// and gets no permission.
std::optional<std::string> permission_origin(std::string_view page_url);

// The user's answers per origin and kind. With a folder they live in kFileName there and survive
// a restart; without one (a private context) they are kept in memory only.
//
// The file: {"version": 1, "sites": {"https://lms.example": {"camera": "allow", ...}}}. Every
// change replaces it whole through a temporary file in the same folder, so a crash leaves either
// the old file or the new one. A file that cannot be read as that shape is moved aside to
// kDamagedName (with a number when that is taken), never deleted or written over.
class SitePermissionStore {
 public:
  static constexpr std::string_view kFileName = "site-permissions.json";
  static constexpr std::string_view kDamagedName = "site-permissions.json.damaged";
  static constexpr std::string_view kTempName = "site-permissions.json.tmp";

  explicit SitePermissionStore(std::optional<std::filesystem::path> folder = std::nullopt);

  // Reads the folder's file in place of what the store holds; a missing file holds nothing. A
  // damaged file leaves the store empty and is moved aside; the error says so, and where it went,
  // for the log. When it could not even be moved aside, the store stops writing so it is kept.
  Result<void> load();

  // The answer a request of `kind` from `origin` gets without asking; none when the user is to
  // be asked. A page without an origin is refused, and so is a kind the program does not know.
  std::optional<SitePermissionAnswer> settled_answer(const std::optional<std::string>& origin, SitePermissionKind kind) const;

  // The remembered answer alone (camera_and_microphone: allowed when both are, blocked when
  // either is); none when there is none.
  std::optional<SitePermissionAnswer> remembered(std::string_view origin, SitePermissionKind kind) const;

  // Keeps the user's answer where the kind is remembered (both parts of camera_and_microphone);
  // does nothing for kinds asked each time. The answer holds in memory even when writing fails.
  Result<void> remember(std::string_view origin, SitePermissionKind kind, SitePermissionAnswer answer);

  // Forgets every answer of `origin`.
  Result<void> forget(std::string_view origin);

  // The origins with `answer` for `kind`, in order.
  std::vector<std::string> origins_with(SitePermissionKind kind, SitePermissionAnswer answer) const;

 private:
  Result<void> save() const;

  std::optional<std::filesystem::path> m_folder;
  bool m_writable = true;
  std::map<std::string, std::map<std::string, SitePermissionAnswer, std::less<>>, std::less<>> m_sites;
};

}  // namespace lindra::browser
