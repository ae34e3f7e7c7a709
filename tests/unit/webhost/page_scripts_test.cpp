#include <gtest/gtest.h>

#include "webhost/page_scripts.hpp"
#include "webhost/window_events.hpp"

#include <nlohmann/json.hpp>

namespace lindra::webhost {
namespace {

// What the scripts do in a document is tested by running them (js/page_scripts.test.mjs); here,
// that the engine's and the bridge's scripts land where the order needs them.
TEST(PageScripts, TheEnginesAndTheBridgesScriptsInTheirPlaces) {
  PageScriptInputs inputs{
      .message_channel_script = "/*channel*/",
      .transport_script = "/*transport*/",
      .call_script = "/*call*/",
      .window_label = "main",
      .webview_label = "main",
      .freeze_prototype = false,
      .path_separator = "\\",
      .path_delimiter = ";",
  };
  auto scripts = build_page_scripts(inputs).value();
  ASSERT_EQ(scripts.size(), 8u);
  EXPECT_EQ(scripts[0], "/*channel*/");  // first: everything after it may post
  EXPECT_EQ(scripts[2], "/*transport*/");
  EXPECT_NE(scripts[4].find("/*call*/"), std::string::npos);
  for (const auto& script : scripts) EXPECT_EQ(script.find("@@"), std::string::npos) << script;
}

TEST(WindowEvents, DeliveredOnlyToListeners) {
  EventListeners listeners;
  const auto payload = drop_payload({"/home/u/a.txt", "/tmp/\"odd\""}, {12, 34.5});
  EXPECT_EQ(payload, "{\"paths\":[\"/home/u/a.txt\",\"/tmp/\\\"odd\\\"\"],\"position\":{\"x\":12,\"y\":34.5}}");
  EXPECT_TRUE(nlohmann::json::accept(payload));
  EXPECT_FALSE(listeners.delivery_script(kDragDropEvent, payload));
  listeners.listen(kDragDropEvent);
  listeners.listen(kDragDropEvent);
  EXPECT_EQ(listeners.delivery_script(kDragDropEvent, payload).value(),
            "window.__LINDRA_INTERNALS__.events.dispatch(\"lindra://drag-drop\"," + payload + ")");
  EXPECT_FALSE(listeners.delivery_script(kDragEnterEvent, payload));
  listeners.unlisten(kDragDropEvent);
  EXPECT_TRUE(listeners.delivery_script(kDragDropEvent, payload));
  listeners.unlisten(kDragDropEvent);
  EXPECT_FALSE(listeners.delivery_script(kDragDropEvent, payload));
}

}  // namespace
}  // namespace lindra::webhost
