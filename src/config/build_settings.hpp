#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/url.hpp"

namespace lindra::config {

// Where the front end lives: a URL, or a folder of files (not used by this program).
using FrontendLocation = std::variant<std::filesystem::path, url::Url>;

struct BuildSettings {
  FrontendLocation frontendDist;
  std::optional<url::Url> devUrl;
  std::optional<std::string> beforeDevCommand;
  std::optional<std::string> beforeBuildCommand;
  std::optional<std::string> beforeBundleCommand;
  std::optional<std::vector<std::string>> features;
  std::optional<std::vector<std::string>> runnerArgs;
  std::vector<std::filesystem::path> additionalWatchFolders;
  bool removeUnusedCommands = false;
};

}  // namespace lindra::config
