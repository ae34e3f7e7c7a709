/*
 * Checks that a holder of waiting requests stays within a count and a total of body bytes by
 * giving back the oldest. One test replays a table of hold calls and compares what each returns,
 * and the totals after it. The other counts shared_ptr references to show that no handle is lost
 * or duplicated.
 */
#include "bridge/unanswered_requests.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lindra::bridge {
namespace {

struct Step {
  int request;
  std::size_t body_bytes;
  std::vector<int> dropped;  // oldest first
  std::size_t count_after;
  std::size_t bytes_after;
};

struct Case {
  const char* name;
  std::size_t max_count;
  std::size_t max_body_bytes;
  std::vector<Step> steps;
};

// In the second case 90 bytes are held when 91 arrive, 181 against a budget of 100; dropping 40,
// 40 and 10 leaves 141, 101, then 91, so all three go. In the last case request 4 makes 71 against
// 50, and dropping 20 leaves 51, one too many, so request 3 goes as well.
const Case kCases[] = {
    {"the oldest goes once the count is reached",
     3, 1000,
     {{1, 0, {}, 1, 0}, {2, 0, {}, 2, 0}, {3, 0, {}, 3, 0}, {4, 0, {1}, 3, 0}, {5, 0, {2}, 3, 0}}},
    {"as many of the oldest go as the new body needs",
     10, 100,
     {{1, 40, {}, 1, 40}, {2, 40, {}, 2, 80}, {3, 10, {}, 3, 90}, {4, 91, {1, 2, 3}, 1, 91}}},
    {"a body exactly at the budget is held",
     10, 100,
     {{1, 1, {}, 1, 1}, {2, 100, {1}, 1, 100}, {3, 0, {}, 2, 100}}},
    {"a body over the budget comes straight back and changes nothing",
     10, 100,
     {{1, 30, {}, 1, 30}, {2, 101, {2}, 1, 30}, {3, 70, {}, 2, 100}}},
    {"a count of zero holds nothing",
     0, 100,
     {{1, 0, {1}, 0, 0}, {2, 5, {2}, 0, 0}}},
    {"both limits at once: the count first, then the bytes",
     2, 50,
     {{1, 20, {}, 1, 20}, {2, 20, {}, 2, 40}, {3, 5, {1}, 2, 25}, {4, 46, {2, 3}, 1, 46}}},
};

TEST(UnansweredRequests, StaysWithinTheCountAndTheBodyBudget) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    UnansweredRequests<int> held(c.max_count, c.max_body_bytes);
    for (const auto& step : c.steps) {
      SCOPED_TRACE("request " + std::to_string(step.request));
      EXPECT_EQ(held.hold(step.request, step.body_bytes), step.dropped);
      EXPECT_EQ(held.count(), step.count_after);
      EXPECT_EQ(held.body_bytes(), step.bytes_after);
      EXPECT_LE(held.count(), c.max_count);
      EXPECT_LE(held.body_bytes(), c.max_body_bytes);
    }
  }
}

// The engine's requests are reference-holding handles: each must come back exactly once, and
// the held ones are released with the holder.
TEST(UnansweredRequests, HandsBackOwnershipOfWhatItDrops) {
  auto counter = std::make_shared<int>(0);
  // Declared outside the block so the returned handles outlive the holder.
  std::vector<std::shared_ptr<int>> back;
  {
    UnansweredRequests<std::shared_ptr<int>> held(2, 1000);
    for (int i = 0; i < 5; ++i) {
      for (auto& dropped : held.hold(counter, 1)) back.push_back(std::move(dropped));
    }
    EXPECT_EQ(back.size(), 3u);
    // The counter itself, three returned and two still held make 6, which falls to 4 once the
    // holder is gone.
    EXPECT_EQ(counter.use_count(), 1 + 3 + 2);
  }
  EXPECT_EQ(counter.use_count(), 1 + 3);
}

}  // namespace
}  // namespace lindra::bridge
