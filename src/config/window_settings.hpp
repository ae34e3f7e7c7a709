#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "url/url.hpp"

namespace lindra::config {

// What a window's web view loads first.
struct AppPath {  // a path inside the application, resolved against the front-end location
  std::string path;
};
struct ExternalUrl {  // used unchanged
  url::Url url;
};
struct AppSchemeUrl {  // a URL of a scheme the application serves itself, used unchanged
  url::Url url;
};
using WindowUrl = std::variant<AppPath, ExternalUrl, AppSchemeUrl>;

struct Color {
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct LogicalPosition {
  double x = 0, y = 0;
  friend bool operator==(const LogicalPosition&, const LogicalPosition&) = default;
};

struct OverflowMargin {
  std::uint32_t width = 0, height = 0;
  friend bool operator==(const OverflowMargin&, const OverflowMargin&) = default;
};
// A flag, or a margin to keep free around the window.
using PreventOverflow = std::variant<bool, OverflowMargin>;

enum class Theme { light, dark };
// Title bar styles only change anything on macOS; they are carried as data.
enum class TitleBarStyle { visible, transparent, overlay };
enum class BackgroundThrottling { disabled, suspend, throttle };
enum class ScrollBarStyle { standard, fluentOverlay };

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
  friend bool operator==(const WindowEffects&, const WindowEffects&) = default;
};

// One window of the configuration with its window and web view settings. The defaults here are
// the values a window gets when the configuration does not name the field.
struct WindowSettings {
  std::string label = "main";
  bool create = true;
  WindowUrl url = AppPath{"index.html"};
  std::optional<std::string> userAgent;
  bool dragDropEnabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800, height = 600;
  std::optional<double> minWidth, minHeight;
  std::optional<double> maxWidth, maxHeight;
  std::optional<PreventOverflow> preventOverflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Lindra window";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool alwaysOnBottom = false;
  bool alwaysOnTop = false;
  bool visibleOnAllWorkspaces = false;
  bool contentProtected = false;
  bool skipTaskbar = false;
  std::optional<std::string> windowClassname;
  std::optional<Theme> theme;
  TitleBarStyle titleBarStyle = TitleBarStyle::visible;
  std::optional<LogicalPosition> trafficLightPosition;
  bool hiddenTitle = false;
  bool acceptFirstMouse = false;
  std::optional<std::string> tabbingIdentifier;
  std::optional<std::string> additionalBrowserArgs;
  bool shadow = true;
  std::optional<WindowEffects> windowEffects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<url::Url> proxyUrl;
  bool zoomHotkeysEnabled = false;
  bool browserExtensionsEnabled = false;
  bool useHttpsScheme = false;
  std::optional<bool> devtools;
  std::optional<Color> backgroundColor;
  std::optional<BackgroundThrottling> backgroundThrottling;
  bool javascriptDisabled = false;
  bool allowLinkPreview = true;
  bool disableInputAccessoryView = false;
  std::optional<std::filesystem::path> dataDirectory;
  std::optional<std::array<std::uint8_t, 16>> dataStoreIdentifier;
  ScrollBarStyle scrollBarStyle = ScrollBarStyle::standard;
};

// Every field of a window entry as (key, printed value), in declaration order. Used to compare
// entries field by field and to print them in diagnostics.
std::vector<std::pair<std::string, std::string>> describe_fields(const WindowSettings& settings);

// Window labels are made only of letters, digits, '-', '/', ':' and '_'.
bool is_valid_window_label(std::string_view label);

}  // namespace lindra::config
