/*
 * Tests the Linux folder lookup against a temporary home directory instead of the user's own. The
 * fixture points HOME there and clears the XDG variables, and each test then sets variables or
 * writes a user-dirs file before asking. Since the environment belongs to the whole process, the
 * old values are put back when the fixture is destroyed.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "paths/folder_provider.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and restores them afterwards.
class Environment {
 public:
  void set(const char* name, const char* value) {
    // Only the first call for a name saves its value. A second set would otherwise record the
    // test's own value as the one to restore.
    if (!m_saved.contains(name)) {
      const char* old = getenv(name);
      // The text is copied because a later setenv may invalidate the pointer from getenv. An empty
      // optional means the variable was unset, which differs from set but empty.
      m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : m_saved) {
      if (value) setenv(name.c_str(), value->c_str(), 1); else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> m_saved;
};

class LinuxFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a home.
    m_home = fs::temp_directory_path() / ("lindra-home-" + std::to_string(getpid()));
    // Opening an output file does not create its folder, so the user-dirs test needs .config to
    // exist beforehand.
    fs::create_directories(m_home / ".config");
    m_env.set("HOME", m_home.c_str());
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_BIN_HOME", "XDG_RUNTIME_DIR"}) {
      m_env.set(name, nullptr);
    }
  }
  void TearDown() override { fs::remove_all(m_home); }

  fs::path m_home;
  // Destroyed after TearDown, so the variables are restored once the temporary home has been
  // removed.
  Environment m_env;
};

TEST_F(LinuxFoldersTest, BaseDirectoriesFollowTheXdgVariablesOrTheirDefaults) {
  const auto& folders = system_folders();
  EXPECT_EQ(folders.user_folder(UserFolder::local_data), m_home / ".local/share");
  EXPECT_EQ(folders.user_folder(UserFolder::cache), m_home / ".cache");
  EXPECT_EQ(folders.user_folder(UserFolder::config), m_home / ".config");
  EXPECT_EQ(folders.user_folder(UserFolder::font), m_home / ".local/share/fonts");
  EXPECT_EQ(folders.user_folder(UserFolder::home), m_home);
  // The runtime folder has no default: without its variable the answer is empty.
  EXPECT_FALSE(folders.user_folder(UserFolder::runtime));

  m_env.set("XDG_DATA_HOME", "/srv/data");
  m_env.set("XDG_RUNTIME_DIR", "/run/user/1000");
  // The same folders object must give the new answer, so lookups have to follow the environment as
  // it is now and not a value kept from the first call.
  EXPECT_EQ(folders.user_folder(UserFolder::local_data), fs::path("/srv/data"));
  EXPECT_EQ(folders.user_folder(UserFolder::runtime), fs::path("/run/user/1000"));
  // Relative values are ignored, as the convention asks.
  m_env.set("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(folders.user_folder(UserFolder::local_data), m_home / ".local/share");
}

TEST_F(LinuxFoldersTest, UserDirsComeFromTheirConfigurationFile) {
  std::ofstream(m_home / ".config/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                     "XDG_MUSIC_DIR=\"$HOME/Muusika\"\n"
                                                     "XDG_DOCUMENTS_DIR=\"/data/docs\"\n"
                                                     "XDG_DOWNLOAD_DIR=\"$HOME/\"\n"
                                                     "XDG_VIDEOS_DIR=relative\n";
  // $HOME is expanded, and a bare "$HOME/" gives the home folder without the trailing slash. The
  // relative video entry and the absent picture entry give no folder, while the desktop falls back
  // to Desktop under home.
  const auto& folders = system_folders();
  EXPECT_EQ(folders.user_folder(UserFolder::audio), m_home / "Muusika");
  EXPECT_EQ(folders.user_folder(UserFolder::document), fs::path("/data/docs"));
  EXPECT_EQ(folders.user_folder(UserFolder::download), m_home);
  EXPECT_FALSE(folders.user_folder(UserFolder::video));
  EXPECT_FALSE(folders.user_folder(UserFolder::picture));
  EXPECT_EQ(folders.user_folder(UserFolder::desktop), m_home / "Desktop");
}

TEST_F(LinuxFoldersTest, ExecutableIsThisProcess) {
  const auto executable = system_folders().executable_path();
  ASSERT_TRUE(executable);
  // Tied to the name of the test binary, so renaming that target means changing this too.
  EXPECT_EQ(executable->filename(), "paths_test");
}

}  // namespace
}  // namespace lindra::paths
