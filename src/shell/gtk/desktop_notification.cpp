#include "shell/gtk/desktop_notification.hpp"

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "browser/shown_notifications.hpp"
#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kName[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";

// The notifications of ours the server shows, and what clicking each does.
browser::ShownNotifications& shown() {
  static browser::ShownNotifications table;
  return table;
}

// What the server says, as it says it; the table decides what it means.
void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal, GVariant* parameters,
               gpointer) {
  assert_ui_thread();
  const std::string_view name = signal;
  std::uint32_t id = 0;
  if (name == "ActivationToken" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* token = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &token);
    shown().activation_token(id, token);
  } else if (name == "ActionInvoked" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &id, &action);
    shown().action_invoked(id, action);
  } else if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    std::uint32_t reason = 0;
    g_variant_get(parameters, "(uu)", &id, &reason);
    shown().closed(id);
  }
}

// The server's signals, listened to from the first notification on. Signals go to every
// listener on the bus, so each is matched to a notification of ours by its id.
// The connection is kept from then on: the shared bus connection closes with its last
// reference, and a click on a notification would then go unheard.
void listen_once(GDBusConnection* bus) {
  static g_object_ptr<GDBusConnection> listening_on;
  if (listening_on.get() == bus) return;
  listening_on = g_object_ptr<GDBusConnection>::ref(bus);
  g_dbus_connection_signal_subscribe(bus, kName, kInterface, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                     on_signal, nullptr, nullptr);
}

struct Pending {
  DesktopNotification notification;
  NotificationActivated on_activated;
};

void on_shown(GObject* source, GAsyncResult* result, gpointer data) {
  assert_ui_thread();
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
  const g_error_ptr error(raw);
  if (reply == nullptr) return;  // no server: the bar in the window shows the same news
  std::uint32_t id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  shown().shown(id, std::move(pending->on_activated));
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  assert_ui_thread();
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  GError* raw = nullptr;
  auto bus = g_object_ptr<GDBusConnection>::adopt(g_bus_get_finish(result, &raw));
  const g_error_ptr error(raw);
  if (!bus) return;  // no session bus: nowhere to show it
  listen_once(bus.get());

  const g_free_ptr body(g_markup_escape_text(pending->notification.body.c_str(), -1));
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  if (pending->on_activated) {
    g_variant_builder_add(&actions, "s", std::string(browser::ShownNotifications::kClickAction).c_str());
    g_variant_builder_add(&actions, "s", "Show");
  }
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const char* app_name = g_get_application_name();
  GVariant* parameters = g_variant_new("(susssasa{sv}i)", app_name != nullptr ? app_name : "", 0U,
                                       pending->notification.icon_name.c_str(), pending->notification.title.c_str(),
                                       body.get(), &actions, &hints, -1);
  g_dbus_connection_call(bus.get(), kName, kPath, kInterface, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_shown, pending.release());
}

}  // namespace

void show_desktop_notification(const DesktopNotification& notification, NotificationActivated on_activated) {
  auto pending = std::make_unique<Pending>(Pending{notification, std::move(on_activated)});
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, pending.release());
}

}  // namespace lindra::shell::gtk
