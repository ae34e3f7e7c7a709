#include "browser/engine_restarts.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lindra::browser {
namespace {

using namespace std::chrono_literals;
using Decision = EngineRestarts::Decision;

// Each row: when the browser process ends (seconds from the first end), whether the person then
// asks for a start over, and what the rule says.
struct End {
  int at_seconds;
  bool restarted_on_request;
  Decision decision;
};

struct Case {
  const char* name;
  std::vector<End> ends;
};

class EngineRestartsTest : public ::testing::TestWithParam<Case> {};

TEST_P(EngineRestartsTest, StartsOverAtMostOncePerMinute) {
  std::chrono::steady_clock::time_point now{};
  EngineRestarts restarts([&] { return now; });
  const auto start = now;
  for (const End& end : GetParam().ends) {
    now = start + std::chrono::seconds(end.at_seconds);
    EXPECT_EQ(restarts.browser_process_ended(), end.decision) << "the end at " << end.at_seconds << " s";
    if (end.restarted_on_request) restarts.restarted_on_request();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, EngineRestartsTest,
    ::testing::Values(
        Case{"first", {{0, false, Decision::restart}}},
        Case{"again_at_once", {{0, false, Decision::restart}, {1, false, Decision::ask}}},
        Case{"again_just_inside", {{0, false, Decision::restart}, {59, false, Decision::ask}}},
        Case{"again_after_a_minute", {{0, false, Decision::restart}, {60, false, Decision::restart}}},
        // Being asked is no start over: the time still runs from the last one.
        Case{"asked_then_later",
             {{0, false, Decision::restart}, {30, false, Decision::ask}, {61, false, Decision::restart}}},
        // The person's start over counts: the engine that ends at once after it is asked about again.
        Case{"person_restarts",
             {{0, false, Decision::restart}, {30, true, Decision::ask}, {70, false, Decision::ask},
              {91, false, Decision::restart}}}),
    [](const ::testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lindra::browser
