#include "bridge/bridge_scripts.hpp"

#include <algorithm>
#include <array>

#include "bridge/answer_writer.hpp"
#include "bridge_js.hpp"

namespace lindra::bridge {

std::string js_string_literal(std::string_view value) {
  return script_json_text(nlohmann::json(std::string(value)));
}

std::string fill_placeholders(std::string_view script, std::span<const Placeholder> values) {
  constexpr std::string_view kMark = "@@";
  std::string out;
  out.reserve(script.size());
  std::size_t pos = 0;
  while (pos < script.size()) {
    const auto open = script.find(kMark, pos);
    if (open == std::string_view::npos) break;
    const auto close = script.find(kMark, open + kMark.size());
    if (close == std::string_view::npos) break;
    const auto name = script.substr(open + kMark.size(), close - open - kMark.size());
    const auto found = std::find_if(values.begin(), values.end(),
                                    [&](const Placeholder& p) { return p.first == name; });
    if (found == values.end()) {
      // Not ours: keep the first "@@" and look again from the second, which may open one.
      out.append(script.substr(pos, close - pos));
      pos = close;
      continue;
    }
    out.append(script.substr(pos, open - pos));
    out.append(js_string_literal(found->second));
    pos = close + kMark.size();
  }
  out.append(script.substr(std::min(pos, script.size())));
  return out;
}

PageScripts make_page_scripts(std::string_view bridge_key, std::string_view ipc_base) {
  const std::array<Placeholder, 2> values = {
      Placeholder{"BRIDGE_KEY", bridge_key},
      Placeholder{"IPC_BASE", ipc_base},
  };
  return PageScripts{fill_placeholders(js::kTransportJs, values), std::string(js::kCallJs)};
}

}  // namespace lindra::bridge
