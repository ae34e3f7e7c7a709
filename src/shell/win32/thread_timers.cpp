/*
 * Runs callbacks once each on window-less timers. start() records a timer in a map shared by all
 * owners, where the system's callback finds it, and in its owner's set, used for cancelling. Both
 * records go together, so the map's owner pointer does not outlive the owner.
 */
#include "shell/win32/thread_timers.hpp"

#include <algorithm>
#include <map>
#include <utility>

#include "shell/ui_thread.hpp"

namespace lindra::shell::win32 {
namespace {

struct Waiting {
  std::set<browser::TimerId>* owner;
  std::function<void()> fire;
};

// The system names a window-less timer by the identifier it returns; its callback gets only that.
std::map<UINT_PTR, Waiting>& waiting_timers() {
  static std::map<UINT_PTR, Waiting> timers;  // UI thread only
  return timers;
}

void CALLBACK on_timer(HWND, UINT, UINT_PTR id, DWORD) {
  assert_ui_thread();
  // The system repeats a timer until it is killed.
  KillTimer(nullptr, id);
  auto& timers = waiting_timers();
  const auto found = timers.find(id);
  // KillTimer does not remove a WM_TIMER already queued, so a cancelled timer may still arrive
  // here.
  if (found == timers.end()) return;
  // Both records go before the call, so `fire` may start or cancel timers or destroy the owner.
  Waiting waiting = std::move(found->second);
  timers.erase(found);
  waiting.owner->erase(id);
  waiting.fire();
}

}  // namespace

void ThreadTimers::cancel_all() {
  for (const browser::TimerId id : std::exchange(m_waiting, {})) {
    KillTimer(nullptr, static_cast<UINT_PTR>(id));
    waiting_timers().erase(static_cast<UINT_PTR>(id));
  }
}

browser::TimerId ThreadTimers::start(std::chrono::milliseconds delay, std::function<void()> fire) {
  // Shorter delays, even negative ones, are raised to the system's minimum.
  const auto milliseconds = static_cast<UINT>(std::max<std::chrono::milliseconds::rep>(USER_TIMER_MINIMUM, delay.count()));
  const UINT_PTR id = SetTimer(nullptr, 0, milliseconds, on_timer);
  if (id == 0) return 0;
  waiting_timers()[id] = Waiting{&m_waiting, std::move(fire)};
  m_waiting.insert(id);
  return id;
}

void ThreadTimers::cancel(browser::TimerId id) {
  // An identifier this owner does not hold, such as one that has fired, is ignored.
  if (m_waiting.erase(id) == 0) return;
  KillTimer(nullptr, static_cast<UINT_PTR>(id));
  waiting_timers().erase(static_cast<UINT_PTR>(id));
}

}  // namespace lindra::shell::win32
