#include "shell/gtk/sandbox_check.hpp"

#include <glib.h>
#include <unistd.h>

#include <string>

#include "shell/gtk/glib_ptr.hpp"

namespace lindra::shell::gtk {
namespace {

// Where the engine looks for them: fixed paths, not the search path.
constexpr char kBubblewrap[] = "/usr/bin/bwrap";
constexpr char kDbusProxy[] = "/usr/bin/xdg-dbus-proxy";

std::string first_line(const char* text) {
  std::string line = text != nullptr ? text : "";
  if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
  return line;
}

}  // namespace

Result<void> check_engine_sandbox() {
  for (const char* tool : {kBubblewrap, kDbusProxy}) {
    if (access(tool, X_OK) != 0) {
      return fail(std::string("the engine's sandbox needs ") + tool + ", which is not installed");
    }
  }
  // The namespaces the engine asks bubblewrap for, around a program that does nothing.
  const char* argv[] = {kBubblewrap,     "--unshare-uts", "--unshare-pid", "--unshare-ipc", "--unshare-net",
                        "--die-with-parent", "--ro-bind",    "/",             "/",             "--proc",
                        "/proc",          "--dev",         "/dev",          "--",            "/bin/true",
                        nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* raw_error = nullptr;
  const gboolean spawned = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_STDOUT_TO_DEV_NULL,
                                        nullptr, nullptr, nullptr, &err, &status, &raw_error);
  const g_error_ptr error(raw_error);
  const g_free_ptr stderr_text(err);
  if (!spawned) {
    return fail(std::string("the engine's sandbox cannot start: ") + (error ? error->message : "bubblewrap did not run"));
  }
  GError* raw_exit = nullptr;
  if (!g_spawn_check_wait_status(status, &raw_exit)) {
    const g_error_ptr exit(raw_exit);
    std::string said = first_line(stderr_text.get());
    if (said.empty()) said = exit ? exit->message : "it failed";
    return fail("the engine's sandbox cannot start on this system (bubblewrap: " + said + ")");
  }
  return {};
}

}  // namespace lindra::shell::gtk
