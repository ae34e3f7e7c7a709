#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "base/error.hpp"

namespace lindra::app {

// The context is built by one long straight-line routine; it gets a stack of its own, set
// explicitly so that no runtime default or environment setting decides its size.
inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
inline constexpr std::string_view kContextThreadName = "context-builder";

// Runs `body` on a new thread with the given stack size and name and waits for it to end.
// Fails, without running `body`, when the system refuses to create the thread.
Result<void> run_on_thread_and_join(std::size_t stack_bytes, std::string_view name, std::function<void()> body);

}  // namespace lindra::app
