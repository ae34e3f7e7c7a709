#include "browser/shown_notifications.hpp"

#include <utility>

namespace lindra::browser {

void ShownNotifications::shown(std::uint32_t id, Clicked clicked) {
  if (!clicked) return;  // nothing to do on a click: nothing to keep
  forget(id);  // a server that gives an id again has closed the one before
  while (m_shown.size() >= kMaxShown) forget(m_by_age.begin()->second);
  m_shown[id] = Shown{std::move(clicked), {}};
  m_age[id] = ++m_order;
  m_by_age[m_order] = id;
}

void ShownNotifications::activation_token(std::uint32_t id, std::string_view token) {
  if (auto found = m_shown.find(id); found != m_shown.end()) found->second.activation_token = token;
}

void ShownNotifications::action_invoked(std::uint32_t id, std::string_view action) {
  auto found = m_shown.find(id);
  if (found == m_shown.end() || action != kClickAction) return;
  Shown entry = std::move(found->second);
  forget(id);
  entry.clicked(entry.activation_token);
}

void ShownNotifications::closed(std::uint32_t id) { forget(id); }

void ShownNotifications::forget(std::uint32_t id) {
  m_shown.erase(id);
  if (auto age = m_age.find(id); age != m_age.end()) {
    m_by_age.erase(age->second);
    m_age.erase(age);
  }
}

}  // namespace lindra::browser
