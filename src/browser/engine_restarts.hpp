#pragma once

#include <chrono>
#include <functional>
#include <utility>
#include <optional>

namespace lindra::browser {

// The engine's browser process ended, and every view it drew went with it. The window starts the
// engine over and loads the site again by itself at most once in kQuietTime: an engine that ends
// again sooner would only be started over and over, so the person is asked instead (start it
// again, or close).
class EngineRestarts {
 public:
  static constexpr std::chrono::seconds kQuietTime{60};

  enum class Decision { restart, ask };
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  explicit EngineRestarts(Clock clock = &std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}

  // The browser process ended: restart (counted from now) or ask.
  Decision browser_process_ended();
  // The person asked for a start over: it counts as one, from now.
  void restarted_on_request();

 private:
  Clock m_clock;
  std::optional<std::chrono::steady_clock::time_point> m_last;
};

}  // namespace lindra::browser
