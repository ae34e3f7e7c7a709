#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "webhost/profile_folder.hpp"

namespace lindra::webhost {
namespace {

namespace fs = std::filesystem;

class TempFolders final : public paths::FolderProvider {
 public:
  explicit TempFolders(std::optional<fs::path> local) : m_local(std::move(local)) {}
  std::optional<fs::path> user_folder(paths::UserFolder folder) const override {
    return folder == paths::UserFolder::local_data ? m_local : std::nullopt;
  }
  std::optional<fs::path> temp_folder() const override { return std::nullopt; }
  std::optional<fs::path> executable_path() const override { return std::nullopt; }

 private:
  std::optional<fs::path> m_local;
};

class ProfileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("lindra-profile-" + std::to_string(getpid()));
    fs::remove_all(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }
  fs::path m_root;
  const config::AppConfig m_config = config::build_app_config("https://lms.example.test/").value();
};

TEST_F(ProfileFolderTest, CreatesTheIdentifierFolderAndItsParentsPrivately) {
  const TempFolders folders(m_root / "share");
  const paths::PathResolver resolver(folders, m_config.identifier);
  auto folder = resolve_profile_folder(m_config.windows.at(0), m_config, resolver);
  ASSERT_TRUE(folder) << folder.error().message;
  ASSERT_TRUE(*folder);
  EXPECT_EQ(**folder, m_root / "share" / "com.tarvolearn.lindradesktop");
  // Windows keeps access rules in ACLs, which std::filesystem does not show (its permissions
  // there only say read-only or not); the folder inherits the user-only access of the user's own
  // application data folder.
  if constexpr (fs::path::preferred_separator == '/') {
    for (const auto& created : {m_root, m_root / "share", **folder}) {
      EXPECT_EQ(fs::status(created).permissions() & fs::perms::all, fs::perms::owner_all) << created;
    }
  }
  // A second start finds it and keeps what is in it.
  std::ofstream(**folder / "cookies.sqlite") << "kept";
  ASSERT_TRUE(resolve_profile_folder(m_config.windows.at(0), m_config, resolver));
  EXPECT_TRUE(fs::exists(**folder / "cookies.sqlite"));
}

TEST_F(ProfileFolderTest, TheWindowsOwnDataDirectoryWins) {
  const TempFolders folders(m_root / "share");
  auto window = m_config.windows.at(0);
  window.dataDirectory = m_root / "custom" / "profile";
  auto folder = resolve_profile_folder(window, m_config, paths::PathResolver(folders, m_config.identifier));
  ASSERT_TRUE(folder && *folder);
  EXPECT_EQ(**folder, m_root / "custom" / "profile");
  EXPECT_TRUE(fs::is_directory(**folder));
  EXPECT_FALSE(fs::exists(m_root / "share"));
}

TEST_F(ProfileFolderTest, NoLocalDataFolderMeansNoFolder) {
  const TempFolders folders(std::nullopt);
  auto folder =
      resolve_profile_folder(m_config.windows.at(0), m_config, paths::PathResolver(folders, m_config.identifier));
  ASSERT_TRUE(folder);
  EXPECT_FALSE(*folder);
}

TEST_F(ProfileFolderTest, AFolderThatCannotBeCreatedIsAnError) {
  fs::create_directories(m_root);
  std::ofstream(m_root / "file") << "not a folder";
  const TempFolders folders(m_root / "file");
  auto folder =
      resolve_profile_folder(m_config.windows.at(0), m_config, paths::PathResolver(folders, m_config.identifier));
  ASSERT_FALSE(folder);
  EXPECT_NE(folder.error().message.find("profile folder"), std::string::npos) << folder.error().message;
}

}  // namespace
}  // namespace lindra::webhost
