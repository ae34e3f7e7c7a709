#include "bridge/channel_queue.hpp"

#include "bridge/bridge_names.hpp"
#include "bridge/header_value.hpp"
#include "bridge/http_message.hpp"

namespace lindra::bridge {

void ChannelQueue::push(std::uint32_t channel, AnswerValue data) {
  const std::lock_guard lock(m_mutex);
  m_entries[channel].push_back(std::move(data));
}

std::optional<AnswerValue> ChannelQueue::take(std::uint32_t channel) {
  const std::lock_guard lock(m_mutex);
  const auto found = m_entries.find(channel);
  if (found == m_entries.end()) return std::nullopt;
  AnswerValue data = std::move(found->second.front());
  found->second.pop_front();
  if (found->second.empty()) m_entries.erase(found);
  return data;
}

Answer fetch_channel_data(std::span<const std::pair<std::string, std::string>> headers,
                          ChannelQueue& queue) {
  const auto field = find_header(headers, kChannelIdHeader);
  const auto channel =
      field && is_visible_ascii(*field) ? parse_decimal_u32(*field) : std::nullopt;
  if (!channel) return Answer::failure(std::string("missing channel id header"));
  auto data = queue.take(*channel);
  if (!data) return Answer::failure(std::string("data not found"));
  return Answer::success(std::move(*data));
}

}  // namespace lindra::bridge
