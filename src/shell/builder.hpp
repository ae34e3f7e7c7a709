#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::shell {

// The shell's own modules, in the order they are registered when the application is built.
// The last one is the internal channel module through which pages fetch streamed data.
inline constexpr std::array<std::string_view, 9> kCoreModules = {
    "path", "event", "window", "webview", "app", "resources", "image", "menu", "__lindra-channel"};

// What the entry routine hands the shell besides the context. This program takes every default:
// no commands of its own, no menu, no hooks, and a fresh bridge key for this run.
struct Builder {
  std::vector<std::string> app_commands;  // application-defined native commands: none
  bool has_menu = false;
  std::string bridge_key;
};

// The builder with its defaults. Fails only when the random source does.
Result<Builder> make_default_builder();

}  // namespace lindra::shell
