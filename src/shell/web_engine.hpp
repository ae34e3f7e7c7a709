#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "browser/browser_view.hpp"
#include "browser/engine_requests.hpp"
#include "bridge/http_message.hpp"
#include "bridge/message_reply.hpp"
#include "config/window_settings.hpp"
#include "shell/window_placement.hpp"
#include "webhost/embedded_scheme.hpp"
#include "webhost/origin_notice.hpp"
#include "webhost/scheme_names.hpp"
#include "webhost/window_events.hpp"

// The boundary between the web content host and a browser engine. The host (web_content_host)
// owns every rule: what is created in which order, with which values, and what each event and
// request gets for an answer. An adapter (WebKitGTK on Linux, WebView2 on Windows) only
// translates: the calls below into its engine's calls, and its engine's events and scheme
// requests into the events below. Everything runs on the UI thread.
namespace lindra::shell {

// A native window handle of the platform (HWND, GtkWindow*), passed through untouched.
using NativeWindow = void*;

// How a creation step fails when the window was closed while the step waited for the engine.
inline constexpr std::string_view kViewGoneError = "the window was closed while its web view was being created";

// What an engine environment is created with; one environment per profile folder.
struct EngineEnvironmentOptions {
  std::optional<std::filesystem::path> profile_folder;  // none: the engine chooses
  // The engine switches as one command line (an engine that takes switches reads them from here).
  std::string browser_arguments;
  // The proxy server the switches name, "<scheme>://host:port", for engines that take it as a
  // setting instead of a switch.
  std::optional<std::string> proxy_server;
  std::string language;  // the user's UI language as a locale name ("en-US"); empty: the engine's
  bool browser_extensions = false;
  config::ScrollBarStyle scroll_bar_style = config::ScrollBarStyle::standard;
};

struct EngineControllerOptions {
  bool incognito = false;
  std::optional<config::Color> background;  // alpha forced to 0 or 255 by the adapter
  // Media may play without a user gesture. Engines that take this as a switch have it in the
  // environment's browser arguments already.
  bool autoplay_without_gesture = true;
};

// Page settings, applied once after the view exists.
struct EngineSettings {
  bool status_bar = false;
  bool default_context_menus = true;
  bool zoom_control = false;  // keys and wheel
  bool devtools = false;
  bool scripts = true;
  std::optional<std::string> user_agent;
  bool general_autofill = true;
  bool pinch_zoom = false;
  bool swipe_navigation = false;
  bool non_client_region_support = true;
  bool clipboard_read_without_asking = false;
};

// A request on one of the private schemes, as the page sent it.
struct SchemeRequest {
  std::string scheme;  // which private scheme (kEmbeddedScheme, kBridgeScheme)
  // Method, URL and headers; the body too, unless `read_body` is given.
  bridge::HttpRequest http;
  // Reads the body, for engines that can leave it unread: the host reads it only for a request
  // it answers (one with the wrong bridge key is held without it).
  std::function<std::vector<std::uint8_t>()> read_body;
  // The size of that unread body, found without keeping it. The engine keeps the body while the
  // request is held, so the host counts it all the same.
  std::function<std::size_t()> measure_body;
};

// Answers one scheme request, at most once, now or later. Destroying a responder that has not
// answered ends its request as a failed load (a network error), which is how the host drops
// requests it leaves unanswered.
class SchemeResponder {
 public:
  virtual ~SchemeResponder() = default;
  virtual void respond(const bridge::HttpResponse& response) = 0;
};

// A text a page posted on the message channel.
struct WebMessage {
  std::string text;
  // The URL of the document that posted it (top page or frame) as the engine reports it; none
  // where the engine cannot name that document. Never the web view's address, which may belong to
  // another document or to a navigation that has not committed.
  std::optional<std::string> sender_url;
  // Set instead of `text` when the engine's string was too long to be a message at all
  // (bridge::Bridge::may_be_message): its length in UTF-16 code units, and nothing was copied.
  std::optional<std::size_t> too_long;
};

// Carries the answer to one posted message back into the document that posted it, which may be
// a child frame. Destroying it without a reply sends nothing.
class MessageReplier {
 public:
  virtual ~MessageReplier() = default;
  virtual void reply(const bridge::MessageReply& reply) = 0;
};

// A file drag over the web view, as the adapter's drop target sees it.
struct FileDrop {
  enum class Kind { enter, over, drop, leave };
  Kind kind = Kind::enter;
  std::vector<std::string> paths;  // enter and drop only
  webhost::DropPosition position;  // physical pixels in the web view's client area; not for leave
};

// Engine events the host listens to. Each runs on the UI thread; an unset one is ignored.
struct EngineEvents {
  // A page asked to close its window.
  std::function<void()> close_requested;
  std::function<void(std::string_view url)> load_started;
  std::function<void(std::string_view url)> load_finished;
  // False cancels the navigation.
  std::function<bool(std::string_view url)> navigation_starting;
  // A page asked for a new window; true marks the request handled (nothing opens).
  std::function<bool(std::string_view url)> new_window_requested;
  std::function<void(WebMessage message, std::unique_ptr<MessageReplier> replier)> web_message;
  std::function<void(SchemeRequest request, std::unique_ptr<SchemeResponder> responder)> scheme_request;
  std::function<void(const FileDrop& drop)> file_drop;

