// Folder codes against the folders Windows (here: Wine's prefix) reports through other means than
// the provider uses: the older CSIDL lookup, the environment, the process image name.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <filesystem>
#include <string>

#include "paths/folder_provider.hpp"
#include "paths/path_resolver.hpp"

namespace lindra::paths {
namespace {

namespace fs = std::filesystem;

// Resolves numeric folder codes with PathResolver over system_folders() and compares each result
// with a path got by a separate Win32 call. csidl(), environment() and executable_folder() supply
// the expected paths, and expect_same_folder() does the tolerant comparison. The first three tests
// cover codes 0 to 24 through resolve_base_folder(); the last two go through resolve_path(), where
// code 5 joins by Windows rules and code 11 confines the path.
const std::string kId = "com.tarvolearn.lindradesktop";

fs::path csidl(int id) {
  wchar_t path[MAX_PATH] = {};
  // EXPECT, not ASSERT, because gtest's ASSERT macros need a function returning void. A failed
  // lookup is recorded and the caller goes on with whatever the zeroed buffer holds.
  EXPECT_EQ(SHGetFolderPathW(nullptr, id, nullptr, SHGFP_TYPE_CURRENT, path), S_OK) << "CSIDL " << id;
  return fs::path(path);
}

fs::path environment(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  // On success the count leaves out the terminator, so value and length give the exact string. An
  // unset variable gives 0, which fails the check below and yields an empty path.
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  EXPECT_GT(length, 0u) << "environment variable";
  return fs::path(std::wstring(value, length));
}

fs::path executable_folder() {
  wchar_t path[MAX_PATH] = {};
  // In and out: the buffer's capacity in characters before the call, the path's length without
  // terminator after it.
  DWORD size = MAX_PATH;
  EXPECT_TRUE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &size));
  return fs::path(std::wstring(path, size)).parent_path();
}

// Equal as folders: same components, compared without regard to case, as Windows compares them.
void expect_same_folder(const fs::path& actual, const fs::path& expected, std::uint16_t code) {
  // The result must be compared with CSTR_EQUAL, since a failed call returns 0 and the unequal
  // results are nonzero too. lexically_normal() evens out separators and dots but keeps a trailing
  // separator, so "C:\a" and "C:\a\" still differ here.
  EXPECT_EQ(CompareStringOrdinal(actual.lexically_normal().native().c_str(), -1,
                                 expected.lexically_normal().native().c_str(), -1, TRUE),
            CSTR_EQUAL)
      << "code " << code << ": " << actual << " vs " << expected;
}

TEST(WindowsFolders, EveryCodeResolvesToTheSystemsFolder) {
  const PathResolver resolver(system_folders(), kId);
  const fs::path local = csidl(CSIDL_LOCAL_APPDATA);
  const fs::path roaming = csidl(CSIDL_APPDATA);
  const fs::path profile = csidl(CSIDL_PROFILE);
  // Codes 13 to 17 append kId to a shared root, so 17 expects local / kId / "logs". CSIDL has no
  // constant for Downloads, hence the path built from the profile for code 7.
  const struct {
    std::uint16_t code;
    fs::path expected;
  } cases[] = {
      {1, csidl(CSIDL_MYMUSIC)},
      {2, local},
      {3, roaming},
      {4, roaming},
      {5, local},
      {6, csidl(CSIDL_PERSONAL)},
      {7, profile / "Downloads"},
      {8, csidl(CSIDL_MYPICTURES)},
      {9, environment(L"PUBLIC")},
      {10, csidl(CSIDL_MYVIDEO)},
      {11, executable_folder()},
      {13, roaming / kId},
      {14, roaming / kId},
      {15, local / kId},
      {16, local / kId},
      {17, local / kId / "logs"},
      {18, csidl(CSIDL_DESKTOPDIRECTORY)},
      {21, profile},
      {23, csidl(CSIDL_TEMPLATES)},
  };
  for (const auto& c : cases) {
    auto resolved = resolver.resolve_base_folder(c.code);
    // Must stop the test here, because the lines below dereference the result.
    ASSERT_TRUE(resolved) << "code " << c.code << ": " << resolved.error().message;
    EXPECT_TRUE(resolved->is_absolute()) << "code " << c.code;
    expect_same_folder(*resolved, c.expected, c.code);
  }
}

