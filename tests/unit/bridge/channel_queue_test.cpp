/*
 * Checks the queue that holds data for a page until it is fetched by channel id, and the fetch
 * step that reads that id from the header fields. Entries go in with push and come out once, in
 * order, either directly through take or as the answer of fetch_channel_data. The last test has
 * several threads empty one queue to show that no entry is lost or handed out twice.
 */
#include "bridge/channel_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "bridge/http_message.hpp"

namespace lindra::bridge {
namespace {

// std::get throws if the answer holds bytes, so this also requires the failure to be JSON text.
void expect_failure(const Answer& answer, std::string_view message) {
  EXPECT_FALSE(answer.is_success());
  EXPECT_EQ(std::get<nlohmann::json>(answer.value()), nlohmann::json(std::string(message)));
}

TEST(FetchChannelData, MissingOrMalformedChannelId) {
  ChannelQueue queue;
  // An entry waits under 7, so a lenient reading of an id below, such as 4294967303 wrapping round
  // to 7, would succeed and fail the test.
  queue.push(7, nlohmann::json("queued"));
  const HeaderList cases[] = {
      {},
      {{"Lindra-Channel-Idx", "7"}},
      {{"Lindra-Channel-Id", ""}},
      {{"Lindra-Channel-Id", "-7"}},
      {{"Lindra-Channel-Id", "7 "}},
      {{"Lindra-Channel-Id", "0x7"}},
      {{"Lindra-Channel-Id", "4294967303"}},  // 2^32 + 7
      {{"Lindra-Channel-Id", "\xd9\xa7"}},     // a non-ASCII digit seven
      {{"Lindra-Channel-Id", "7\x01"}},
  };
  for (const auto& headers : cases) {
    SCOPED_TRACE(headers.empty() ? "(no field)" : headers[0].first + ": " + headers[0].second);
    expect_failure(fetch_channel_data(headers, queue), "missing channel id header");
  }
  // Nothing was taken out by the failed fetches.
  EXPECT_TRUE(queue.take(7));
}

TEST(FetchChannelData, NothingQueuedIsDataNotFound) {
  ChannelQueue queue;
  // Data under channel 8 must not be handed to a fetch for channel 7.
  queue.push(8, nlohmann::json(1));
  const HeaderList headers = {{"Lindra-Channel-Id", "7"}};
  expect_failure(fetch_channel_data(headers, queue), "data not found");
}

TEST(FetchChannelData, QueuedDataIsReturnedOnceInOrder) {
  ChannelQueue queue;
  queue.push(7, nlohmann::json{{"first", true}});
  queue.push(7, std::vector<std::uint8_t>{1, 2, 3});
  // 4294967295 is the largest 32-bit id and must still be accepted.
  queue.push(4294967295u, nlohmann::json("max"));
  const HeaderList seven = {{"lindra-channel-id", "+7"}};

  const Answer first = fetch_channel_data(seven, queue);
  ASSERT_TRUE(first.is_success());
  EXPECT_EQ(std::get<nlohmann::json>(first.value()), (nlohmann::json{{"first", true}}));

  const Answer second = fetch_channel_data(seven, queue);
  ASSERT_TRUE(second.is_success());
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(second.value()), (std::vector<std::uint8_t>{1, 2, 3}));

  expect_failure(fetch_channel_data(seven, queue), "data not found");

  const HeaderList max = {{"Lindra-Channel-Id", "4294967295"}};
  EXPECT_TRUE(fetch_channel_data(max, queue).is_success());
}

TEST(ChannelQueue, EachEntryIsTakenExactlyOnceAcrossThreads) {
  ChannelQueue queue;
  constexpr int kEntries = 2000;
  // Everything is queued before the threads start, so an empty take means the work is done and a
  // thread may stop.
  for (int i = 0; i < kEntries; ++i) queue.push(1, nlohmann::json(i));
  // Sized up front, so the references held by the threads stay valid; each thread writes only to
  // its own vector and needs no lock.
  std::vector<std::vector<int>> taken(4);
  std::vector<std::thread> threads;
  for (auto& mine : taken) {
    threads.emplace_back([&queue, &mine] {
      while (auto entry = queue.take(1)) mine.push_back(std::get<nlohmann::json>(*entry).get<int>());
    });
  }
  for (auto& t : threads) t.join();
  std::vector<bool> seen(kEntries, false);
  int count = 0;
  for (const auto& mine : taken) {
    for (const int value : mine) {
      ASSERT_FALSE(seen[static_cast<std::size_t>(value)]) << value << " taken twice";
      seen[static_cast<std::size_t>(value)] = true;
      ++count;
    }
  }
  // With duplicates ruled out above, a count of 2000 means that no entry was lost.
  EXPECT_EQ(count, kEntries);
}

}  // namespace
}  // namespace lindra::bridge
