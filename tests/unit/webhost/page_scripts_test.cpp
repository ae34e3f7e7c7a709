#include <gtest/gtest.h>

#include "webhost/page_scripts.hpp"
#include "webhost/window_events.hpp"

#include <nlohmann/json.hpp>

namespace lindra::webhost {
namespace {

TEST(PageScripts, InTheirFixedOrderWithTheirValues) {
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
  EXPECT_EQ(scripts[0], "/*channel*/");
  EXPECT_NE(scripts[1].find("__LINDRA_APP__"), std::string::npos);
  EXPECT_EQ(scripts[2], "/*transport*/");
  EXPECT_NE(scripts[3].find("label: \"main\""), std::string::npos);
  // A hostile label cannot end the script it stands in.
  inputs.window_label = "x\"});alert(1);//\u2028";
  EXPECT_NE(build_page_scripts(inputs).value()[3].find("\"x\\\"});alert(1);//"), std::string::npos);
  inputs.window_label = "main";
  EXPECT_EQ(scripts[3].find("@@"), std::string::npos);
  // The core script: pattern, dispatch, call operation, events, in that order.
  const auto& core = scripts[4];
  const auto pattern = core.find("brownfield"), dispatch = core.find("\"ipc\""), call = core.find("/*call*/"),
             events = core.find("\"events\"");
  ASSERT_NE(pattern, std::string::npos);
  EXPECT_LT(pattern, dispatch);
  EXPECT_LT(dispatch, call);
  EXPECT_LT(call, events);
  EXPECT_EQ(core.find("Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_NE(scripts[5].find("sep: \"\\\\\", delimiter: \";\""), std::string::npos);
  EXPECT_NE(scripts[6].find("unregisterListener"), std::string::npos);
  EXPECT_NE(scripts[7].find("data-lindra-drag-region"), std::string::npos);

  inputs.freeze_prototype = true;
  EXPECT_EQ(build_page_scripts(inputs).value()[4].find("Object.freeze(Object.prototype)"), 0u);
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
