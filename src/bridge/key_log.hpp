#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/log_sink.hpp"

namespace lindra::bridge {

// The bridge logs through the program's one sink type; unset, it writes to standard error.
using lindra::LogSink;

// The line written to standard error when a request carries the wrong bridge key. The key is
// page-controlled text, so it is shown escaped (printable ASCII as is, `"` and `\` and every
// other byte as escapes) and cut after kMaxLoggedKeyBytes bytes, with the full length noted.
inline constexpr std::size_t kMaxLoggedKeyBytes = 64;
std::string wrong_key_log_line(std::string_view received_key);

// Writes the wrong-key lines, but no more than kBurst of them in any period of kPeriod: a page
// can send wrong keys as fast as it likes, and every line costs disk and drowns the others. The
// first line held back says so; the number held back is written once the period is over, with
// the next wrong key.
class WrongKeyLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::size_t kBurst = 20;
  static constexpr std::chrono::seconds kPeriod{60};

  explicit WrongKeyLog(LogSink sink, Clock clock = [] { return std::chrono::steady_clock::now(); });

  void wrong_key(std::string_view received_key);

 private:
  LogSink m_sink;
  Clock m_clock;
  std::chrono::steady_clock::time_point m_period_start{};
  bool m_started = false;
  std::size_t m_written = 0;
  std::size_t m_held_back = 0;
};

}  // namespace lindra::bridge
