#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "paths/private_folder.hpp"

namespace lindra::paths {

namespace fs = std::filesystem;

namespace {

std::string os_error(int code) { return std::strerror(code); }

// What is at `folder` now, judged as the profile folder.
Result<void> check_existing(const fs::path& folder, const struct stat& link) {
  const std::string name = "the profile folder " + folder.string();
  struct stat target {};
  if (stat(folder.c_str(), &target) != 0) {
    if (S_ISLNK(link.st_mode)) return fail(name + " is a link to nothing (" + os_error(errno) + ")");
    return fail("cannot read " + name + ": " + os_error(errno));
  }
  if (!S_ISDIR(target.st_mode)) return fail(name + " is not a folder");
  if (target.st_uid != geteuid()) {
    return fail(name + " belongs to another user (user id " + std::to_string(target.st_uid) +
                "); the program keeps its sign-ins only in a folder of the user's own");
  }
  if ((target.st_mode & (S_IRWXG | S_IRWXO)) != 0 && chmod(folder.c_str(), S_IRWXU) != 0) {
    return fail("cannot make " + name + " private to its user: " + os_error(errno));
  }
  return {};
}

}  // namespace

Result<void> create_private_folder(const fs::path& folder) {
  // The missing folders, innermost first, found by walking up to the first one that exists.
  std::vector<fs::path> missing;
  struct stat found {};
  fs::path at = folder;
  while (lstat(at.c_str(), &found) != 0) {
    if (errno != ENOENT) return fail("cannot create the profile folder " + folder.string() + ": " + os_error(errno));
    missing.push_back(at);
    if (!at.has_relative_path() || at.parent_path() == at) break;
    at = at.parent_path();
  }
  if (missing.empty()) return check_existing(folder, found);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    // Owner-only from the start: no moment in which others could enter it.
    if (mkdir(it->c_str(), S_IRWXU) != 0 && errno != EEXIST) {
      return fail("cannot create the profile folder " + it->string() + ": " + os_error(errno));
    }
  }
  // Made just now, or meanwhile by someone else: judged like any existing folder.
  if (lstat(folder.c_str(), &found) != 0) return fail("cannot read the profile folder " + folder.string());
  return check_existing(folder, found);
}

}  // namespace lindra::paths
