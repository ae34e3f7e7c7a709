// WebView2EnvironmentOptions.h builds its COM classes on WRL's RuntimeClass and Implements, which
// MinGW-w64 does not have. base/win32/webview2_sdk.hpp defines the part of them that the SDK's
// header uses, before it includes that header; this file only stands in for the Windows SDK's.
#ifndef LINDRA_WEBVIEW2_WRL_SUBSET
#error "include base/win32/webview2_sdk.hpp instead of the WebView2 SDK's headers"
#endif