  // What the engine leaves a browser's parts to the program for. Raised only by a view that has
  // a browser_view(); an engine that draws its own prompts, downloads and error pages (WebView2)
  // raises none of them.
  std::function<void(browser::PermissionRequest request, std::unique_ptr<browser::PermissionResponder> responder)>
      permission_requested;
  // navigator.permissions.query(); none: the engine's own answer.
  std::function<std::optional<browser::SitePermissionAnswer>(browser::SitePermissionKind kind,
                                                             std::string_view page_url)>
      permission_queried;
  // A new document in the top frame, and which load it belongs to; raised before load_started.
  std::function<void(const browser::PageCommit& commit)> page_committed;
  std::function<void(std::shared_ptr<browser::EngineDownload> download)> download_started;
  // The engine ended a load of the top document with an error (one that another load took the
  // place of included: the browser features tell those apart).
  std::function<void(const browser::EngineLoadError& error)> load_failed;
  // Every navigation the engine is about to start, in any frame, in place or towards a new
  // window; true: the engine leaves it alone (a link for another program, dealt with).
  std::function<bool(const browser::NavigationRequest& request)> navigation_requested;
  // The view's web content process ended (the view stays, showing nothing new until it loads
  // again), or stopped or started answering.
  std::function<void(browser::WebProcessEnd end)> web_process_ended;
  std::function<void(bool responsive)> responsiveness_changed;
  // The system's network came or went (only once the view was asked to watch it).
  std::function<void(bool available)> network_changed;
  // A key or mouse button: before the page sees it, or once the page left it; true takes it.
  std::function<bool(browser::KeyChord chord, browser::KeyStage stage, browser::KeyState state)> key_pressed;
  std::function<bool(unsigned button)> button_pressed;
  std::function<void(bool entered)> full_screen_changed;
  // The window that holds the view came to the front (the user comes back to it).
  std::function<void()> window_activated;
  // A site asks the user to sign in: which dialog asks.
  std::function<browser::SignInDialog(browser::SignIn kind)> sign_in_requested;
  // Entries to add at the end of the page's context menu.
  std::function<std::vector<browser::MenuItem>(std::string_view page_url)> context_menu;
  // The view is gone (destroyed by the host, by its window, or by the engine). Nothing of the
  // view may be called afterwards; this is the last event.
  std::function<void()> gone;
};

// One web view in a window. The adapter owns it; it lives until `gone` is raised.
class WebEngine {
 public:
  virtual ~WebEngine() = default;

  // Turns the engine's own handling of dropped files off and reports file drags as file_drop
  // events instead.
  virtual Result<void> take_file_drops() = 0;
  virtual Result<void> apply_settings(const EngineSettings& settings) = 0;
  virtual Result<void> set_events(EngineEvents events) = 0;
  // Runs the script in every frame of every document, before the document's own scripts. An
  // engine that waits for the engine's answer here runs the message loop meanwhile, where the
  // window may be closed: the view is then gone (`gone` was raised, nothing of it may be used)
  // and this fails with kViewGoneError.
  virtual Result<void> add_document_script(std::string_view script) = 0;
  // Routes the requests of a private scheme, in the engine's SchemeForm, to scheme_request.
  virtual Result<void> add_scheme_filter(std::string_view scheme) = 0;
  virtual Result<void> navigate(std::string_view url) = 0;
  // Runs a script in the top-level document; its result is not awaited.
  virtual void run_script(std::string_view script) = 0;
  // Takes the view out of its window and releases it; `gone` follows.
  virtual void destroy() = 0;

  // Shows the notice of where the top-level page comes from, in a slim bar above the page, or
  // hides it (none). The platform's window side draws it; an engine that is only the drawing
  // inside such a window (WebView2 inside the Win32 child window) has nothing to do here.
  virtual void show_origin_notice(const std::optional<webhost::OriginNotice>& /*notice*/) {}

  // The browser's parts around the view, where the program draws them (the engine leaves them
  // to it); none where the engine has its own.
  virtual browser::BrowserView* browser_view() { return nullptr; }

  // Housekeeping of the window that holds the view (the Win32 child window calls these).
  virtual void set_bounds(PixelRect client) = 0;
  virtual void notify_parent_moved() = 0;
  virtual void move_focus() = 0;
  // The window came to the front (Alt+Tab, a click, the taskbar). An engine whose window reports
  // this through EngineEvents itself (GTK) has nothing to do here.
  virtual void window_activated() {}
};

// An engine environment for one profile folder, shared by the web views that use it.
class EngineEnvironment {
 public:
  virtual ~EngineEnvironment() = default;
  // Puts a new view into `window`, filling its client area. The view is owned by the adapter.
  // Fails with kViewGoneError when the window is closed before the view is made.
  virtual Result<WebEngine*> create_view(NativeWindow window, const EngineControllerOptions& options) = 0;
};

// The engine as a platform build provides it.
class EngineBackend {
 public:
  virtual ~EngineBackend() = default;
  // How the engine addresses the private schemes.
  virtual webhost::SchemeForm scheme_form() const = 0;
  // The platform's path separator and path-list delimiter, as pages are told them.
  virtual std::string_view path_separator() const = 0;
  virtual std::string_view path_delimiter() const = 0;
  // The engine's posting function for the message channel (a page script).
  virtual std::string_view message_channel_script() const = 0;
  // The installed engine runtime's version, as found when the program started; none when no
  // runtime is installed (or the loader that finds it is missing).
  virtual std::optional<std::string> runtime_version() const = 0;
  // Tells the user that the runtime is missing (a dialog owned by `window`), and returns once
  // the user has dismissed it.
  virtual void report_missing_runtime(NativeWindow window) = 0;
  // Readies the calling (UI) thread for the engine (COM's apartment on Windows).
  virtual Result<void> prepare_thread() = 0;
  // The user's UI language as a locale name, for the environment options.
  virtual std::string ui_language() const = 0;
  virtual Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) = 0;
};

}  // namespace lindra::shell
