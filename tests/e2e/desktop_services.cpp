// Stand-ins for the desktop's services on a test's private session bus, recording what the
// program asks of them:
//   --file-manager     owns org.freedesktop.FileManager1 and records ShowItems, ShowFolders and
//                      ShowItemProperties;
//   --notifications    owns org.freedesktop.Notifications, records Notify and, told so on stdin,
//                      clicks a notification as a notification server does;
//   --window TITLE     shows a plain window, the one the test activates to put the program in
//                      the background.
// Each record is one JSON object on a line of stdout; the first line, {"ready": ..., "window": id},
// comes once every name is owned and the window (if any) is on the screen.
// Commands on stdin, a line each: "click <id>" sends ActivationToken (an X11 startup id that
// carries the X server's current time, as a click's time), ActionInvoked with the "default"
// action, then NotificationClosed, all for notification <id>. The program ends when stdin closes.
#include <gdk/gdkx.h>
#include <gio/gio.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using nlohmann::json;

constexpr char kFileManagerXml[] = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

constexpr char kNotificationsXml[] = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="ActivationToken"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

constexpr char kNotificationsPath[] = "/org/freedesktop/Notifications";
constexpr char kNotificationsInterface[] = "org.freedesktop.Notifications";

struct Services {
  GDBusConnection* bus = nullptr;
  GtkWidget* window = nullptr;  // realized always: its X connection gives the server's time
  bool window_shown = false;
  int names_waiting = 0;
  bool mapped = false;
  bool ready_said = false;
  std::uint32_t last_id = 0;
};

Services services;

void record(const json& value) {
  std::printf("%s\n", value.dump().c_str());
  std::fflush(stdout);
}

void say_ready_when_done() {
  if (services.ready_said || services.names_waiting > 0 || (services.window_shown && !services.mapped)) return;
  services.ready_said = true;
  const unsigned long window =
      services.window_shown ? static_cast<unsigned long>(GDK_WINDOW_XID(gtk_widget_get_window(services.window))) : 0;
  record({{"ready", true}, {"window", window}});
}

std::vector<std::string> strings_of(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  g_variant_iter_init(&iter, array);
  const gchar* item = nullptr;
  while (g_variant_iter_next(&iter, "&s", &item)) out.emplace_back(item);
  return out;
}

void on_file_manager_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                          GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  g_autoptr(GVariant) uris = g_variant_get_child_value(parameters, 0);
  const gchar* startup_id = nullptr;
  g_variant_get_child(parameters, 1, "&s", &startup_id);
  record({{"call", method}, {"uris", strings_of(uris)}, {"startup_id", startup_id}});
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

void emit(const char* signal, GVariant* parameters) {
  g_dbus_connection_emit_signal(services.bus, nullptr, kNotificationsPath, kNotificationsInterface, signal, parameters,
                                nullptr);
}

void on_notifications_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string_view name = method;
  if (name == "GetCapabilities") {
    // As the common desktops' servers do: bodies are read as markup.
    const gchar* capabilities[] = {"actions", "body", "body-markup", "body-hyperlinks", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else if (name == "GetServerInformation") {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "test", "1", "1.2"));
  } else if (name == "CloseNotification") {
    std::uint32_t id = 0;
    g_variant_get(parameters, "(u)", &id);
    record({{"call", "CloseNotification"}, {"id", id}});
    g_dbus_method_invocation_return_value(invocation, nullptr);
    emit("NotificationClosed", g_variant_new("(uu)", id, 3U));
  } else if (name == "Notify") {
    const gchar *app_name = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
    std::uint32_t replaces = 0;
    g_autoptr(GVariant) actions = nullptr;
    g_autoptr(GVariant) hints = nullptr;
    gint32 timeout = 0;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app_name, &replaces, &icon, &summary, &body, &actions, &hints,
                  &timeout);
    const std::uint32_t id = replaces != 0 ? replaces : ++services.last_id;
    json hint_values = json::object();
    GVariantIter iter;
    g_variant_iter_init(&iter, hints);
    const gchar* key = nullptr;
    GVariant* value = nullptr;
    while (g_variant_iter_loop(&iter, "{&sv}", &key, &value)) {
      g_autofree gchar* text = g_variant_print(value, FALSE);
      hint_values[key] = text;
    }
    record({{"call", "Notify"},
            {"id", id},
            {"app_name", app_name},
            {"replaces_id", replaces},
            {"icon", icon},
            {"summary", summary},
            {"body", body},
            {"actions", strings_of(actions)},
            {"hints", hint_values},
            {"timeout", timeout}});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
  }
}

