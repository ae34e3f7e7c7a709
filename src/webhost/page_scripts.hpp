#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace lindra::webhost {

// What the page scripts need to know about the web view they are installed in.
struct PageScriptInputs {
  std::string_view message_channel_script;  // the engine layer's posting function
  std::string_view transport_script;        // the bridge's transport, its key filled in
  std::string_view call_script;             // the bridge's call operation
  std::string window_label;
  std::string webview_label;
  bool freeze_prototype = false;
  std::string_view path_separator;
  std::string_view path_delimiter;
};

// The scripts every document of the web view receives, in the order they must run: message
// channel, marker, transport, identity, core (prototype freezing, pattern, dispatch, call
// operation, events), then the modules' scripts in registration order.
Result<std::vector<std::string>> build_page_scripts(const PageScriptInputs& inputs);

}  // namespace lindra::webhost
