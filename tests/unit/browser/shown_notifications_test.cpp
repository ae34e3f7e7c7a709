#include "browser/shown_notifications.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lindra::browser {
namespace {

class ShownNotificationsTest : public testing::Test {
 protected:
  ShownNotifications::Clicked recording(std::string name) {
    return [this, name](const std::string& token) { m_clicks.push_back(name + " token '" + token + "'"); };
  }

  ShownNotifications m_shown;
  std::vector<std::string> m_clicks;
};

TEST_F(ShownNotificationsTest, AClickOnTheNotificationItselfRunsItsActionOnceWithTheServersToken) {
  m_shown.shown(7, recording("download"));
  m_shown.shown(8, recording("other"));
  m_shown.activation_token(7, "startup-id-42");
  m_shown.action_invoked(7, "show-folder");  // another action of the server's, not the click
  EXPECT_TRUE(m_clicks.empty());
  m_shown.action_invoked(7, "default");
  m_shown.action_invoked(7, "default");  // a second report of the same click
  m_shown.action_invoked(8, "default");
  EXPECT_EQ(m_clicks, (std::vector<std::string>{"download token 'startup-id-42'", "other token ''"}));
  EXPECT_EQ(m_shown.size(), 0u);
}

TEST_F(ShownNotificationsTest, IdsThatAreNotOursOrClosedChangeNothing) {
  m_shown.shown(3, recording("ours"));
  const struct {
    const char* what;
    void (*act)(ShownNotifications&);
  } others[] = {
      {"a click on another program's", [](ShownNotifications& s) { s.action_invoked(4, "default"); }},
      {"its token", [](ShownNotifications& s) { s.activation_token(4, "x"); }},
      {"its close", [](ShownNotifications& s) { s.closed(4); }},
  };
  for (const auto& other : others) {
    other.act(m_shown);
    EXPECT_EQ(m_shown.size(), 1u) << other.what;
  }
  m_shown.closed(3);
  m_shown.action_invoked(3, "default");  // a click that crossed the close
  EXPECT_TRUE(m_clicks.empty());
  // One with nothing to do on a click is not kept.
  m_shown.shown(5, {});
  EXPECT_EQ(m_shown.size(), 0u);
}

TEST_F(ShownNotificationsTest, AServerThatNeverClosesKeepsTheNewestThirtyTwo) {
  for (std::uint32_t id = 1; id <= 40; ++id) m_shown.shown(id, recording("n" + std::to_string(id)));
  EXPECT_EQ(m_shown.size(), 32u);
  m_shown.action_invoked(8, "default");  // among the oldest eight, forgotten
  m_shown.action_invoked(9, "default");
  m_shown.action_invoked(40, "default");
  EXPECT_EQ(m_clicks, (std::vector<std::string>{"n9 token ''", "n40 token ''"}));
  // By the order shown, not by id: a server whose ids start again keeps the newest.
  m_shown.shown(1, recording("again"));
  m_shown.shown(2, recording("again too"));
  m_shown.shown(41, recording("n41"));  // 33 shown: the oldest, id 10, goes
  EXPECT_EQ(m_shown.size(), 32u);
  m_shown.action_invoked(10, "default");
  m_shown.action_invoked(1, "default");
  m_shown.action_invoked(11, "default");
  EXPECT_EQ(m_clicks, (std::vector<std::string>{"n9 token ''", "n40 token ''", "again token ''", "n11 token ''"}));
}

}  // namespace
}  // namespace lindra::browser
