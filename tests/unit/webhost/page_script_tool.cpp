// Test helper for the page-side test of the host's scripts: prints, as a JSON array, every script
// a document of the web view receives, in order, as the host builds them for WebKitGTK.
//
//   page_script_tool LABEL FREEZE SEPARATOR DELIMITER
//
// FREEZE is 1 to freeze Object.prototype; the bridge key is a fixed test key.
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/bridge_scripts.hpp"
#include "webhost/page_scripts.hpp"
#include "webhost_scripts.hpp"

int main(int argc, char** argv) {
  using namespace lindra;
  if (argc != 5) {
    std::fputs("usage: page_script_tool LABEL FREEZE SEPARATOR DELIMITER\n", stderr);
    return 2;
  }
  const auto bridge = bridge::make_page_scripts("q7{Vx.Ra3]B!nK0<z@&>", "lindra-ipc://localhost/");
  auto scripts = webhost::build_page_scripts({
      .message_channel_script = webhost::scripts::kMessageChannelWebkitJs,
      .transport_script = bridge.transport,
      .call_script = bridge.call,
      .window_label = argv[1],
      .webview_label = argv[1],
      .freeze_prototype = std::string(argv[2]) == "1",
      .path_separator = argv[3],
      .path_delimiter = argv[4],
  });
  if (!scripts) {
    std::fprintf(stderr, "%s\n", scripts.error().message.c_str());
    return 1;
  }
  std::cout << nlohmann::json(*scripts).dump() << '\n';
  return 0;
}
