/*
 * Creates and renames files on Windows without replacing an existing name. Each function makes one
 * system call that refuses a taken name, and turns that refusal into NewFile::exists; other
 * failures become errors with the numeric system code.
 */
#include "paths/new_files.hpp"

#include <windows.h>

#include <string>

namespace lindra::paths {

namespace {

std::string os_error(DWORD code) { return "os error " + std::to_string(code); }

}  // namespace

Result<NewFile> create_new_file(const std::filesystem::path& file) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    // Read at once, before another call can overwrite the thread's last error.
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::exists;
    return fail("cannot write in " + file.parent_path().string() + ": " + os_error(error));
  }
  CloseHandle(handle);
  return NewFile::created;
}

Result<NewFile> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  // Without MOVEFILE_REPLACE_EXISTING the move fails on a name that is taken.
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return NewFile::created;
  // Zero flags also rule out a copy, so moving a file to another volume ends here with an error.
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return NewFile::exists;
  return fail("cannot move it into place: " + os_error(error));
}

}  // namespace lindra::paths
