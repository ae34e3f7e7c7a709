/*
 * Renders a WindowSettings as key and text pairs, and checks window labels. The text comes from a
 * set of print overloads, one per field type: describe_fields hands each field to print, and
 * overload resolution picks the renderer. Overloads for composite types call the simpler ones for
 * their parts, so an optional or a variant is unwrapped first and then printed as what it holds.
 * The label check stands apart and shares nothing with the printing.
 */
#include "config/window_settings.hpp"

#include <cstdio>

namespace lindra::config {
namespace {

std::string print(bool value) { return value ? "true" : "false"; }
// 17 significant digits are enough to tell any two different doubles apart, so unequal settings
// never print alike: 800 gives "800", 0.1 gives "0.10000000000000001". The longest result, with
// sign, point and a three-digit exponent, is 24 characters and fits the buffer with its
// terminator.
std::string print(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}
std::string print(std::uint32_t value) { return std::to_string(value); }
// The quotes keep an empty string visible and tell the text "absent" from a missing optional,
// which prints without quotes. Quotes inside the value are not escaped.
std::string print(const std::string& value) { return "\"" + value + "\""; }
std::string print(const url::Url& value) { return "<" + value.href() + ">"; }
std::string print(const std::filesystem::path& value) { return "path " + print(value.string()); }
std::string print(const Color& c) {
  return "rgba(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " +
         std::to_string(c.alpha) + ")";
}
std::string print(const LogicalPosition& p) { return "(" + print(p.x) + ", " + print(p.y) + ")"; }
std::string print(const OverflowMargin& m) { return "margin " + print(m.width) + "x" + print(m.height); }
std::string print(Theme t) { return t == Theme::light ? "light" : "dark"; }
std::string print(TitleBarStyle s) {
  switch (s) {
    case TitleBarStyle::visible: return "visible";
    case TitleBarStyle::transparent: return "transparent";
    case TitleBarStyle::overlay: return "overlay";
  }
  // Reached only by a value outside the enumerators. Leaving out a default case lets the compiler
  // warn when a new enumerator has no text here.
  return "?";
}
std::string print(BackgroundThrottling b) {
  switch (b) {
    case BackgroundThrottling::disabled: return "disabled";
    case BackgroundThrottling::suspend: return "suspend";
    case BackgroundThrottling::throttle: return "throttle";
  }
  return "?";
}
// The standard style prints as "default", not under its enumerator name.
std::string print(ScrollBarStyle s) { return s == ScrollBarStyle::standard ? "default" : "fluentOverlay"; }
std::string print(const std::array<std::uint8_t, 16>& bytes) {
  std::string text;
  static constexpr char kHex[] = "0123456789abcdef";
  for (auto b : bytes) {
    // High half first, so the byte 0x2f gives "2f" and the 16 bytes give 32 digits without
    // separators.
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}
std::string print(const WindowEffects& e) {
  std::string text = "effects[";
  // Each name is followed by a comma, the last one too: a single effect "blur" prints as
  // effects[blur,]. The optional parts below are left out entirely when unset, rather than printed
  // as absent.
  for (const auto& name : e.effects) text += name + ",";
  text += "]";
  if (e.state) text += " state " + *e.state;
  if (e.radius) text += " radius " + print(*e.radius);
  if (e.color) text += " color " + print(*e.color);
  return text;
}
// A flag prints as "true" or "false", a margin of 8 by 4 as "margin 8x4", so the two alternatives
// cannot be confused.
std::string print(const PreventOverflow& p) {
  return std::visit([](const auto& v) { return print(v); }, p);
}
std::string print(const WindowUrl& u) {
  // The leading words name the alternative, because an external URL and an application-scheme URL
  // with the same address would otherwise print the same. The default setting gives: app path
  // "index.html".
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, AppPath>) return "app path " + print(v.path);
        if constexpr (std::is_same_v<T, ExternalUrl>) return "external " + print(v.url);
        if constexpr (std::is_same_v<T, AppSchemeUrl>) return "app scheme " + print(v.url);
      },
      u);
}
// Stays below the other overloads: for built-in and standard library types, the call inside finds
// only functions declared before this template.
template <class T>
std::string print(const std::optional<T>& value) {
  return value ? print(*value) : "absent";
}

}  // namespace

// The list is kept by hand and the compiler does not check it: a field added to WindowSettings but
// not here would be missed by comparisons and diagnostics. The order of the calls is the order of
// the result.
std::vector<std::pair<std::string, std::string>> describe_fields(const WindowSettings& s) {
  std::vector<std::pair<std::string, std::string>> fields;
  const auto add = [&](const char* key, const auto& value) { fields.emplace_back(key, print(value)); };
  add("label", s.label);
  add("create", s.create);
  add("url", s.url);
  add("userAgent", s.userAgent);
  add("dragDropEnabled", s.dragDropEnabled);
  add("center", s.center);
  add("x", s.x);
  add("y", s.y);
  add("width", s.width);
  add("height", s.height);
  add("minWidth", s.minWidth);
  add("minHeight", s.minHeight);
  add("maxWidth", s.maxWidth);
  add("maxHeight", s.maxHeight);
  add("preventOverflow", s.preventOverflow);
  add("resizable", s.resizable);
  add("maximizable", s.maximizable);
  add("minimizable", s.minimizable);
  add("closable", s.closable);
  add("title", s.title);
  add("fullscreen", s.fullscreen);
  add("focus", s.focus);
  add("focusable", s.focusable);
  add("transparent", s.transparent);
  add("maximized", s.maximized);
  add("visible", s.visible);
  add("decorations", s.decorations);
  add("alwaysOnBottom", s.alwaysOnBottom);
  add("alwaysOnTop", s.alwaysOnTop);
  add("visibleOnAllWorkspaces", s.visibleOnAllWorkspaces);
  add("contentProtected", s.contentProtected);
  add("skipTaskbar", s.skipTaskbar);
  add("windowClassname", s.windowClassname);
  add("theme", s.theme);
  add("titleBarStyle", s.titleBarStyle);
  add("trafficLightPosition", s.trafficLightPosition);
  add("hiddenTitle", s.hiddenTitle);
  add("acceptFirstMouse", s.acceptFirstMouse);
  add("tabbingIdentifier", s.tabbingIdentifier);
  add("additionalBrowserArgs", s.additionalBrowserArgs);
  add("shadow", s.shadow);
  add("windowEffects", s.windowEffects);
  add("incognito", s.incognito);
  add("parent", s.parent);
  add("proxyUrl", s.proxyUrl);
  add("zoomHotkeysEnabled", s.zoomHotkeysEnabled);
  add("browserExtensionsEnabled", s.browserExtensionsEnabled);
  add("useHttpsScheme", s.useHttpsScheme);
  add("devtools", s.devtools);
  add("backgroundColor", s.backgroundColor);
  add("backgroundThrottling", s.backgroundThrottling);
  add("javascriptDisabled", s.javascriptDisabled);
  add("allowLinkPreview", s.allowLinkPreview);
  add("disableInputAccessoryView", s.disableInputAccessoryView);
  add("dataDirectory", s.dataDirectory);
  add("dataStoreIdentifier", s.dataStoreIdentifier);
  add("scrollBarStyle", s.scrollBarStyle);
  return fields;
}

// Rejects the empty label, then stops at the first character outside the set. The ranges are
// spelled out so that the locale has no say, and bytes of non-ASCII UTF-8 text fail. "main-2"
// passes, "my window" fails at the space.
bool is_valid_window_label(std::string_view label) {
  if (label.empty()) return false;
  for (const char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

}  // namespace lindra::config
