#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/browser_view.hpp"
#include "browser/key_commands.hpp"
#include "browser/site_permission_kinds.hpp"
#include "browser/error_page.hpp"

// What a browser engine asks of the program that a browser would answer with its own parts: a
// permission, where to save a download, what to show for a page that failed, a key the page left.
// The engine adapter raises these (as engine events) and the browser features decide; an engine
// that draws these parts itself raises none of them.
namespace lindra::browser {

// A page asks for a permission. `page_url` is the address of the document the engine names as
// asking (on engines that name none, the view's page).
struct PermissionRequest {
  SitePermissionKind kind = SitePermissionKind::other;
  std::string page_url;
  std::string detail;  // the key system of protected content, the site asking for its data
};

// Settles one permission request, once. Destroying it unsettled refuses the request.
class PermissionResponder {
 public:
  virtual ~PermissionResponder() = default;
  virtual void settle(SitePermissionAnswer answer) = 0;
};

// How a download ended, when it did not complete.
struct DownloadFailure {
  bool cancelled = false;  // by the user or the program: not worth telling as a failure
  std::string message;     // the engine's words, for the row and the log
};

// What a download reports, in this order: where to save it (once), progress (any number of
// times), then exactly one of finished or failed.
struct DownloadEvents {
  std::function<void(std::string suggested_name)> destination_wanted;
  // expected: the length the server announced for the file; 0 where it announced none, or only
  // the length of an encoded (compressed) body that the engine decodes.
  std::function<void(std::uint64_t received, std::uint64_t expected)> progress;
  std::function<void()> finished;
  std::function<void(const DownloadFailure& failure)> failed;
};

// One download in the engine. Lives until the engine is done with it; calls after that do nothing.
class EngineDownload {
 public:
  virtual ~EngineDownload() = default;
  // Events go to the latest set; the first ones may arrive only after this call.
  virtual void set_events(DownloadEvents events) = 0;
  // Writes the download into `file`, which exists already (made empty by the program) and may be
  // written over. From destination_wanted or later: the download waits until then.
  virtual void save_to(const std::filesystem::path& file) = 0;
  virtual void cancel() = 0;
  // The name the server suggests, once the response has arrived; empty before.
  virtual std::string suggested_name() const = 0;
  // The address the download was asked for, to ask again; empty where the engine does not say.
  virtual std::string url() const = 0;
  // The content type the server sent, once the response has arrived; empty before.
  virtual std::string content_type() const = 0;
};

// A new document in the view's top frame: its address, and the load it belongs to (the LoadId
// the view gave a load of the program's own, 0 for one of the engine's). Two commits of the same
// address can be a site's page and the program's error page standing in for it.
struct PageCommit {
  std::string url;
  LoadId load = 0;
};

// A load of the top document that the engine ended, in the engine's own terms: its error's
// domain and the name of its code ("g-io-error-quark", "connection-refused"), or, for a
// certificate it does not trust, the names of the certificate's problems ("unknown-ca",
// "expired"); whether the system had a network at the time; and the engine's message.
struct EngineLoadError {
  std::string url;
  std::string domain;
  std::string code;
  bool certificate_refused = false;
  std::vector<std::string> certificate_problems;
  bool network_available = true;
  std::string message;
};

// A failed load as the error page tells it.
struct LoadFailureReport {
  std::string url;
  LoadFailure failure = LoadFailure::other;
  std::string message;  // the engine's words, or the certificate's problems in plain words
};

// A navigation the engine is about to start, in the top page or a frame, in place or towards a
// new window (a link, a redirect, a script, a form): where to, and whether a click or key of the
// user's started it, as the engine says.
struct NavigationRequest {
  std::string url;
  bool by_user = false;
};

// Why the engine's web content process ended.
enum class WebProcessEnd {
  crashed,
  out_of_memory,  // killed for using too much memory (by the engine or the system)
  ended_by_program,  // the program asked for it (a hung page's Reload)
};

// What a site asks the user to sign in with.
enum class SignIn { password, client_certificate, certificate_pin, other };

// Who asks the user: the engine's own dialog, or the program's certificate dialog (for a file and
// its password, or for a smart card's PIN).
enum class SignInDialog { engine, certificate_file, certificate_pin };

// An entry a feature adds to the page's context menu.
struct MenuItem {
  std::string label;
  bool enabled = true;
  std::function<void()> activate;
};

}  // namespace lindra::browser