// A click on notification `id`: the server hands over the click's time as an X11 startup id
// (ActivationToken), says which action was taken, and closes the notification (reason 2: dismissed
// by the user).
void click(std::uint32_t id) {
  const guint32 now = gdk_x11_get_server_time(gtk_widget_get_window(services.window));
  const std::string token = "lindra-e2e-notification_TIME" + std::to_string(now);
  emit("ActivationToken", g_variant_new("(us)", id, token.c_str()));
  emit("ActionInvoked", g_variant_new("(us)", id, "default"));
  emit("NotificationClosed", g_variant_new("(uu)", id, 2U));
  g_dbus_connection_flush_sync(services.bus, nullptr, nullptr);
  record({{"clicked", id}, {"token", token}});
}

gboolean on_command(GIOChannel* channel, GIOCondition, gpointer) {
  g_autofree gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_EOF || status == G_IO_STATUS_ERROR) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  if (line != nullptr) {
    unsigned id = 0;
    if (std::sscanf(line, "click %u", &id) == 1) {
      click(id);
    } else {
      std::fprintf(stderr, "unknown command: %s", line);
    }
  }
  return G_SOURCE_CONTINUE;
}

constexpr GDBusInterfaceVTable kFileManagerCalls{on_file_manager_call, nullptr, nullptr, {}};
constexpr GDBusInterfaceVTable kNotificationsCalls{on_notifications_call, nullptr, nullptr, {}};

// Serves the one interface of `xml` at `path` and owns `name` for it.
void own(const char* name, const char* xml, const char* path, const GDBusInterfaceVTable& calls) {
  g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(xml, nullptr);
  g_autoptr(GError) error = nullptr;
  if (g_dbus_connection_register_object(services.bus, path, node->interfaces[0], &calls, nullptr, nullptr, &error) ==
      0) {
    std::fprintf(stderr, "cannot register %s: %s\n", path, error->message);
    std::exit(1);
  }
  ++services.names_waiting;
  g_bus_own_name_on_connection(
      services.bus, name, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      [](GDBusConnection*, const gchar*, gpointer) {
        --services.names_waiting;
        say_ready_when_done();
      },
      [](GDBusConnection*, const gchar* lost, gpointer) {
        std::fprintf(stderr, "lost or could not own %s\n", lost);
        std::exit(1);
      },
      nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  bool file_manager = false;
  bool notifications = false;
  const char* title = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--file-manager") == 0) {
      file_manager = true;
    } else if (std::strcmp(argv[i], "--notifications") == 0) {
      notifications = true;
    } else if (std::strcmp(argv[i], "--window") == 0 && i + 1 < argc) {
      title = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--file-manager] [--notifications] [--window TITLE]\n", argv[0]);
      return 2;
    }
  }

  g_autoptr(GError) error = nullptr;
  services.bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (services.bus == nullptr) {
    std::fprintf(stderr, "no session bus: %s\n", error->message);
    return 1;
  }

  services.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(services.window), title != nullptr ? title : "Desktop services");
  gtk_window_set_default_size(GTK_WINDOW(services.window), 320, 200);
  // gdk_x11_get_server_time waits for a property change on the window.
  gtk_widget_add_events(services.window, GDK_PROPERTY_CHANGE_MASK);
  gtk_widget_realize(services.window);
  g_signal_connect(services.window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) {
                     services.mapped = true;
                     say_ready_when_done();
                     return FALSE;
                   }),
                   nullptr);

  if (file_manager) own("org.freedesktop.FileManager1", kFileManagerXml, "/org/freedesktop/FileManager1",
                        kFileManagerCalls);
  if (notifications) own("org.freedesktop.Notifications", kNotificationsXml, kNotificationsPath, kNotificationsCalls);
  if (title != nullptr) {
    services.window_shown = true;
    gtk_widget_show_all(services.window);
  }
  say_ready_when_done();

  GIOChannel* commands = g_io_channel_unix_new(0);
  g_io_add_watch(commands, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_command, nullptr);
  gtk_main();
  return 0;
}
