#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "bridge/answer.hpp"

namespace lindra::bridge {

// Data the native side queued for the page's channels, waiting for the page to fetch it. Each
// channel keeps its data in arrival order and hands it out one entry a fetch. Safe to use from
// any thread: the lock is held only while one entry goes in or comes out.
class ChannelQueue {
 public:
  void push(std::uint32_t channel, AnswerValue data);
  // Takes out the oldest entry queued for `channel`, or gives none.
  std::optional<AnswerValue> take(std::uint32_t channel);

 private:
  std::mutex m_mutex;
  std::map<std::uint32_t, std::deque<AnswerValue>> m_entries;
};

// The channel module's "fetch" command: reads the channel-id header field (visible ASCII holding
// an unsigned 32-bit decimal number, "+" allowed) and answers with the data queued under it.
// Fails with "missing channel id header" when the field is absent or malformed and with
// "data not found" when nothing is queued.
Answer fetch_channel_data(std::span<const std::pair<std::string, std::string>> headers,
                          ChannelQueue& queue);

}  // namespace lindra::bridge
