/*
 * Checks how reports of wrong bridge keys are limited over time. The log gets a sink that collects
 * lines and a clock that returns a local variable, so the test moves time by changing that
 * variable and never sleeps. The steps build on each other: each one depends on the lines and the
 * period left by the one before.
 */
#include "bridge/key_log.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lindra::bridge {
namespace {

using namespace std::chrono_literals;

TEST(WrongKeyLog, WritesABurstThenCountsUntilThePeriodIsOver) {
  std::vector<std::string> lines;
  auto now = std::chrono::steady_clock::time_point{} + 1000s;
  WrongKeyLog log([&](std::string_view line) { lines.emplace_back(line); }, [&] { return now; });

  for (std::size_t i = 0; i < WrongKeyLog::kBurst + 5; ++i) log.wrong_key("key-" + std::to_string(i));
  // The burst itself plus one notice; the other four calls past the burst add no line.
  ASSERT_EQ(lines.size(), WrongKeyLog::kBurst + 1);
  EXPECT_EQ(lines.front(), "lindra bridge: a request carried a wrong bridge key: \"key-0\"");
  EXPECT_EQ(lines.back(),
            "lindra bridge: wrong bridge keys arrive too often; the next ones in this minute are only counted");

  now += 30s;  // still the same period: counted only
  for (int i = 0; i < 5; ++i) log.wrong_key("later");
  EXPECT_EQ(lines.size(), WrongKeyLog::kBurst + 1);

  now += 31s;  // a new period: the count, then the line itself
  log.wrong_key("next");
  ASSERT_EQ(lines.size(), WrongKeyLog::kBurst + 3);
  // Five keys past the burst and five "later" ones make the 10.
  EXPECT_EQ(lines[WrongKeyLog::kBurst + 1],
            "lindra bridge: 10 more requests carried a wrong bridge key and were not logged");
  EXPECT_EQ(lines.back(), "lindra bridge: a request carried a wrong bridge key: \"next\"");

  now += 61s;  // a period without a held-back key writes no count
  log.wrong_key("quiet");
  EXPECT_EQ(lines.back(), "lindra bridge: a request carried a wrong bridge key: \"quiet\"");
  // Burst, notice, count, "next" and "quiet": kBurst + 4 lines.
  EXPECT_EQ(lines.size(), WrongKeyLog::kBurst + 4);
}

}  // namespace
}  // namespace lindra::bridge
