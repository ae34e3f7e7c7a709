#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::shell {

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
