#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lindra::bridge {

// `value` as a JavaScript string literal: double-quoted JSON string, with U+2028 and U+2029 as
// \u escapes and bytes that are not UTF-8 replaced by U+FFFD, so no value can end the literal or
// the line it stands in.
std::string js_string_literal(std::string_view value);

// One runtime value for a page script: the placeholder's NAME (without the "@@") and its value.
using Placeholder = std::pair<std::string_view, std::string_view>;

// Replaces each "@@NAME@@" in `script` whose NAME is listed in `values` by that value written as
// a string literal (js_string_literal), so the script reads `const key = @@BRIDGE_KEY@@;`.
// Runs once over the script: text that a value brings in is never replaced again. Placeholders
// that are not listed stay as they are.
std::string fill_placeholders(std::string_view script, std::span<const Placeholder> values);

// The bridge's two page scripts, ready to install in every document of a web view: the transport
// (carrying the bridge key and the request-channel base address) and the call script (callback
// registry, call operation, run-callback operation and file-address converter). The web host
// installs the transport after its marker script and the call script inside its core script,
// after the dispatch step.
struct PageScripts {
  std::string transport;
  std::string call;
};

// `ipc_base` is the request channel's address up to and including the "/" before the command,
// e.g. "lindra-ipc://localhost/" or "http://lindra-ipc.localhost/".
PageScripts make_page_scripts(std::string_view bridge_key, std::string_view ipc_base);

}  // namespace lindra::bridge
