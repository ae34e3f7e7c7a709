#pragma once

#include <string>

#include "base/error.hpp"
#include "config/window_settings.hpp"

namespace lindra::webhost {

// The engine's command-line switches for a window's web view: the given text when the window
// names its own, otherwise the program's defaults, plus the proxy when one is configured.
// A proxy URL of any scheme but "http" or "socks5" fails with "Invalid proxy url".
Result<std::string> build_browser_arguments(const config::WindowSettings& window);

// The proxy server as the engine takes it: "<scheme>://<host>:<port>". The port is always
// written, the scheme's default when the URL names none, because "host:" with nothing after the
// colon is not a usable proxy address.
Result<std::string> proxy_server(const url::Url& proxy);

}  // namespace lindra::webhost
