#include "shell/web_content_host.hpp"

#include <utility>

#include "base/startup_timeline.hpp"
#include "shell/ui_thread.hpp"
#include "url/url.hpp"
#include "webhost/browser_arguments.hpp"
#include "webhost/embedded_scheme.hpp"
#include "webhost/page_scripts.hpp"
#include "webhost/profile_folder.hpp"
#include "webhost/scheme_names.hpp"
#include "webhost/start_url.hpp"

namespace lindra::shell {

struct WebContentHost::View {
  std::uint64_t id = 0;
  WebEngine* engine = nullptr;
  bridge::WebViewLabels labels;
  std::string window_origin;
  webhost::EventListeners listeners;
  bridge::UnansweredRequests<std::unique_ptr<SchemeResponder>> unanswered{kMaxUnansweredRequests,
                                                                         kMaxUnansweredBytes};
  // Last, so it goes first: what it still holds (prompts, downloads) ends while the rest exists.
  std::unique_ptr<browser::BrowserFeatures> browser;
};

namespace {

Error engine_failure(const Error& error) { return Error{"failed to create webview: " + error.message}; }

const url::Url* frontend_url(const app::AppContext& context) {
  return std::get_if<url::Url>(&context.config.build.frontendDist);
}

EngineSettings settings_for(const config::WindowSettings& window) {
  EngineSettings settings;
  settings.zoom_control = window.zoomHotkeysEnabled;
  settings.pinch_zoom = window.zoomHotkeysEnabled;
  settings.scripts = !window.javascriptDisabled;
  settings.user_agent = window.userAgent;
  return settings;  // developer tools stay off whatever the window asks
}

// The path of a scheme request's URL, without query and fragment, as the page wrote it.
std::string request_path(std::string_view request_url) {
  auto parsed = url::Url::parse(request_url);
  return parsed ? parsed->pathname() : std::string("/");
}

std::string_view drop_event(FileDrop::Kind kind) {
  switch (kind) {
    case FileDrop::Kind::enter: return webhost::kDragEnterEvent;
    case FileDrop::Kind::over: return webhost::kDragOverEvent;
    case FileDrop::Kind::drop: return webhost::kDragDropEvent;
    case FileDrop::Kind::leave: return webhost::kDragLeaveEvent;
  }
  return webhost::kDragLeaveEvent;
}

// Downloads go to the user's download folder. Where none is configured, it is missing, or it is the
// home folder itself (what the desktop's own tool writes once the user has deleted Downloads), they
// go to ~/Downloads, made if missing: a page's file never lands among the user's own, where a name
// like "bashrc" sits beside what the shell reads.
std::filesystem::path download_folder(const paths::FolderProvider& folders) {
  namespace fs = std::filesystem;
  const auto home = folders.user_folder(paths::UserFolder::home);
  std::error_code error;
  if (auto folder = folders.user_folder(paths::UserFolder::download)) {
    const bool is_home = home && fs::equivalent(*folder, *home, error);
    if (!is_home && fs::is_directory(*folder, error)) return *folder;
  }
  if (!home) return fs::current_path(error);
  const fs::path fallback = *home / "Downloads";
  fs::create_directory(fallback, error);
  return fallback;
}

}  // namespace

WebContentHost::WebContentHost(const app::AppContext& context, std::string bridge_key, EngineBackend& backend,
                               const paths::FolderProvider& folders, bridge::LogSink log,
                               bridge::WrongKeyLog::Clock clock)
    : m_context(context),
      m_backend(backend),
      m_folder_provider(folders),
      m_form(backend.scheme_form()),
      m_folders(folders, context.config.identifier),
      m_classifier(frontend_url(context), m_form),
      m_lms_origin(frontend_url(context) != nullptr ? std::optional(frontend_url(context)->origin()) : std::nullopt),
      m_bridge(std::move(bridge_key), *context.authority,
               [this](std::string_view page_url) { return m_classifier.classify(page_url); }, std::move(log),
               std::move(clock)),
      m_download_files([this] { return download_folder(m_folder_provider); }) {}

WebContentHost::~WebContentHost() = default;

Result<std::shared_ptr<EngineEnvironment>> WebContentHost::environment_for(const EngineEnvironmentOptions& options) {
  const std::lock_guard lock(m_environments_lock);
  const std::filesystem::path key = options.profile_folder.value_or(std::filesystem::path());
  if (auto it = m_environments.find(key); it != m_environments.end()) return it->second;
  auto created = m_backend.create_environment(options);
  if (!created) return std::unexpected(created.error());
  m_environments.emplace(key, *created);
  return *created;
}

Result<std::vector<std::string>> WebContentHost::page_scripts(const config::WindowSettings& settings) const {
  const auto bridge_scripts =
      m_bridge.page_scripts(webhost::scheme_base(webhost::kBridgeScheme, m_form, settings.useHttpsScheme));
  return webhost::build_page_scripts({
      .message_channel_script = m_backend.message_channel_script(),
      .transport_script = bridge_scripts.transport,
      .call_script = bridge_scripts.call,
      .window_label = settings.label,
      .webview_label = settings.label,
      .freeze_prototype = m_context.config.security.freezePrototype,
      .path_separator = m_backend.path_separator(),
      .path_delimiter = m_backend.path_delimiter(),
  });
}

Result<WebEngine*> WebContentHost::create_web_view(NativeWindow window, const config::WindowSettings& settings) {
  const config::AppConfig& config = m_context.config;
  // For `main` this is the LMS website's root URL, which the first navigation below loads.
  auto start_url = webhost::resolve_start_url(settings, config);
  if (!start_url) return std::unexpected(start_url.error());
  auto profile = webhost::resolve_profile_folder(settings, config, m_folders);
  if (!profile) return std::unexpected(profile.error());
  auto arguments = webhost::build_browser_arguments(settings);
  if (!arguments) return std::unexpected(arguments.error());
  std::optional<std::string> proxy;
  if (settings.proxyUrl) {
    auto server = webhost::proxy_server(*settings.proxyUrl);
    if (!server) return std::unexpected(server.error());
    proxy = std::move(*server);
  }
  // Made before the engine starts, so that nothing is left to undo when they cannot be made.
  auto scripts = page_scripts(settings);
  if (!scripts) return std::unexpected(scripts.error());

  if (auto prepared = m_backend.prepare_thread(); !prepared) return std::unexpected(prepared.error());
  EngineEnvironmentOptions options;
  options.profile_folder = std::move(*profile);
  options.browser_arguments = std::move(*arguments);
  options.proxy_server = std::move(proxy);
  options.language = m_backend.ui_language();
  options.browser_extensions = settings.browserExtensionsEnabled;
  options.scroll_bar_style = settings.scrollBarStyle;

  if (!m_backend.runtime_version()) {
    m_backend.report_missing_runtime(window);
    return fail(std::string(kMissingRuntimeError));
  }
  auto environment = environment_for(options);
  if (!environment) return std::unexpected(engine_failure(environment.error()));
  mark_startup("engine-ready");

  EngineControllerOptions controller;
  controller.incognito = settings.incognito;
  controller.background = settings.backgroundColor;
  auto created = (*environment)->create_view(window, controller);
  if (!created && created.error().message == kViewGoneError) return std::unexpected(created.error());
  if (!created) return std::unexpected(engine_failure(created.error()));

  mark_startup("view-created");
  auto owned = std::make_unique<View>();
  View& view = *owned;
  view.id = ++m_last_view_id;
  view.engine = *created;
  view.labels = {settings.label, settings.label};
  view.window_origin = webhost::window_origin(
      *start_url, webhost::scheme_base(webhost::kEmbeddedScheme, m_form, settings.useHttpsScheme));
  m_views.emplace(view.id, std::move(owned));

  WebEngine& engine = *view.engine;
  if (browser::BrowserView* parts = engine.browser_view()) {
    view.browser = std::make_unique<browser::BrowserFeatures>(
        *parts, site_permissions_for(options, settings.incognito), m_download_files);
  }
  mark_startup("features-ready");
  // A step that waits for the engine runs the message loop, where the user may close the window:
  // the view and its record are gone then, and neither may be touched again.
  const std::uint64_t id = view.id;
  auto gone = [this, id] { return !m_views.contains(id); };
  auto steps = [&]() -> Result<void> {
    if (settings.dragDropEnabled) {
      if (auto ok = engine.take_file_drops(); !ok) return ok;
    }
    if (auto ok = engine.apply_settings(settings_for(settings)); !ok) return ok;
    if (auto ok = engine.set_events(events_for(view)); !ok) return ok;
    for (const auto& script : *scripts) {
      auto ok = engine.add_document_script(script);
      if (gone()) return fail(std::string(kViewGoneError));
      if (!ok) return ok;
    }
    for (const auto scheme : {webhost::kEmbeddedScheme, webhost::kBridgeScheme}) {
      if (auto ok = engine.add_scheme_filter(scheme); !ok) return ok;
    }
    // The engine's own blank page stays when the start address is "about:blank".
    if (*start_url != "about:blank") return engine.navigate(*start_url);
    return {};
  }();
  if (gone()) return fail(std::string(kViewGoneError));
  if (!steps) {
    // `gone` may or may not follow (the events were perhaps never set): the record goes now.
    m_views.erase(id);
    engine.destroy();
    return std::unexpected(engine_failure(steps.error()));
  }
  return &engine;
}

EngineEvents WebContentHost::events_for(View& view) {
  EngineEvents events;
  // A page that closes its window takes only the web view with it; the window stays.
  events.close_requested = [&view] {
    assert_ui_thread();
    view.engine->destroy();
  };
  // A new document: the window says where it comes from unless it is the LMS website's own.
  events.load_started = [this, &view](std::string_view url) {
    assert_ui_thread();
    if (m_lms_origin) view.engine->show_origin_notice(webhost::origin_notice(url, *m_lms_origin));
    if (m_page_loads) m_page_loads(PageLoad::started, url);
  };
  events.load_finished = [this](std::string_view url) {
    assert_ui_thread();
    if (m_page_loads) m_page_loads(PageLoad::finished, url);
  };
  // The view follows every link and redirect, to any site: the window is the LMS's, and where a
  // page leads it is the page's business (the origin bar says where the user is).
  events.navigation_starting = [](std::string_view) {
    assert_ui_thread();
    return true;
  };
  // "_blank" links and window.open open nothing: the program has one window. Handled, so the
  // engine opens nothing of its own either.
  events.new_window_requested = [](std::string_view) {
    assert_ui_thread();
    return true;
  };
  events.web_message = [this, &view](WebMessage message, std::unique_ptr<MessageReplier> replier) {
    assert_ui_thread();
    on_web_message(view, std::move(message), std::move(replier));
  };
  events.scheme_request = [this, &view](SchemeRequest request, std::unique_ptr<SchemeResponder> responder) {
    assert_ui_thread();
    on_scheme_request(view, std::move(request), std::move(responder));
  };
  events.file_drop = [this, &view](const FileDrop& drop) {
    assert_ui_thread();
    on_file_drop(view, drop);
  };
  add_browser_events(view, events);
  // Requests still held for the view end with it, as failed loads.
  events.gone = [this, id = view.id] {
    assert_ui_thread();
    m_views.erase(id);
  };
  return events;
}

browser::SitePermissionStore& WebContentHost::site_permissions_for(const EngineEnvironmentOptions& options,
                                                                  bool incognito) {
  const std::filesystem::path folder = options.profile_folder.value_or(std::filesystem::path());
  auto& store = m_site_permissions[{folder, incognito}];
  if (!store) {
    // A private view forgets with its context; so does a view whose engine chose the folder.
    std::optional<std::filesystem::path> kept;
    if (!incognito && options.profile_folder) kept = options.profile_folder;
    store = std::make_unique<browser::SitePermissionStore>(std::move(kept));
    if (auto loaded = store->load(); !loaded) browser::stderr_log("permissions")(loaded.error().message);
  }
  return *store;
}

void WebContentHost::add_browser_events(View& view, EngineEvents& events) {
  if (!view.browser) return;
  browser::BrowserFeatures& features = *view.browser;
  events.permission_requested = [&features](browser::PermissionRequest request,
                                            std::unique_ptr<browser::PermissionResponder> responder) {
    assert_ui_thread();
    features.permission_requested(std::move(request), std::move(responder));
  };
  events.permission_queried = [&features](browser::SitePermissionKind kind, std::string_view page_url) {
    assert_ui_thread();
    return features.permission_queried(kind, page_url);
  };
  events.page_committed = [&features](const browser::PageCommit& commit) {
    assert_ui_thread();
    features.page_committed(commit);
  };
  events.download_started = [&features](std::shared_ptr<browser::EngineDownload> download) {
    assert_ui_thread();
    features.download_started(std::move(download));
  };
  events.load_failed = [&features](const browser::EngineLoadError& report) {
    assert_ui_thread();
    features.load_failed(report);
  };
  events.network_changed = [&features](bool available) {
    assert_ui_thread();
    features.network_changed(available);
  };
  events.navigation_requested = [&features](const browser::NavigationRequest& request) {
    assert_ui_thread();
    return features.navigation_requested(request);
  };
  events.web_process_ended = [&features](browser::WebProcessEnd end) {
    assert_ui_thread();
    features.web_process_ended(end);
  };
  events.responsiveness_changed = [&features](bool responsive) {
    assert_ui_thread();
    features.responsiveness_changed(responsive);
  };
  events.key_pressed = [&features](browser::KeyChord chord, browser::KeyStage stage, browser::KeyState state) {
    assert_ui_thread();
    return features.key_pressed(chord, stage, state);
  };
  events.button_pressed = [&features](unsigned button) {
    assert_ui_thread();
    return features.button_pressed(button);
  };
  events.full_screen_changed = [&features](bool entered) {
    assert_ui_thread();
    features.full_screen_changed(entered);
  };
  events.window_activated = [&features] {
    assert_ui_thread();
    features.window_activated();
  };
  events.sign_in_requested = [&features](browser::SignIn kind) {
    assert_ui_thread();
    return features.sign_in_requested(kind);
  };
  events.context_menu = [&features](std::string_view page_url) {
    assert_ui_thread();
    return features.context_menu(page_url);
  };
}

void WebContentHost::on_scheme_request(View& view, SchemeRequest request, std::unique_ptr<SchemeResponder> responder) {
  if (request.scheme == webhost::kEmbeddedScheme) {
    responder->respond(
        webhost::serve_embedded_asset(m_context.assets, request_path(request.http.url), view.window_origin));
    return;
  }
  if (request.scheme != webhost::kBridgeScheme) return;  // not ours: the responder fails it
  // The bridge reads the body only for a request it answers: one with the wrong key is held
  // with its body unread (an engine that hands bodies over read has nothing left to read).
  bool body_read = false;
  bool answered = false;
  m_bridge.handle_request(
      request.http,
      [&](bridge::HttpRequest& http) {
        body_read = true;
        if (request.read_body) http.body = request.read_body();
      },
      view.labels,
      [&](bridge::HttpResponse response) {
        answered = true;
        responder->respond(response);
      });
  if (answered) return;
  const std::size_t unread = !body_read && request.measure_body ? request.measure_body() : 0;
  hold_unanswered(view, std::move(responder), request.http, unread);
}

// The engine keeps a request it was not given an answer for, with all it carries, until its page
// goes away, so only the newest few stay pending; older ones end as failed loads, which tell the
// page nothing more than silence does. What a request holds is counted whole: address, headers
// and body, read or not.
void WebContentHost::hold_unanswered(View& view, std::unique_ptr<SchemeResponder> responder,
                                     const bridge::HttpRequest& http, std::size_t unread_body_bytes) {
  std::size_t bytes = http.url.size() + http.body.size() + unread_body_bytes;
  for (const auto& [name, value] : http.headers) bytes += name.size() + value.size();
  auto dropped = view.unanswered.hold(std::move(responder), bytes);
  dropped.clear();
}

void WebContentHost::on_web_message(View& view, WebMessage message, std::unique_ptr<MessageReplier> replier) {
  const auto reply = [&](bridge::MessageReply answer) { replier->reply(answer); };
  if (message.too_long) return bridge::Bridge::refuse_long_message(*message.too_long, reply);
  m_bridge.handle_message(message.text, message.sender_url, view.labels, reply);
}

// A page hears of a file drag only through a listener that the native side accepted.
void WebContentHost::on_file_drop(View& view, const FileDrop& drop) {
  std::string payload = "null";
  if (drop.kind == FileDrop::Kind::enter || drop.kind == FileDrop::Kind::drop) {
    payload = webhost::drop_payload(drop.paths, drop.position);
  } else if (drop.kind == FileDrop::Kind::over) {
    payload = webhost::position_payload(drop.position);
  }
  if (auto script = view.listeners.delivery_script(drop_event(drop.kind), payload)) view.engine->run_script(*script);
}

}  // namespace lindra::shell
