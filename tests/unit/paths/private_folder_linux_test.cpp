// The profile folder where access is kept in permission bits: what is found at its path decides
// whether the program may keep the user's sign-ins there.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "paths/private_folder.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

// The process id in the folder name, as in lindra-private-4711, keeps test processes that run at
// the same time out of each other's files. Ids are reused, so SetUp also clears whatever an
// earlier run left under the same name.
class PrivateFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_root = fs::temp_directory_path() / ("lindra-private-" + std::to_string(getpid()));
    fs::remove_all(m_root);
    fs::create_directories(m_root);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // status() follows links, so for a link this gives the mode of its target. Masking with
  // perms::all keeps the set-id and sticky bits, so a comparison with owner_all (0700) also fails
  // when one of those is set.
  static fs::perms mode_of(const fs::path& path) { return fs::status(path).permissions() & fs::perms::all; }

  fs::path m_root;
};

TEST_F(PrivateFolderTest, NewFoldersAreOwnerOnlyWhateverTheUmask) {
  // With a umask of 0 nothing is masked off, so 0700 has to come from the function itself. The
  // umask belongs to the whole process, so it is put back before the first assertion that can
  // leave the test.
  const mode_t old = umask(0);
  auto made = create_private_folder(m_root / "a" / "b" / "profile");
  umask(old);
  ASSERT_TRUE(made) << made.error().message;
  for (const auto& path : {m_root / "a", m_root / "a" / "b", m_root / "a" / "b" / "profile"}) {
    EXPECT_EQ(mode_of(path), fs::perms::owner_all) << path;
  }
}

TEST_F(PrivateFolderTest, AnExistingFolderOthersCouldReadIsMadePrivateAndKeepsItsContents) {
  const fs::path profile = m_root / "profile";
  fs::create_directory(profile);
  // Set explicitly to 0755, because the mode create_directory leaves depends on the umask the test
  // runs under.
  fs::permissions(profile, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  std::ofstream(profile / "cookies.sqlite") << "signed in";
  ASSERT_TRUE(create_private_folder(profile));
  EXPECT_EQ(mode_of(profile), fs::perms::owner_all);
  EXPECT_TRUE(fs::exists(profile / "cookies.sqlite"));
}

TEST_F(PrivateFolderTest, ALinkToAFolderOfTheUsersOwnIsAccepted) {
  fs::create_directory(m_root / "elsewhere");
  fs::create_directory_symlink(m_root / "elsewhere", m_root / "profile");
  ASSERT_TRUE(create_private_folder(m_root / "profile"));
  EXPECT_TRUE(fs::is_symlink(m_root / "profile")) << "the link stays a link";
}

TEST_F(PrivateFolderTest, WhatIsNotTheUsersFolderIsRefusedWithWhatWasFound) {
  std::ofstream(m_root / "file") << "x";
  // The target is not created, so the link dangles; the last check relies on that name still being
  // free.
  fs::create_directory_symlink(m_root / "gone", m_root / "dangling");
  const struct {
    fs::path path;
    std::string message;
  } cases[] = {
      {m_root / "file", "the profile folder " + (m_root / "file").string() + " is not a folder"},
      {m_root / "dangling", "the profile folder " + (m_root / "dangling").string() + " is a link to nothing"},
      {m_root / "file" / "profile", "cannot create the profile folder " + (m_root / "file" / "profile").string()},
  };
  for (const auto& c : cases) {
    auto made = create_private_folder(c.path);
    ASSERT_FALSE(made) << c.path;
    // Comparing the start alone lets a message go on with further detail after the path.
    EXPECT_TRUE(made.error().message.starts_with(c.message)) << made.error().message;
  }
  EXPECT_FALSE(fs::exists(m_root / "gone")) << "nothing is created through a dangling link";
}

TEST_F(PrivateFolderTest, AnotherUsersFolderIsRefused) {
  // Linux does not let an ordinary user give files away, so without root the test is skipped
  // rather than failed.
  if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  const fs::path profile = m_root / "profile";
  fs::create_directory(profile);
  ASSERT_EQ(chown(profile.c_str(), 65534, 65534), 0);
  auto made = create_private_folder(profile);
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().message.find("belongs to another user (user id 65534)"), std::string::npos)
      << made.error().message;
}

}  // namespace
}  // namespace lindra::paths
