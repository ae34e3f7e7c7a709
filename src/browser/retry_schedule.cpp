#include "browser/retry_schedule.hpp"

#include <algorithm>

namespace lindra::browser {

std::chrono::seconds RetrySchedule::next_delay() {
  // Doubling stops once the cap is reached, so the count never grows far enough to overflow.
  std::chrono::seconds delay = kFirst;
  for (int i = 0; i < m_failures && delay < kLongest; ++i) delay *= 2;
  if (delay < kLongest) ++m_failures;
  return std::min(delay, kLongest);
}

}  // namespace lindra::browser
