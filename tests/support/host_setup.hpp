#pragma once

// What the tests of the host, the shell and the Windows window side set up alike: the UI thread,
// the product's context for a made-up LMS address, and a bridge key in the key's own alphabet.
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/app_context.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::testing {

inline constexpr std::string_view kBridgeKey = "q7{Vx.Ra3]B!nK0z@Lm9";
inline constexpr std::string_view kLmsUrl = "https://lms.example/";

// Marks the calling thread as the UI thread (every engine callback checks it) and builds the
// product's context for kLmsUrl. Throws when the context cannot be built, which fails the test.
inline app::AppContext ui_thread_and_context() {
  shell::mark_ui_thread();
  auto context = app::build_app_context({}, kLmsUrl);
  if (!context) throw std::runtime_error("the app context: " + context.error().message);
  return std::move(*context);
}

}  // namespace lindra::testing
