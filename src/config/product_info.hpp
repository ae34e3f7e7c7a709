#pragma once

#include <string>
#include <string_view>

#include "config/semver.hpp"

namespace lindra::config {

struct ProductInfo {
  std::string name;
  SemanticVersion version;
  // Constant texts with static storage: referenced, never copied.
  std::string_view authors;
  std::string_view description;
  std::string_view packageName;
};

}  // namespace lindra::config
