#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace lindra::browser {

// The desktop notifications shown and not yet closed, by the server's id, with what a click on
// each does. The notification server reports by id, to every listener on the bus: an id that is
// not ours, an action other than the click itself and a close of one already gone change nothing.
class ShownNotifications {
 public:
  // `activation_token` is what the server handed over for raising a window, or empty.
  using Clicked = std::function<void(const std::string& activation_token)>;

  // A server that never says a notification closed must not make the table grow without end:
  // past this many the oldest is forgotten (its click then does nothing).
  static constexpr std::size_t kMaxShown = 32;

  // The server showed a notification of ours as `id`.
  void shown(std::uint32_t id, Clicked clicked);
  // The server's signals.
  void activation_token(std::uint32_t id, std::string_view token);
  void action_invoked(std::uint32_t id, std::string_view action);
  void closed(std::uint32_t id);

  std::size_t size() const { return m_shown.size(); }

  // The action the server sends for a click on the notification itself.
  static constexpr std::string_view kClickAction = "default";

 private:
  struct Shown {
    Clicked clicked;
    std::string activation_token;
    std::uint64_t order;  // when it was shown: ids may start again, so they say nothing of age
  };
  std::map<std::uint32_t, Shown> m_shown;
  std::uint64_t m_last_order = 0;
};

}  // namespace lindra::browser
