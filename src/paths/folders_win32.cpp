// The user's folders on Windows: the known folders of the current user, the temporary folder and
// the executable's own path, all kept as wide (native) paths.
#include <windows.h>
// shlobj.h needs the types of windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "base/win32/co_task_text.hpp"
#include "paths/folder_provider.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> known_folder(const KNOWNFOLDERID& id) {
  base::win32::co_task_text raw;  // also owed when the call fails
  // No flags and no token: the current user's folder, as it is configured now.
  const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, raw.put());
  if (FAILED(result) || raw.get() == nullptr) return std::nullopt;
  return fs::path(std::wstring(raw.get()));
}

std::optional<fs::path> read_temp_folder() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
    if (length == 0) return std::nullopt;
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    buffer.resize(length + 1);  // the answer was the size needed, terminator included
  }
}

std::optional<fs::path> read_executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return std::nullopt;
    // A full buffer means the path was cut short: try again with more room.
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    if (buffer.size() >= 32768) return std::nullopt;  // longer than any Windows path
    buffer.resize(buffer.size() * 2);
  }
}

class WindowsFolders final : public FolderProvider {
 public:
  WindowsFolders() : m_executable(read_executable_path()) {}

  std::optional<fs::path> user_folder(UserFolder folder) const override {
    switch (folder) {
      case UserFolder::audio: return known_folder(FOLDERID_Music);
      case UserFolder::cache:
      case UserFolder::local_data: return known_folder(FOLDERID_LocalAppData);
      case UserFolder::config:
      case UserFolder::data: return known_folder(FOLDERID_RoamingAppData);
      case UserFolder::document: return known_folder(FOLDERID_Documents);
      case UserFolder::download: return known_folder(FOLDERID_Downloads);
      case UserFolder::picture: return known_folder(FOLDERID_Pictures);
      case UserFolder::public_share: return known_folder(FOLDERID_Public);
      case UserFolder::video: return known_folder(FOLDERID_Videos);
      case UserFolder::desktop: return known_folder(FOLDERID_Desktop);
      case UserFolder::home: return known_folder(FOLDERID_Profile);
      case UserFolder::template_: return known_folder(FOLDERID_Templates);
      // Windows has no folder of these kinds.
      case UserFolder::executable:
      case UserFolder::font:
      case UserFolder::runtime: return std::nullopt;
    }
    return std::nullopt;
  }

  std::optional<fs::path> temp_folder() const override { return read_temp_folder(); }

  std::optional<fs::path> executable_path() const override { return m_executable; }

 private:
  std::optional<fs::path> m_executable;
};

}  // namespace

const FolderProvider& system_folders() {
  static const WindowsFolders folders;
  return folders;
}

}  // namespace lindra::paths
