#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace lindra::bridge {

// Request-channel requests that the bridge leaves unanswered (they carry the wrong bridge key).
// The engine keeps a request it was not given an answer for, body included, until its page goes
// away, so a page that sends them over and over would make the process hold ever more memory. The
// host keeps them here instead, oldest first, within a count and a body-size budget; the requests
// pushed out are handed back, to be ended without an answer (a failed load).
template <class Request>
class UnansweredRequests {
 public:
  UnansweredRequests(std::size_t max_count, std::size_t max_body_bytes)
      : m_max_count(max_count), m_max_body_bytes(max_body_bytes) {}

  // Holds `request`, whose body has `body_bytes` bytes, and gives back the requests that no
  // longer fit, oldest first. A request whose body alone is over the budget comes straight back.
  std::vector<Request> hold(Request request, std::size_t body_bytes) {
    std::vector<Request> dropped;
    if (body_bytes > m_max_body_bytes || m_max_count == 0) {
      dropped.push_back(std::move(request));
      return dropped;
    }
    while (!m_held.empty() && (m_held.size() >= m_max_count ||
                               m_body_bytes + body_bytes > m_max_body_bytes)) {
      m_body_bytes -= m_held.front().second;
      dropped.push_back(std::move(m_held.front().first));
      m_held.pop_front();
    }
    m_held.emplace_back(std::move(request), body_bytes);
    m_body_bytes += body_bytes;
    return dropped;
  }

  std::size_t count() const { return m_held.size(); }
  std::size_t body_bytes() const { return m_body_bytes; }

 private:
  std::size_t m_max_count;
  std::size_t m_max_body_bytes;
  std::size_t m_body_bytes = 0;
  std::deque<std::pair<Request, std::size_t>> m_held;
};

}  // namespace lindra::bridge
