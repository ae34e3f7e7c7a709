#include "browser/shown_notifications.hpp"

#include <algorithm>
#include <utility>

namespace lindra::browser {

void ShownNotifications::shown(std::uint32_t id, Clicked clicked) {
  if (!clicked) return;  // nothing to do on a click: nothing to keep
  m_shown.erase(id);     // a server that gives an id again has closed the one before
  while (m_shown.size() >= kMaxShown) {
    m_shown.erase(std::ranges::min_element(m_shown, {}, [](const auto& entry) { return entry.second.order; }));
  }
  m_shown[id] = Shown{std::move(clicked), {}, ++m_last_order};
}

void ShownNotifications::activation_token(std::uint32_t id, std::string_view token) {
  if (auto found = m_shown.find(id); found != m_shown.end()) found->second.activation_token = token;
}

void ShownNotifications::action_invoked(std::uint32_t id, std::string_view action) {
  auto found = m_shown.find(id);
  if (found == m_shown.end() || action != kClickAction) return;
  Shown entry = std::move(found->second);
  m_shown.erase(found);
  entry.clicked(entry.activation_token);
}

void ShownNotifications::closed(std::uint32_t id) { m_shown.erase(id); }

}  // namespace lindra::browser
