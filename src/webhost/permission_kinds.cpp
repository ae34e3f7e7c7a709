#include "webhost/permission_kinds.hpp"

#include <array>
#include <utility>

namespace lindra::webhost {
namespace {

constexpr std::array<std::pair<PermissionKind, std::string_view>, 5> kRememberedNames{{
    {PermissionKind::camera, "camera"},
    {PermissionKind::microphone, "microphone"},
    {PermissionKind::notifications, "notifications"},
    {PermissionKind::geolocation, "geolocation"},
    {PermissionKind::media_key_system, "media-key-system"},
}};

}  // namespace

PermissionPolicy permission_policy(PermissionKind kind) {
  switch (kind) {
    case PermissionKind::camera:
    case PermissionKind::microphone:
    case PermissionKind::camera_and_microphone:
    case PermissionKind::notifications:
    case PermissionKind::geolocation:
    case PermissionKind::media_key_system:
      return PermissionPolicy::ask_and_remember;
    case PermissionKind::display_capture:
    case PermissionKind::clipboard_read:
    case PermissionKind::website_data_access:
      return PermissionPolicy::ask_each_time;
    case PermissionKind::device_info:
      return PermissionPolicy::follow_media;
    case PermissionKind::pointer_lock:
      return PermissionPolicy::allow;
    case PermissionKind::other:
      break;
  }
  return PermissionPolicy::deny;
}

std::optional<std::string_view> permission_name(PermissionKind kind) {
  for (const auto& [known, name] : kRememberedNames) {
    if (known == kind) return name;
  }
  return std::nullopt;
}

std::optional<PermissionKind> permission_kind_named(std::string_view name) {
  for (const auto& [kind, known] : kRememberedNames) {
    if (known == name) return kind;
  }
  return std::nullopt;
}

std::string permission_prompt_text(PermissionKind kind, std::string_view origin, std::string_view detail) {
  std::string text(origin);
  switch (kind) {
    case PermissionKind::camera:
      return text + " wants to use your camera";
    case PermissionKind::microphone:
      return text + " wants to use your microphone";
    case PermissionKind::camera_and_microphone:
      return text + " wants to use your camera and microphone";
    case PermissionKind::display_capture:
      return text + " wants to share your screen";
    case PermissionKind::notifications:
      return text + " wants to show notifications";
    case PermissionKind::geolocation:
      return text + " wants to know your location";
    case PermissionKind::clipboard_read:
      return text + " wants to see what you copied to the clipboard";
    case PermissionKind::media_key_system:
      text += " wants to play protected content";
      return detail.empty() ? text : text + " (" + std::string(detail) + ")";
    case PermissionKind::website_data_access:
      if (detail.empty()) return text + " wants to use cookies and website data of another site";
      return std::string(detail) + " wants to use its cookies and website data while you are on " + text;
    case PermissionKind::device_info:
      return text + " wants to know the names of your cameras and microphones";
    case PermissionKind::pointer_lock:
      return text + " wants to hide and take over your mouse pointer";
    case PermissionKind::other:
      break;
  }
  return text + " wants a permission this program does not know";
}

}  // namespace lindra::webhost
