#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::webhost {

// Names of the window events the host raises for file drops.
inline constexpr std::string_view kDragEnterEvent = "lindra://drag-enter";
inline constexpr std::string_view kDragOverEvent = "lindra://drag-over";
inline constexpr std::string_view kDragDropEvent = "lindra://drag-drop";
inline constexpr std::string_view kDragLeaveEvent = "lindra://drag-leave";

struct DropPosition {
  double x = 0, y = 0;  // physical pixels in the web view's client area
};

// The payloads of the drop events, as JSON text: paths and position, or the position alone.
std::string drop_payload(const std::vector<std::string>& paths, DropPosition position);
std::string position_payload(DropPosition position);

// Which events a web view's pages listen to. Pages register listeners through the event module,
// so an event reaches a page only after the native side accepted its listener.
class EventListeners {
 public:
  void listen(std::string_view event);
  void unlisten(std::string_view event);

  // The script that delivers an event to the page's listeners, or none when nobody listens.
  std::optional<std::string> delivery_script(std::string_view event, std::string_view payload_json) const;

 private:
  std::map<std::string, int, std::less<>> m_counts;
};

}  // namespace lindra::webhost
