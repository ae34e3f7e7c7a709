#include "webhost/page_scripts.hpp"

#include "webhost/script_text.hpp"
#include "webhost_scripts.hpp"

namespace lindra::webhost {

Result<std::vector<std::string>> build_page_scripts(const PageScriptInputs& in) {
  using namespace scripts;
  const std::string window = script_string(in.window_label);
  const std::string webview = script_string(in.webview_label);
  auto identity = fill_placeholders(kIdentityJs, {{"WINDOW_LABEL", window}, {"WEBVIEW_LABEL", webview}});
  if (!identity) return std::unexpected(identity.error());
  auto path_module = fill_placeholders(kModulePathJs, {{"PATH_SEPARATOR", script_string(in.path_separator)},
                                                       {"PATH_DELIMITER", script_string(in.path_delimiter)}});
  if (!path_module) return std::unexpected(path_module.error());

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
      std::move(*identity),
      std::move(core),
      std::move(*path_module),
      std::string(kModuleEventJs),
      std::string(kModuleWindowJs),
  };
}

}  // namespace lindra::webhost
