#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <set>

#include "browser/browser_view.hpp"

namespace lindra::shell::win32 {

// One-shot timers of the UI thread (SetTimer without a window: the thread's message loop runs
// them). Timers still waiting when their owner goes are cancelled with it.
class ThreadTimers {
 public:
  ThreadTimers() = default;
  ~ThreadTimers() { cancel_all(); }
  ThreadTimers(const ThreadTimers&) = delete;
  ThreadTimers& operator=(const ThreadTimers&) = delete;

  // 0 when the system has no timer left to give.
  browser::TimerId start(std::chrono::milliseconds delay, std::function<void()> fire);
  void cancel(browser::TimerId id);
  void cancel_all();

 private:
  std::set<browser::TimerId> m_waiting;
};

}  // namespace lindra::shell::win32
