#include "permissions/invoke_check.hpp"

#include <cstddef>
#include <utility>

#include "permissions/channel_command.hpp"

namespace lindra::permissions {
namespace {

constexpr std::string_view kModulePrefix = "plugin:";

// Built only when refusing: the common path allocates nothing else.
Refuse refuse(std::string_view command, std::string_view reason) {
  constexpr std::string_view kLead = "Command ";
  std::string message;
  message.reserve(kLead.size() + command.size() + reason.size());
  message.append(kLead).append(command).append(reason);
  return Refuse{std::move(message)};
}

}  // namespace

bool bridge_keys_equal(std::string_view received, std::string_view process_key) {
  // Every byte of the process key is visited and the differences are folded together, so the
  // loop neither stops early nor branches on key content. `volatile` keeps the compiler from
  // turning the fold back into an early exit. A wrong length is folded in the same way; the
  // received length itself is the sender's own knowledge.
  volatile unsigned char difference = received.size() == process_key.size() ? 0 : 1;
  for (std::size_t i = 0; i < process_key.size(); ++i) {
    const unsigned char theirs = i < received.size() ? static_cast<unsigned char>(received[i]) : 0;
    difference = static_cast<unsigned char>(difference |
                                            (theirs ^ static_cast<unsigned char>(process_key[i])));
  }
  return difference == 0;
}

InvokeOutcome check_invoke(const InvokeRequest& request, const PageOrigin& origin,
                           std::string_view process_key, const PermissionAuthority& authority) {
  if (!bridge_keys_equal(request.bridge_key, process_key)) {
    return Drop{request.bridge_key};
  }

  const auto lookup =
      authority.lookup(request.command, request.window_label, request.webview_label, origin);

  const std::string_view name = request.command;
  const bool is_module_command = name.starts_with(kModulePrefix);
  std::string_view module;
  std::string_view command;
  if (is_module_command) {
    const std::string_view rest = name.substr(kModulePrefix.size());
    const auto bar = rest.find('|');
    module = rest.substr(0, bar);
    if (bar != std::string_view::npos) {
      const std::string_view after = rest.substr(bar + 1);
      command = after.substr(0, after.find('|'));
    }
  }

  if ((is_module_command || lookup.app_defines_permissions) && name != kChannelFetchCommand &&
      !lookup.grants) {
    return refuse(name, " not allowed by ACL");
  }
  if (is_module_command) {
    return HandOn{module, command};
  }
  // Application commands go to the application's own handler. This program registers no
  // commands, so the handler declines every name.
  return refuse(name, " not found");
}

}  // namespace lindra::permissions
