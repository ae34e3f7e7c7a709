#include "webhost/page_scripts.hpp"

#include <array>

#include "bridge/bridge_scripts.hpp"
#include "webhost_scripts.hpp"

namespace lindra::webhost {

Result<std::vector<std::string>> build_page_scripts(const PageScriptInputs& in) {
  using namespace scripts;
  // Values go in as script string literals, so no label can end the script it stands in.
  const std::array<bridge::Placeholder, 2> labels = {bridge::Placeholder{"WINDOW_LABEL", in.window_label},
                                                     bridge::Placeholder{"WEBVIEW_LABEL", in.webview_label}};
  const std::array<bridge::Placeholder, 2> separators = {bridge::Placeholder{"PATH_SEPARATOR", in.path_separator},
                                                         bridge::Placeholder{"PATH_DELIMITER", in.path_delimiter}};
  std::string identity = bridge::fill_placeholders(kIdentityJs, labels);
  std::string path_module = bridge::fill_placeholders(kModulePathJs, separators);
  if (identity.find("@@") != std::string::npos || path_module.find("@@") != std::string::npos) {
    return fail("a page script placeholder has no value");
  }

  // The core script is one script made of its pieces, so that they run as one unit.
  std::string core;
  if (in.freeze_prototype) core += kFreezePrototypeJs;
  core += kPatternJs;
  core += kDispatchJs;
  core += in.call_script;
  core += '\n';
  core += kEventsJs;

  return std::vector<std::string>{
      std::string(in.message_channel_script),
      std::string(kMarkerJs),
      std::string(in.transport_script),
      std::move(identity),
      std::move(core),
      std::move(path_module),
      std::string(kModuleEventJs),
      std::string(kModuleWindowJs),
  };
}

}  // namespace lindra::webhost
