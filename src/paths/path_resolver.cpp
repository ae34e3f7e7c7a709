/*
 * Turns a numeric folder code into a path and joins a relative path to it. A code is tried as a
 * user folder, then as an application folder below one, then as the resource or temporary folder;
 * whatever matches none of these is an unknown path. The folders come from the provider held by
 * the resolver, and resource paths are rewritten before joining.
 */
#include "paths/path_resolver.hpp"

#include "paths/base_folder.hpp"
#include "paths/path_syntax.hpp"

namespace lindra::paths {
namespace {

Error unknown_path() { return Error{"unknown path"}; }

// Empty for the application folders, resource and temp, and for numbers without an enumerator; the
// caller goes on to its next case.
std::optional<UserFolder> user_folder_of(BaseFolder code) {
  switch (code) {
    case BaseFolder::audio: return UserFolder::audio;
    case BaseFolder::cache: return UserFolder::cache;
    case BaseFolder::config: return UserFolder::config;
    case BaseFolder::data: return UserFolder::data;
    case BaseFolder::local_data: return UserFolder::local_data;
    case BaseFolder::document: return UserFolder::document;
    case BaseFolder::download: return UserFolder::download;
    case BaseFolder::picture: return UserFolder::picture;
    case BaseFolder::public_share: return UserFolder::public_share;
    case BaseFolder::video: return UserFolder::video;
    case BaseFolder::desktop: return UserFolder::desktop;
    case BaseFolder::executable: return UserFolder::executable;
    case BaseFolder::font: return UserFolder::font;
    case BaseFolder::home: return UserFolder::home;
    case BaseFolder::runtime: return UserFolder::runtime;
    case BaseFolder::template_: return UserFolder::template_;
    default: return std::nullopt;
  }
}

// The user folder that holds each of the application's own folders.
std::optional<UserFolder> app_folder_parent(BaseFolder code) {
  switch (code) {
    case BaseFolder::app_config: return UserFolder::config;
    case BaseFolder::app_data: return UserFolder::data;
    case BaseFolder::app_local_data: return UserFolder::local_data;
    case BaseFolder::app_cache: return UserFolder::cache;
    // Logs share the local data parent with app_local_data; the resolver sets them apart with a
    // "logs" subfolder.
    case BaseFolder::app_log: return UserFolder::local_data;
    default: return std::nullopt;
  }
}

}  // namespace

Result<std::filesystem::path> PathResolver::resolve_base_folder(std::uint16_t raw) const {
  // The cast is well defined for every 16-bit number because the enum has a fixed underlying type.
  // A number such as 99 matches no case and reaches the error at the end.
  const auto code = static_cast<BaseFolder>(raw);
  if (auto folder = user_folder_of(code)) {
    if (auto path = m_folders.user_folder(*folder)) return *path;
    return std::unexpected(unknown_path());
  }
  if (auto parent = app_folder_parent(code)) {
    auto path = m_folders.user_folder(*parent);
    if (!path) return std::unexpected(unknown_path());
    *path /= m_identifier;
    // With identifier "demo" and local data in /home/u/.local/share, the log folder is
    // /home/u/.local/share/demo/logs.
    if (code == BaseFolder::app_log) *path /= "logs";
    return *path;
  }
  // Resources are looked up from the folder that holds the executable, so this depends on the
  // provider having its path.
  if (code == BaseFolder::resource) {
    auto executable = m_folders.executable_path();
    if (!executable) return std::unexpected(unknown_path());
    if (!executable->has_parent_path()) return fail("failed to get exe directory");
    return executable->parent_path();
  }
  if (code == BaseFolder::temp) {
    if (auto temp = m_folders.temp_folder()) return *temp;
  }
  return std::unexpected(unknown_path());
}

Result<std::filesystem::path> PathResolver::resolve_path(std::uint16_t code,
                                                         const std::filesystem::path& relative) const {
  auto base = resolve_base_folder(code);
  if (!base) return base;
  // Rewriting comes first because ".." or a root in the relative path would otherwise lead out of
  // the resource folder.
  if (static_cast<BaseFolder>(code) == BaseFolder::resource) return *base / rewrite_resource_path(relative);
  // Plain joining: a path with a root replaces the base as the platform defines it.
  return join_path(*base, relative);
}

// Maps each step up to a folder named "_up_" and a leading root to "_root_", so the result is made
// of plain names: "../a/./b.txt" becomes "_up_/a/b.txt".
std::filesystem::path rewrite_resource_path(const std::filesystem::path& relative) {
  std::filesystem::path rewritten;
  const PathStart start = split_path_start(relative);  // a drive or share prefix is dropped
  if (start.rooted) rewritten /= "_root_";
  for (auto it = start.rest.begin(); it != start.rest.end(); ++it) {
    // A trailing slash yields an empty last element; appending it would leave a separator at the
    // end.
    if (it->empty() || *it == ".") continue;
    rewritten /= *it == ".." ? std::filesystem::path("_up_") : *it;
  }
  return rewritten;
}

}  // namespace lindra::paths
