/*
 * Records one thread's id and aborts the process when a check runs on another.
 */
#include "shell/ui_thread.hpp"

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace lindra::shell {
namespace {

// Default-constructed, it equals no running thread's id, so checks before marking fail.
std::thread::id g_ui_thread;

}  // namespace

void mark_ui_thread() { g_ui_thread = std::this_thread::get_id(); }

void assert_ui_thread() {
  if (std::this_thread::get_id() == g_ui_thread) return;
  std::fputs("fatal: an engine callback ran off the UI thread\n", stderr);
  std::abort();
}

}  // namespace lindra::shell
