#pragma once

#include <string_view>

namespace lindra::config {

// Where the missing-runtime dialog sends the user: the download page of the WebView2 runtime.
// Shown as the link's text too, so keep it a plain address.
inline constexpr std::string_view kWebViewRuntimeDownloadUrl =
    "https://developer.microsoft.com/en-us/microsoft-edge/webview2/#download-section";

}  // namespace lindra::config
