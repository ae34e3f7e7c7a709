#include "browser/retry_schedule.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lindra::browser {
namespace {

std::vector<long> delays(RetrySchedule& schedule, int count) {
  std::vector<long> seen;
  for (int i = 0; i < count; ++i) seen.push_back(static_cast<long>(schedule.next_delay().count()));
  return seen;
}

TEST(RetrySchedule, DoublesFromTwoSecondsUpToAMinute) {
  RetrySchedule schedule;
  EXPECT_EQ(delays(schedule, 8), (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
}

TEST(RetrySchedule, StaysAtTheCapHoweverLongTheSiteIsAway) {
  RetrySchedule schedule;
  delays(schedule, 100000);
  EXPECT_EQ(schedule.next_delay().count(), 60);
}

TEST(RetrySchedule, StartsOverAfterALoad) {
  RetrySchedule schedule;
  delays(schedule, 4);
  schedule.reset();
  EXPECT_EQ(delays(schedule, 3), (std::vector<long>{2, 4, 8}));
}

}  // namespace
}  // namespace lindra::browser
