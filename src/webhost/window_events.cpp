#include "webhost/window_events.hpp"

#include <cstdio>

#include "bridge/bridge_scripts.hpp"

namespace lindra::webhost {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

}  // namespace

std::string position_payload(DropPosition position) {
  return "{\"x\":" + number(position.x) + ",\"y\":" + number(position.y) + "}";
}

std::string drop_payload(const std::vector<std::string>& paths, DropPosition position) {
  std::string json = "{\"paths\":[";
  for (std::size_t i = 0; i < paths.size(); ++i) {
    if (i > 0) json += ',';
    json += bridge::js_string_literal(paths[i]);  // a valid JSON string as well
  }
  return json + "],\"position\":" + position_payload(position) + "}";
}

void EventListeners::listen(std::string_view event) {
  auto it = m_counts.find(event);
  if (it == m_counts.end()) it = m_counts.emplace(std::string(event), 0).first;
  ++it->second;
}

void EventListeners::unlisten(std::string_view event) {
  if (auto it = m_counts.find(event); it != m_counts.end() && --it->second <= 0) m_counts.erase(it);
}

std::optional<std::string> EventListeners::delivery_script(std::string_view event, std::string_view payload) const {
  if (!m_counts.contains(event)) return std::nullopt;
  return "window.__LINDRA_INTERNALS__.events.dispatch(" + bridge::js_string_literal(event) + "," + std::string(payload) + ")";
}

}  // namespace lindra::webhost
