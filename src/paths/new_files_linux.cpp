/*
 * Creates and renames files on Linux without replacing an existing name. The kernel does the check
 * and the change in one step, so no other process can take the name in between, and EEXIST becomes
 * a normal result, not an error.
 */
#include "paths/new_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace lindra::paths {

Result<NewFile> create_new_file(const std::filesystem::path& file) {
  // O_EXCL makes an existing name fail, even a dangling link.
  const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::exists;
    return fail("cannot write in " + file.parent_path().string() + ": " + std::strerror(errno));
  }
  close(fd);
  return NewFile::created;
}

Result<NewFile> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return NewFile::created;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file system without no-replace renames: a hard link fails on an existing name too.
    if (link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return NewFile::created;
    }
  }
  // After a failed fallback, errno is the one set by link, so a taken name is reported alike on
  // both routes.
  if (errno == EEXIST) return NewFile::exists;
  return fail("cannot move it into place: " + std::string(std::strerror(errno)));
}

}  // namespace lindra::paths
