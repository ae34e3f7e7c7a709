// The user's folders on Linux, as the XDG base-directory and user-dirs conventions define them.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "paths/folder_provider.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

// Unset, empty and relative values all give nothing; an empty one fails the test because its first
// character is the terminator.
std::optional<fs::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  // The conventions ignore relative values.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

std::optional<fs::path> home() { return env_path("HOME"); }

// The variable wins when it holds an absolute path; otherwise the fallback is placed below the
// home folder. With XDG_CACHE_HOME=cache and HOME=/home/u, the relative value is passed over and
// the result is /home/u/.cache. Without a usable HOME there is no answer.
std::optional<fs::path> xdg(const char* variable, const char* fallback_below_home) {
  if (auto path = env_path(variable)) return path;
  if (auto base = home()) return *base / fallback_below_home;
  return std::nullopt;
}

// One entry of user-dirs.dirs, e.g. XDG_MUSIC_DIR="$HOME/Music". Only "$HOME/..." and absolute
// values are valid there.
std::optional<fs::path> user_dir(std::string_view key) {
  const auto config = xdg("XDG_CONFIG_HOME", ".config");
  if (!config) return std::nullopt;
  std::ifstream file(*config / "user-dirs.dirs");
  std::string line;
  while (std::getline(file, line)) {
    // The shortest usable line is the key, '=' and two quotes, hence the 3; the length test also
    // keeps the index in range. Requiring '=' right after the key rejects longer keys that start
    // the same way. The first line to pass decides the result, even when its value turns out to be
    // invalid.
    if (!line.starts_with(key) || line.size() < key.size() + 3 || line[key.size()] != '=') continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      auto base = home();
      if (!base) return std::nullopt;
      // For "$HOME/Music" this leaves "/Music". A rest without a slash, as in "$HOMEwork", is not
      // below the home folder and is refused. The slash is cut off before joining, since appending
      // an absolute path would replace the base.
      const auto rest = value.substr(5);
      if (!rest.empty() && rest.front() != '/') return std::nullopt;
      // "$HOME/" alone means the feature is off and the home folder stands in.
      return rest.size() <= 1 ? *base : *base / rest.substr(1);
    }
    if (value.starts_with("/")) return fs::path(value);
    return std::nullopt;
  }
  return std::nullopt;
}

// The kernel keeps this link pointing at the running program's file. The error_code overload turns
// a failed read, such as without /proc, into an empty answer instead of an exception.
std::optional<fs::path> read_executable_path() {
  std::error_code error;
  auto path = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

// Only the executable path is stored, read once at construction. The other answers are worked out
// on each call, so they follow later changes to the environment and to user-dirs.dirs.
class LinuxFolders final : public FolderProvider {
 public:
  LinuxFolders() : m_executable(read_executable_path()) {}

  std::optional<fs::path> user_folder(UserFolder folder) const override {
    switch (folder) {
      case UserFolder::audio: return user_dir("XDG_MUSIC_DIR");
      case UserFolder::cache: return xdg("XDG_CACHE_HOME", ".cache");
      case UserFolder::config: return xdg("XDG_CONFIG_HOME", ".config");
      case UserFolder::data:
      // Linux makes no difference between roaming and local data, so both share one folder.
      case UserFolder::local_data: return xdg("XDG_DATA_HOME", ".local/share");
      case UserFolder::document: return user_dir("XDG_DOCUMENTS_DIR");
      case UserFolder::download: return user_dir("XDG_DOWNLOAD_DIR");
      case UserFolder::picture: return user_dir("XDG_PICTURES_DIR");
      case UserFolder::public_share: return user_dir("XDG_PUBLICSHARE_DIR");
      case UserFolder::video: return user_dir("XDG_VIDEOS_DIR");
      case UserFolder::template_: return user_dir("XDG_TEMPLATES_DIR");
      case UserFolder::desktop:
        // Unlike the other user folders, the desktop has a fallback: ~/Desktop.
        if (auto path = user_dir("XDG_DESKTOP_DIR")) return path;
        if (auto base = home()) return *base / "Desktop";
        return std::nullopt;
      case UserFolder::executable: return xdg("XDG_BIN_HOME", ".local/bin");
      case UserFolder::font:
        if (auto data = xdg("XDG_DATA_HOME", ".local/share")) return *data / "fonts";
        return std::nullopt;
      case UserFolder::home: return home();
      // The runtime folder has no fallback: without the variable the answer is empty.
      case UserFolder::runtime: return env_path("XDG_RUNTIME_DIR");
    }
    return std::nullopt;
  }

  std::optional<fs::path> temp_folder() const override {
    std::error_code error;
    // Reports an error when the temporary path is not an existing directory, which becomes an
    // empty answer here.
    auto path = fs::temp_directory_path(error);
    if (error) return std::nullopt;
    return path;
  }

  std::optional<fs::path> executable_path() const override { return m_executable; }

 private:
  std::optional<fs::path> m_executable;
};

}  // namespace

// The provider is built on the first call, which is when the executable path is read; C++ makes
// that initialization happen once even if threads race. The reference stays valid until static
// objects are destroyed at exit.
const FolderProvider& system_folders() {
  static const LinuxFolders folders;
  return folders;
}

}  // namespace lindra::paths
