#pragma once

#include <functional>
#include <string>

namespace lindra::shell::gtk {

struct DesktopNotification {
  std::string title;
  std::string body;       // plain text: it is escaped for servers that read markup
  std::string icon_name;  // a themed icon name, or empty
};

// Called when the person clicks the notification. `activation_token` is the token the server
// hands over for raising a window (a startup id on X11), or empty when it sends none.
using NotificationActivated = std::function<void(const std::string& activation_token)>;

// Shows `notification` through the desktop's notification server, over the session bus. The
// program is a plain GTK program, not a registered application, so it speaks the freedesktop
// notification interface itself. Asynchronous; without a bus or a server nothing is shown and
// nothing is reported, as a notification is never the only place the news is shown.
void show_desktop_notification(const DesktopNotification& notification, NotificationActivated on_activated = {});

}  // namespace lindra::shell::gtk
