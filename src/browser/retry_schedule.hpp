#pragma once

#include <chrono>

namespace lindra::browser {

// When to try a page that could not be loaded once more: 2 s after the failure, then twice as
// long after each failure that follows (4 s, 8 s, ...), never more than a minute apart. A site
// that comes back without any network change (a server restarting) is found again soon after a
// short outage, and a long one costs a request a minute.
class RetrySchedule {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  // The wait before the next try, counting this call as one more failure.
  std::chrono::seconds next_delay();

  // After a page loaded: the next failure starts again from the first wait.
  void reset() { m_failures = 0; }

 private:
  int m_failures = 0;
};

}  // namespace lindra::browser
