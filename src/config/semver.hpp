#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.hpp"

namespace lindra::config {

// A Semantic Versioning 2.0.0 version: MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD].
struct SemanticVersion {
  // A pre-release identifier is numeric (compared as a number) or alphanumeric (compared as text).
  using Identifier = std::variant<std::uint64_t, std::string>;

  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<Identifier> pre_release;
  std::vector<std::string> build_metadata;

  static Result<SemanticVersion> parse(std::string_view text);

  std::string to_string() const;

  // Precedence as the versioning rules define it: build metadata takes no part, so two versions
  // that differ only in it compare equivalent (but not equal).
  std::strong_ordering precedence(const SemanticVersion& other) const;

  friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

}  // namespace lindra::config
