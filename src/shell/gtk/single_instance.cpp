#include "shell/gtk/single_instance.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>

#include "shell/gtk/glib_ptr.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell::gtk {
namespace {

constexpr char kApplicationInterface[] = "org.freedesktop.Application";
constexpr char kIntrospection[] =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";
// How long a second start waits for the running program to answer.
constexpr int kActivateTimeoutMs = 10'000;

// FNV-1a: a short, stable name for the folder (not a secret, only a key).
std::uint64_t folder_hash(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

// "<identifier>.p<hash>": the identifier's elements are valid bus name elements already, and the
// last one starts with a letter.
std::string bus_name(const std::string& identifier, const std::filesystem::path& folder) {
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(folder_hash(folder.string())));
  return identifier + ".p" + hash;
}

// "/com/tarvolearn/lindradesktop" for "com.tarvolearn.lindradesktop".
std::string object_path(const std::string& identifier) {
  std::string path = "/" + identifier;
  for (char& c : path) {
    if (c == '.') c = '/';
    if (c == '-') c = '_';
  }
  return path;
}

// A session bus only where the session has one: a start without it does not launch a bus of its
// own (an X11 autolaunch would leave a daemon behind that nothing else uses).
bool session_bus_known() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  std::error_code ignored;
  return std::filesystem::is_socket(std::filesystem::path(runtime) / "bus", ignored);
}

// Held for as long as the process runs: the lock goes with the process, however it ends.
Result<bool> lock_folder(const std::filesystem::path& folder) {
  const std::filesystem::path file = folder / "lock";
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return fail("cannot open " + file.string() + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) return false;
    return fail("cannot lock " + file.string() + ": " + std::strerror(error));
  }
  // Who holds it, for a person who finds the file.
  const std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    [[maybe_unused]] const auto written = ::write(fd, pid.data(), pid.size());
  }
  return true;  // the descriptor stays open until the process ends
}

struct Activation {
  std::function<void(const std::string&)> activate;
};

void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  assert_ui_thread();
  if (std::string_view(method) != "Activate") {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    return;
  }
  std::string startup_id;
  GVariant* platform = nullptr;
  g_variant_get(parameters, "(@a{sv})", &platform);
  const char* id = nullptr;
  if (platform != nullptr && g_variant_lookup(platform, "desktop-startup-id", "&s", &id) && id != nullptr) startup_id = id;
  if (platform != nullptr) g_variant_unref(platform);
  g_dbus_method_invocation_return_value(invocation, nullptr);
  static_cast<Activation*>(data)->activate(startup_id);
}

// Exports Activate and asks for the name. True when this process owns it now.
Result<bool> own_name(GDBusConnection* bus, const std::string& name, const std::string& path,
                      std::function<void(const std::string&)> activate) {
  GError* raw = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, &raw);
  if (node == nullptr) {
    const g_error_ptr error(raw);
    return fail(std::string("bad interface description: ") + (error ? error->message : "?"));
  }
  static const GDBusInterfaceVTable kVtable = {on_method_call, nullptr, nullptr, {}};
  // Exported for the life of the process, as the name is owned.
  auto* activation = new Activation{std::move(activate)};
  const guint registered = g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0], &kVtable, activation,
                                                             nullptr, &raw);
  g_dbus_node_info_unref(node);
  if (registered == 0) {
    delete activation;
    const g_error_ptr error(raw);
    return fail("cannot offer " + path + " on the session bus: " + (error ? error->message : "?"));
  }
  // Exported first, so a start that finds the name taken finds Activate behind it.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                                "RequestName", g_variant_new("(su)", name.c_str(), 4U /* do not queue */),
                                                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &raw);
  if (reply == nullptr) {
    const g_error_ptr error(raw);
    return fail("cannot ask for " + name + " on the session bus: " + (error ? error->message : "?"));
  }
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  return answer == 1 /* primary owner */ || answer == 4 /* already owner */;
}

// Asks the owner of `name` to bring its window forward. False when it does not answer.
bool hand_over(GDBusConnection* bus, const std::string& name, const std::string& path) {
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE("a{sv}"));
  if (const char* startup = std::getenv("DESKTOP_STARTUP_ID"); startup != nullptr && *startup != '\0') {
    g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(startup));
  }
  GError* raw = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, name.c_str(), path.c_str(), kApplicationInterface, "Activate",
                                                g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                                kActivateTimeoutMs, nullptr, &raw);
  const g_error_ptr error(raw);
  if (reply == nullptr) {
    std::fprintf(stderr, "lindra: the running program did not answer on the session bus: %s\n",
                 error ? error->message : "?");
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

Result<ProfileClaim> claim_profile(const std::filesystem::path& profile_folder, const std::string& identifier,
                                   std::function<void(const std::string& startup_id)> activate) {
  if (session_bus_known()) {
    GError* raw = nullptr;
    // Kept for the life of the process: the name and the exported object live on it.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw);
    const g_error_ptr error(raw);
    if (bus != nullptr) {
      const std::string name = bus_name(identifier, profile_folder);
      const std::string path = object_path(identifier);
      auto owned = own_name(bus, name, path, std::move(activate));
      if (!owned) std::fprintf(stderr, "lindra: %s\n", owned.error().message.c_str());
      if (owned && !*owned && hand_over(bus, name, path)) return ProfileClaim::handed_over;
    } else {
      std::fprintf(stderr, "lindra: no session bus (%s): the profile folder's lock alone keeps a second start off it\n",
                   error ? error->message : "?");
    }
  }
  auto locked = lock_folder(profile_folder);
  if (!locked) return std::unexpected(locked.error());
  return *locked ? ProfileClaim::claimed : ProfileClaim::in_use;
}

}  // namespace lindra::shell::gtk