TEST(WindowsFolders, TemporaryFolderIsTheOneWindowsReports) {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
  ASSERT_GT(length, 0u);
  auto resolved = PathResolver(system_folders(), kId).resolve_base_folder(12);
  ASSERT_TRUE(resolved) << resolved.error().message;
  // Exact comparison, stricter than expect_same_folder(): case and the trailing separator have to
  // match as well.
  EXPECT_EQ(resolved->native(), std::wstring(temp, length));
  // The system writes the folder with a trailing separator; TEMP names the same folder without one.
  expect_same_folder(*resolved, environment(L"TEMP") / "", 12);
}

TEST(WindowsFolders, ExecutableFontsAndRuntimeHaveNoFolder) {
  const PathResolver resolver(system_folders(), kId);
  // 19, 20 and 22 lie among the codes that do resolve; 0 and 24 lie just outside the range 1 to
  // 23.
  for (const std::uint16_t code : std::initializer_list<std::uint16_t>{19, 20, 22, 0, 24}) {
    auto resolved = resolver.resolve_base_folder(code);
    // The streamed text is evaluated only on failure, which is when there is a value to print.
    ASSERT_FALSE(resolved) << "code " << code << " gave " << resolved->string();
    EXPECT_EQ(resolved.error().message, "unknown path");
  }
}

// Joining follows Windows rules: a drive replaces the base, a rooted path keeps only its drive.
TEST(WindowsPaths, JoiningFollowsWindowsRules) {
  const PathResolver resolver(system_folders(), kId);
  const fs::path local = resolver.resolve_base_folder(5).value();
  // The root name is the drive without a separator, such as "C:", so drive / "\rooted\x" gives
  // "C:\rooted\x".
  const fs::path drive = local.root_name();
  ASSERT_FALSE(drive.empty());
  const struct {
    fs::path relative;
    fs::path expected;
  } cases[] = {
      {kId, local / kId},
      {L"D:\\elsewhere\\x", L"D:\\elsewhere\\x"},
      {L"\\rooted\\x", drive / L"\\rooted\\x"},
      {L"a\\..\\b", local / L"a\\..\\b"},  // ".." stays as written
      {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
  };
  for (const auto& c : cases) {
    auto joined = resolver.resolve_path(5, c.relative);
    ASSERT_TRUE(joined) << joined.error().message;
    // Native strings are compared unnormalised; expect_same_folder() would fold "a\..\b" into "b"
    // and hide a change to the "..".
    EXPECT_EQ(joined->native(), c.expected.native()) << c.relative;
  }
}

// Below the resources folder, prefixes are dropped and nothing climbs out.
TEST(WindowsPaths, ResourcePathsStayInTheExecutablesFolder) {
  const PathResolver resolver(system_folders(), kId);
  const fs::path base = executable_folder();
  // A root becomes "_root_" and a leading ".." becomes "_up_". "C:x" names a drive but no root
  // directory, so it gives base / "x" without the marker.
  const struct {
    fs::path relative;
    fs::path expected;
  } cases[] = {
      {L"C:\\x", base / "_root_" / "x"},
      {L"\\\\server\\share\\x", base / "_root_" / "x"},
      {L"\\\\?\\C:\\x", base / "_root_" / "x"},
      {L"\\\\?\\UNC\\server\\share\\x", base / "_root_" / "x"},
      {L"C:x", base / "x"},
      {L"\\x", base / "_root_" / "x"},
      {L"..\\secret", base / "_up_" / "secret"},
      {L".\\a\\.\\b", base / "a" / "b"},
      {L"assets/logo.png", base / "assets" / "logo.png"},
  };
  for (const auto& c : cases) {
    auto resolved = resolver.resolve_path(11, c.relative);
    ASSERT_TRUE(resolved) << resolved.error().message;
    expect_same_folder(*resolved, c.expected, 11);
  }
}

}  // namespace
}  // namespace lindra::paths
