/*
 * Tests how numeric folder codes and relative paths become full paths. FakeFolders stands in for
 * the platform with fixed answers, and a test edits its public fields before building a
 * PathResolver on it. The tests cover base folders first, then joining, where code 11 rewrites the
 * relative path and the other codes tried here join it as it is.
 */
#include <gtest/gtest.h>

#include <map>

#include "paths/path_resolver.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

const std::string kId = "com.tarvolearn.lindradesktop";

// Folders as a platform with every folder would report them.
class FakeFolders final : public FolderProvider {
 public:
  // Config and data share /u/roaming on purpose, which is why codes 3 and 4, and likewise 13 and
  // 14, resolve alike. Erasing an entry makes the lookup report that folder as absent.
  std::map<UserFolder, fs::path> folders = {
      {UserFolder::audio, "/u/Music"},          {UserFolder::cache, "/u/cache"},
      {UserFolder::config, "/u/roaming"},       {UserFolder::data, "/u/roaming"},
      {UserFolder::local_data, "/u/local"},     {UserFolder::document, "/u/Documents"},
      {UserFolder::download, "/u/Downloads"},   {UserFolder::picture, "/u/Pictures"},
      {UserFolder::public_share, "/u/Public"},  {UserFolder::video, "/u/Videos"},
      {UserFolder::desktop, "/u/Desktop"},      {UserFolder::executable, "/u/bin"},
      {UserFolder::font, "/u/fonts"},           {UserFolder::home, "/u"},
      {UserFolder::runtime, "/run/u"},          {UserFolder::template_, "/u/Templates"},
  };
  // Optional so that a test can clear it or replace it with a bare file name.
  std::optional<fs::path> executable = fs::path("/opt/lindra/tarvo-lindra-desktop");

  std::optional<fs::path> user_folder(UserFolder folder) const override {
    if (auto it = folders.find(folder); it != folders.end()) return it->second;
    return std::nullopt;
  }
  std::optional<fs::path> temp_folder() const override { return fs::path("/tmp/u"); }
  std::optional<fs::path> executable_path() const override { return executable; }
};

TEST(PathResolver, EveryCodeResolvesToItsFolder) {
  FakeFolders folders;
  const PathResolver resolver(folders, kId);
  // Code 11 is the folder that holds the executable, not the executable itself. Codes 13 to 16
  // append the identifier to the config, data, local data and cache folders, and 17 adds logs
  // below the one for 15.
  const std::map<std::uint16_t, fs::path> expected = {
      {1, "/u/Music"},        {2, "/u/cache"},          {3, "/u/roaming"},
      {4, "/u/roaming"},      {5, "/u/local"},          {6, "/u/Documents"},
      {7, "/u/Downloads"},    {8, "/u/Pictures"},       {9, "/u/Public"},
      {10, "/u/Videos"},      {11, "/opt/lindra"},      {12, "/tmp/u"},
      {13, "/u/roaming/" + kId}, {14, "/u/roaming/" + kId}, {15, "/u/local/" + kId},
      {16, "/u/cache/" + kId},   {17, "/u/local/" + kId + "/logs"}, {18, "/u/Desktop"},
      {19, "/u/bin"},         {20, "/u/fonts"},         {21, "/u"},
      {22, "/run/u"},         {23, "/u/Templates"},
  };
  for (const auto& [code, path] : expected) {
    auto resolved = resolver.resolve_base_folder(code);
    ASSERT_TRUE(resolved) << "code " << code << ": " << resolved.error().message;
    EXPECT_EQ(*resolved, path) << "code " << code;
  }
}

TEST(PathResolver, CodesWithoutAFolderAreUnknown) {
  // The folders are erased before the resolver is built, so the test does not depend on when the
  // resolver asks for them.
  FakeFolders folders;
  folders.folders.erase(UserFolder::executable);
  folders.folders.erase(UserFolder::font);
  folders.folders.erase(UserFolder::runtime);
  folders.folders.erase(UserFolder::local_data);
  const PathResolver resolver(folders, kId);
  // 0 and 24 are outside the codes; 19, 20, 22 as on a platform without them; 5, 15 and 17 need
  // the local data folder that this provider cannot report.
  for (const std::uint16_t code : std::initializer_list<std::uint16_t>{0, 24, 65535, 19, 20, 22, 5, 15, 17}) {
    auto resolved = resolver.resolve_base_folder(code);
    ASSERT_FALSE(resolved) << "code " << code << " gave " << *resolved;
    // A code out of range and a folder the provider lacks give the same message, so callers cannot
    // tell them apart by it.
    EXPECT_EQ(resolved.error().message, "unknown path");
  }
}

TEST(PathResolver, SameFoldersUnderDifferentCodes) {
  FakeFolders folders;
  folders.folders[UserFolder::cache] = "/u/local";  // as on a platform that keeps caches with local data
  const PathResolver resolver(folders, kId);
  // Joining the identifier to the local data folder by hand must give the same path as the code
  // that appends it: both are /u/local followed by the identifier.
  EXPECT_EQ(resolver.resolve_path(5, kId).value(), resolver.resolve_base_folder(15).value());
  EXPECT_EQ(resolver.resolve_base_folder(16).value(), resolver.resolve_base_folder(15).value());
  EXPECT_EQ(resolver.resolve_base_folder(14).value(), resolver.resolve_base_folder(13).value());
}

TEST(PathResolver, ResourcePathsCannotLeaveTheExecutablesFolder) {
  FakeFolders folders;
  const PathResolver resolver(folders, kId);
  // Parent steps are replaced, not resolved: a/../../b keeps its a and gains two _up_ parts, so
  // the result stays below /opt/lindra. A leading root becomes _root_, while single dots and a
  // trailing slash are dropped.
  const std::pair<fs::path, fs::path> cases[] = {
      {"../secret", "/opt/lindra/_up_/secret"},
      {"a/../../b", "/opt/lindra/a/_up_/_up_/b"},
      {"/etc/passwd", "/opt/lindra/_root_/etc/passwd"},
      {"./a/./b/", "/opt/lindra/a/b"},
      {"assets/logo.png", "/opt/lindra/assets/logo.png"},
  };
  for (const auto& [relative, expected] : cases) {
    EXPECT_EQ(resolver.resolve_path(11, relative).value(), expected) << relative;
  }
}

TEST(PathResolver, OtherCodesJoinPlainly) {
  FakeFolders folders;
  const PathResolver resolver(folders, kId);
  // The parent step stays in the path as written, in contrast to code 11. Path comparison works on
  // the parts as they stand, so a normalised /u/Documents/b would fail here.
  EXPECT_EQ(resolver.resolve_path(6, "a/../b").value(), "/u/Documents/a/../b");
  // A rooted relative path replaces the base, as the platform's joining does.
  EXPECT_EQ(resolver.resolve_path(5, "/elsewhere").value(), "/elsewhere");
}

TEST(PathResolver, ExecutableFolderNeedsACapturedPath) {
  FakeFolders folders;
  folders.executable.reset();
  // With no executable path at all, the code counts as unknown, just like a folder the provider
  // lacks.
  EXPECT_EQ(PathResolver(folders, kId).resolve_base_folder(11).error().message, "unknown path");
  // A bare file name has an empty parent path, so there is a path but no folder to take from it.
  // That case has its own message.
  folders.executable = fs::path("tarvo-lindra-desktop");
  EXPECT_EQ(PathResolver(folders, kId).resolve_base_folder(11).error().message, "failed to get exe directory");
}

}  // namespace
}  // namespace lindra::paths
