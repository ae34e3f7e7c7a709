#pragma once

#include <filesystem>

#include "base/error.hpp"

namespace lindra::paths {

// What became of a file operation that must not touch a file that is there already.
enum class NewFile { created, exists };

// Makes `file` as a new empty file that only the user may read and write; never opens one that
// exists (nor follows a link there). Defined once per platform.
Result<NewFile> create_new_file(const std::filesystem::path& file);

// Gives `from` the name `to` only while nothing has that name: a file that took it meanwhile is
// never replaced, and `from` keeps its name then. Defined once per platform.
Result<NewFile> rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace lindra::paths
