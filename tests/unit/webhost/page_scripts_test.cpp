#include <gtest/gtest.h>

#include "webhost/page_scripts.hpp"
#include "webhost/script_text.hpp"
#include "webhost/window_events.hpp"

namespace lindra::webhost {
namespace {

TEST(ScriptText, StringsCannotEndTheScript) {
  EXPECT_EQ(script_string("main"), "\"main\"");
  EXPECT_EQ(script_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(script_string("</script><script>x()"), "\"\\u003c/script>\\u003cscript>x()\"");
  EXPECT_EQ(script_string("line\nnext\r\t\x01\x7f"), "\"line\\nnext\\r\\t\\u0001\\u007f\"");
  EXPECT_EQ(script_string("a\xE2\x80\xA8" "b\xE2\x80\xA9"), "\"a\\u2028b\\u2029\"");
  EXPECT_EQ(script_string("\xC3\xA4"), "\"\xC3\xA4\"");
}

TEST(ScriptText, FillsEveryPlaceholderOrFails) {
  EXPECT_EQ(fill_placeholders("a(@@X@@, @@Y@@, @@X@@)", {{"X", "1"}, {"Y", "\"y\""}}).value(), "a(1, \"y\", 1)");
  EXPECT_EQ(fill_placeholders("no placeholders @@", {}).value(), "no placeholders @@");
  auto missing = fill_placeholders("@@X@@ @@Z@@", {{"X", "1"}});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().message.find("@@Z@@"), std::string::npos);
}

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
