#include "shell/win32/webview2_view.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/win32/co_task_text.hpp"
#include "browser/engine_restarts.hpp"
#include "browser/error_pages.hpp"
#include "browser/hung_pages.hpp"
#include "browser/log.hpp"
#include "browser/page_view.hpp"
#include "browser/questions.hpp"
#include "base/win32/wide.hpp"
#include "bridge/bridge.hpp"
#include "shell/ui_thread.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/notice_bar.hpp"
#include "shell/win32/thread_timers.hpp"
#include "shell/win32/webview2_resources.hpp"
#include "shell/win32/webview2_wait.hpp"

namespace lindra::shell::win32 {
namespace {

// The text a getter of the engine hands out (allocated with CoTaskMemAlloc), as UTF-8; empty
// when the call fails. `get` makes the call with the out-parameter.
template <class Get>
std::string engine_text(Get get) {
  base::win32::co_task_text text;
  const HRESULT result = get(text.put());
  return SUCCEEDED(result) ? text.utf8() : std::string();
}

// An address as the engine requests it: without its fragment.
std::string_view without_fragment(std::string_view url) { return url.substr(0, url.find('#')); }

// The view's part in what the engine's processes do: the page's process ending or not answering
// is the portable page rules' business (ErrorPages, HungPages: the crashed page, the Wait/Reload
// notice), drawn here; the browser process ending takes the whole engine with it, and the view
// starts it over in place (EngineRestarts says when), so the host never sees a view without an
// engine.
class Webview2View final : public WebEngine, public browser::PageView {
 public:
  Webview2View(com_ptr<ICoreWebView2Environment> environment, com_ptr<ICoreWebView2Controller> controller,
               com_ptr<ICoreWebView2> web_view, HWND parent, Webview2Restart restart, AskRestart ask)
      : m_environment(std::move(environment)),
        m_controller(std::move(controller)),
        m_web_view(std::move(web_view)),
        m_parent(parent),
        m_restart(std::move(restart)),
        m_ask(std::move(ask)),
        m_notices(parent),
        m_questions(*this, browser::stderr_log("questions")),
        m_errors(*this, browser::stderr_log("pages")),
        m_hangs(*this, m_questions, browser::stderr_log("pages")) {}

  // What the host asked for while it made the view is kept: a view that starts its engine over
  // asks the new one for the same, in the same order, so the host's one creation sequence holds
  // for it too.
  Result<void> take_file_drops() override {
    m_drops_taken = true;
    return drops_off();
  }
  Result<void> apply_settings(const EngineSettings& wanted) override {
    m_settings = wanted;
    return apply(wanted);
  }
  Result<void> add_document_script(std::string_view script) override {
    m_scripts.emplace_back(script);
    return add_script(script);
  }
  Result<void> add_scheme_filter(std::string_view scheme) override {
    m_scheme_order.emplace_back(scheme);
    return filter_scheme(scheme);
  }
  // The first navigation is the host's start address, loaded again by an engine started over.
  Result<void> navigate(std::string_view url) override {
    if (!m_start_url) m_start_url = std::string(url);
    if (!m_web_view) return fail(std::string(kViewGoneError));
    return checked(m_web_view->Navigate(base::win32::to_wide(url).c_str()));
  }

  // Files dropped on the view are the host's: the window side registers its drop target.
  Result<void> drops_off() {
    if (const auto controller4 = m_controller.query<ICoreWebView2Controller4>()) {
      return checked(controller4->put_AllowExternalDrop(FALSE));
    }
    return {};  // an older runtime has no drop handling of its own to turn off
  }

  // Each newer settings interface is applied only where the runtime has it. Browser accelerator
  // keys are left alone: setting them at all would only ever turn them off.
  Result<void> apply(const EngineSettings& wanted) {
    com_ptr<ICoreWebView2Settings> settings;
    if (auto ok = checked(m_web_view->get_Settings(settings.put())); !ok) return ok;
    const HRESULT base[] = {
        settings->put_IsStatusBarEnabled(wanted.status_bar),
        settings->put_AreDefaultContextMenusEnabled(wanted.default_context_menus),
        settings->put_IsZoomControlEnabled(wanted.zoom_control),
        settings->put_AreDevToolsEnabled(wanted.devtools),
        settings->put_IsScriptEnabled(wanted.scripts),
    };
    for (const HRESULT result : base) {
      if (auto ok = checked(result); !ok) return ok;
    }
    if (wanted.user_agent) {
      if (const auto settings2 = settings.query<ICoreWebView2Settings2>()) {
        if (auto ok = checked(settings2->put_UserAgent(base::win32::to_wide(*wanted.user_agent).c_str())); !ok) return ok;
      }
    }
    if (const auto settings4 = settings.query<ICoreWebView2Settings4>()) {
      if (auto ok = checked(settings4->put_IsGeneralAutofillEnabled(wanted.general_autofill)); !ok) return ok;
    }
    if (const auto settings5 = settings.query<ICoreWebView2Settings5>()) {
      if (auto ok = checked(settings5->put_IsPinchZoomEnabled(wanted.pinch_zoom)); !ok) return ok;
    }
    if (const auto settings6 = settings.query<ICoreWebView2Settings6>()) {
      if (auto ok = checked(settings6->put_IsSwipeNavigationEnabled(wanted.swipe_navigation)); !ok) return ok;
    }
    if (const auto settings9 = settings.query<ICoreWebView2Settings9>()) {
      if (auto ok = checked(settings9->put_IsNonClientRegionSupportEnabled(wanted.non_client_region_support)); !ok) {
        return ok;
      }
    }
    return {};
  }

  Result<void> set_events(EngineEvents events) override {
    m_events = std::move(events);
    if (m_subscribed) return {};
    m_subscribed = true;
    return subscribe();
  }

  Result<void> add_script(std::string_view script) {
    const std::wstring text = base::win32::to_wide(script);
    // The script's identifier is not kept: scripts stay for the life of the view.
    struct Outcome {
      bool done = false;
      HRESULT result = E_PENDING;
    };
    auto outcome = std::make_shared<Outcome>();
    auto handler = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [outcome](HRESULT result, LPCWSTR) -> HRESULT {
          outcome->done = true;
          outcome->result = result;
          return S_OK;
        });
    if (!handler) return std::unexpected(webview2_error(E_OUTOFMEMORY));
    if (auto ok = checked(m_web_view->AddScriptToExecuteOnDocumentCreated(text.c_str(), handler.get())); !ok) return ok;
    handler.reset();
    // The wait runs the message loop, where the window may be closed and the view destroyed: the
    // view then lives on until the wait is over, which it ends without waiting for the engine.
    ++m_busy;
    auto waited = pump_messages_until(outcome->done, m_destroyed);
    if (m_destroyed) {
      if (--m_busy == 0) delete this;
      return fail(std::string(kViewGoneError));
    }
    --m_busy;
    if (!waited) return waited;
    return checked(outcome->result);
  }

  // Requests of the scheme reach the web-resource-requested handler in their
  // "http://<scheme>.localhost/" form, the only one the engine lets a host answer. The filter
  // covers requests from every frame and worker where the runtime can say so; the older filter
  // leaves out frames of another origin than the page's, whose requests would go to the network.
  Result<void> filter_scheme(std::string_view scheme) {
    const std::wstring filter = L"http://" + base::win32::to_wide(scheme) + L".localhost/*";
    HRESULT added = E_NOINTERFACE;
    if (const auto web_view22 = m_web_view.query<ICoreWebView2_22>()) {
      added = web_view22->AddWebResourceRequestedFilterWithRequestSourceKinds(
          filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    } else {
      added = m_web_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    }
    if (auto ok = checked(added); !ok) return ok;
    m_schemes.emplace(scheme);
    return {};
  }

  void run_script(std::string_view script) override {
    if (m_destroyed || !m_web_view) return;
    m_web_view->ExecuteScript(base::win32::to_wide(script).c_str(), nullptr);
  }

  void destroy() override {
    if (m_destroyed) return;
    m_destroyed = true;
    m_timers.cancel_all();
    m_notices.hide();
    unsubscribe();
    if (m_controller) m_controller->Close();
    m_web_view.reset();
    m_controller.reset();
    m_environment.reset();
    if (auto gone = std::exchange(m_events.gone, {})) gone();
    // An event of ours that led here (a close request), or a wait of ours during which the window
    // was closed, is still running: it deletes the view when it returns.
    if (m_busy == 0) delete this;
  }

  // A notice over the page takes the top of the view's area, the page the rest.
  void set_bounds(PixelRect client) override {
    if (m_destroyed) return;
    m_bounds = client;
    const PixelRect page = m_notices.place(client);
    if (m_controller) m_controller->put_Bounds(RECT{page.x, page.y, page.x + page.width, page.y + page.height});
  }
  void notify_parent_moved() override {
    if (!m_destroyed && m_controller) m_controller->NotifyParentWindowPositionChanged();
  }
  void move_focus() override {
    if (!m_destroyed && m_controller) m_controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  }

  // --- the page, as the portable page rules drive it

  std::string page_url() const override { return m_web_view ? current_url() : std::string(); }

  void reload() override {
    if (!m_destroyed && m_web_view) m_web_view->Reload();
  }

  // The engine has no way to show a page in place of an address; the page is made the answer to
  // the next request for that address instead (a filter of its own, taken away with the answer),
  // so that it stands at the address's origin and its Reload loads the address itself again, as
  // on Linux.
  // Its commit is the next one at the address after the filter has answered with the page.
  browser::LoadId show_error_page(const std::string& html, const std::string& url) override {
    if (m_destroyed || !m_web_view) return 0;
    drop_pending_page();
    const std::string address(without_fragment(url));
    const std::wstring filter = base::win32::to_wide(address);
    if (FAILED(m_web_view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT))) {
      return 0;
    }
    const browser::LoadId load = ++m_last_load;
    m_pending_page = PendingPage{html, address, load};
    if (FAILED(m_web_view->Navigate(base::win32::to_wide(url).c_str()))) {
      drop_pending_page();
      return 0;
    }
    return load;
  }

  // Asked only by failed loads, which the engine shows its own page for (it raises no
  // load_failed here): there is no network to watch.
  void watch_network() override {}

  // One question bar at a time: the hung page's is the only question this engine leaves to the
  // program (it asks for permissions and downloads itself).
  void show_question(browser::QuestionSlot slot, const browser::QuestionBar& bar,
                     std::function<void(browser::QuestionAnswer)> clicked) override {
    if (m_destroyed) return;
    m_notice_slot = slot;
    m_notices.show(bar, std::move(clicked));
    relayout();
  }
  void set_question_buttons(browser::QuestionSlot slot, const std::vector<bool>& sensitive) override {
    if (m_notices.shown() && m_notice_slot == slot) m_notices.set_buttons(sensitive);
  }
  void close_question(browser::QuestionSlot slot) override {
    if (!m_notices.shown() || m_notice_slot != slot) return;
    m_notices.hide();
    relayout();
  }

  // The window came back to the front: a question over the page holds its answers again, so a
  // click or key meant for something else a moment before answers nothing.
  void window_activated() override {
    if (!m_destroyed) m_questions.window_activated();
  }

  // The engine has no call that ends a page's process. A Reload is the way out of an
  // unresponsive page that its documentation gives (RENDER_PROCESS_UNRESPONSIVE), and it follows
  // this call at once; a page that stays stuck is reported unresponsive again, and asked about.
  void end_web_process() override {}

  browser::TimerId start_timer(std::chrono::milliseconds delay, std::function<void()> fire) override {
    return m_timers.start(delay, std::move(fire));
  }
  void cancel_timer(browser::TimerId id) override { m_timers.cancel(id); }

 private:
  // A registered handler's removal, run when the view goes.
  using Unsubscribe = std::function<void()>;

  struct FrameEntry {
    com_ptr<ICoreWebView2Frame2> frame;
    EventRegistrationToken message{};
    EventRegistrationToken destroyed{};
    EventRegistrationToken loading{};
    com_ptr<ICoreWebView2Frame7> parent;  // reports the frame's own child frames, where offered
    EventRegistrationToken children{};
    std::shared_ptr<std::uint64_t> documents = std::make_shared<std::uint64_t>(0);

    void unsubscribe() const {
      frame->remove_WebMessageReceived(message);
      frame->remove_Destroyed(destroyed);
      frame->remove_ContentLoading(loading);
      if (parent) parent->remove_FrameCreated(children);
    }
  };

  ~Webview2View() override { *m_alive = false; }

  struct PendingPage {
    std::string html;
    std::string address;  // as the engine requests it (no fragment), and as filtered
    browser::LoadId load = 0;
  };
  // A page of ours answered a document request: the commit at its address that follows is its.
  struct ServedPage {
    std::string address;
    browser::LoadId load = 0;
  };

  // The document that commits now: ours where a page of ours answered its request, else a site's.
  browser::PageCommit committed_page() {
    browser::PageCommit commit{current_url(), 0};
    if (const auto served = std::exchange(m_served_page, std::nullopt);
        served && without_fragment(commit.url) == served->address) {
      commit.load = served->load;
    }
    return commit;
  }

  void relayout() {
    if (m_bounds) set_bounds(*m_bounds);
  }

  void drop_pending_page() {
    if (!m_pending_page) return;
    const PendingPage page = *std::exchange(m_pending_page, std::nullopt);
    if (m_web_view) {
      m_web_view->RemoveWebResourceRequestedFilter(base::win32::to_wide(page.address).c_str(),
                                                   COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
    }
  }

  // The error page's own request: answered with the page, once.
  bool answer_pending_page(const bridge::HttpRequest& http, SchemeResponder& responder) {
    if (!m_pending_page || http.method != "GET" || without_fragment(http.url) != m_pending_page->address) return false;
    const std::string html = m_pending_page->html;
    m_served_page = ServedPage{m_pending_page->address, m_pending_page->load};
    drop_pending_page();
    responder.respond({200, {{"Content-Type", "text/html; charset=utf-8"}}, {html.begin(), html.end()}});
    return true;
  }

  // --- the engine's processes

  void on_process_failed(ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return;
    switch (kind) {
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED: {
        // The engine has put its own error page up in a new process: the crashed page, with the
        // portable rule's once-per-quiet-time, takes its place.
        browser::WebProcessEnd end = browser::WebProcessEnd::crashed;
        COREWEBVIEW2_PROCESS_FAILED_REASON reason{};
        if (const auto args2 = com_ptr<ICoreWebView2ProcessFailedEventArgs>::ref(args).query<ICoreWebView2ProcessFailedEventArgs2>();
            args2 && SUCCEEDED(args2->get_Reason(&reason)) && reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY) {
          end = browser::WebProcessEnd::out_of_memory;
        }
        m_probing = false;
        m_hangs.web_process_ended();
        m_errors.web_process_ended(end, page_url());
        return;
      }
      case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
        // Raised every few seconds while the page does not answer, and nothing when it answers
        // again: a script run in the page is answered then, which tells.
        m_hangs.responsiveness_changed(false);
        probe_responsiveness();
        return;
      case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
        // The controller is closed by the engine now, and the environment is gone with its
        // browser process: nothing of either answers. The engine is started over from the
        // message loop, outside the engine's own event.
        m_probing = false;
        m_hangs.web_process_ended();
        m_pending_page.reset();
        m_served_page.reset();
        m_timers.start(std::chrono::milliseconds(0), [this] {
          on_event([&] { browser_process_exited(); });
        });
        return;
      default:
        // A frame's own process (the top page stays, the frame shows the engine's error page,
        // and F5 reloads), or a helper the engine starts again by itself (GPU, utility, sandbox
        // helper, plug-in): the page goes on.
        browser::stderr_log("pages")("an engine process ended (kind " + std::to_string(static_cast<int>(kind)) +
                                     "); the engine carries on");
        return;
    }
  }

  void probe_responsiveness() {
    if (m_probing || !m_web_view) return;
    auto probe = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>([alive = m_alive, this](HRESULT, LPCWSTR) {
      if (!*alive) return S_OK;
      return on_event([&] {
        if (!std::exchange(m_probing, false)) return;
        m_hangs.responsiveness_changed(true);
      });
    });
    if (probe && SUCCEEDED(m_web_view->ExecuteScript(L"0", probe.get()))) m_probing = true;
  }

  void browser_process_exited() {
    if (m_restarts.browser_process_ended() == browser::EngineRestarts::Decision::restart) {
      browser::stderr_log("pages")("the engine ended; it is started over");
      start_over();
    } else {
      ask_to_start_over();
    }
  }

  // The person chooses: the engine once more, or the window closes (as its close box does).
  void ask_to_start_over() {
    const HWND owner = GetAncestor(m_parent, GA_ROOT);
    const bool again = m_ask(owner);
    if (m_destroyed) return;
    if (!again) {
      PostMessageW(owner, WM_CLOSE, 0, 0);
      return;
    }
    m_restarts.restarted_on_request();
    start_over();
  }

  // A new environment and controller in the same window, asked for what the host asked of the
  // first, then the start address. A failure leaves the person the choice again.
  void start_over() {
    unsubscribe();
    // Closed by the engine already; Close on a closed controller changes nothing.
    if (m_controller) m_controller->Close();
    m_web_view.reset();
    m_controller.reset();
    auto made = m_restart(m_parent, m_environment);
    if (m_destroyed) {
      if (made) made->controller->Close();
      return;
    }
    Result<void> replayed = made ? adopt(std::move(*made)) : Result<void>(std::unexpected(made.error()));
    if (m_destroyed) return;
    if (!replayed) {
      browser::stderr_log("pages")("the engine could not be started over: " + replayed.error().message);
      ask_to_start_over();
    }
  }

  Result<void> adopt(Webview2Engine engine) {
    m_environment = std::move(engine.environment);
    m_controller = std::move(engine.controller);
    com_ptr<ICoreWebView2> web_view;
    HRESULT got = m_controller->get_CoreWebView2(web_view.put());
    if (SUCCEEDED(got) && !web_view) got = E_POINTER;
    if (auto ok = checked(got); !ok) return ok;
    m_web_view = std::move(web_view);
    relayout();
    if (m_drops_taken) {
      if (auto ok = drops_off(); !ok) return ok;
    }
    if (m_settings) {
      if (auto ok = apply(*m_settings); !ok) return ok;
    }
    if (m_subscribed) {
      if (auto ok = subscribe(); !ok) return ok;
    }
    for (const auto& script : m_scripts) {
      if (auto ok = add_script(script); !ok) return ok;
    }
    for (const auto& scheme : m_scheme_order) {
      if (auto ok = filter_scheme(scheme); !ok) return ok;
    }
    if (m_start_url) {
      if (auto ok = checked(m_web_view->Navigate(base::win32::to_wide(*m_start_url).c_str())); !ok) return ok;
    }
    // The keys go to the page again where the window is the user's.
    if (GetActiveWindow() == GetAncestor(m_parent, GA_ROOT)) move_focus();
    return {};
  }

  // Runs one engine event's work on the host's side. The host may destroy the view from inside
  // (a close request does); the view then lives on until the event returns.
  template <class Fn>
  HRESULT on_event(Fn&& work) {
    assert_ui_thread();
    if (m_destroyed) return S_OK;
    ++m_busy;
    std::forward<Fn>(work)();
    if (--m_busy == 0 && m_destroyed) delete this;
    return S_OK;
  }

  // add_X(handler, &token) of the web view, and its remove_X for later.
  template <class Handler, class Fn>
  Result<void> subscribe_to(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add)(Handler*, EventRegistrationToken*),
                            HRESULT (STDMETHODCALLTYPE ICoreWebView2::*remove)(EventRegistrationToken), Fn fn) {
    return subscribe_on(m_web_view, add, remove, std::move(fn));
  }
  template <class Source, class Handler, class Fn>
  Result<void> subscribe_on(const com_ptr<Source>& source,
                            HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                            HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken), Fn fn) {
    auto handler = make_callback<Handler>(std::move(fn));
    if (!handler) return std::unexpected(webview2_error(E_OUTOFMEMORY));
    EventRegistrationToken token{};
    if (auto ok = checked((source.get()->*add)(handler.get(), &token)); !ok) return ok;
    m_unsubscribe.push_back([source, remove, token] { (source.get()->*remove)(token); });
    return {};
  }

  Result<void> subscribe() {
    // A page asked to close its window.
    auto closing = subscribe_to<ICoreWebView2WindowCloseRequestedEventHandler>(
        &ICoreWebView2::add_WindowCloseRequested, &ICoreWebView2::remove_WindowCloseRequested,
        [this](ICoreWebView2*, IUnknown*) {
          return on_event([&] {
            if (m_events.close_requested) m_events.close_requested();
          });
        });
    if (!closing) return closing;
    auto loading = subscribe_to<ICoreWebView2ContentLoadingEventHandler>(
        &ICoreWebView2::add_ContentLoading, &ICoreWebView2::remove_ContentLoading,
        [this](ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
          ++*m_top_documents;
          return on_event([&] {
            // The engine's own error page (a crashed page's, before ours) is no page of the site.
            BOOL engine_error_page = FALSE;
            if (args == nullptr || FAILED(args->get_IsErrorPage(&engine_error_page)) || !engine_error_page) {
              m_errors.page_committed(committed_page());
            }
            if (m_events.load_started) m_events.load_started(current_url());
          });
        });
    if (!loading) return loading;
    auto completed = subscribe_to<ICoreWebView2NavigationCompletedEventHandler>(
        &ICoreWebView2::add_NavigationCompleted, &ICoreWebView2::remove_NavigationCompleted,
        [this](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
          return on_event([&] {
            if (m_events.load_finished) m_events.load_finished(current_url());
          });
        });
    if (!completed) return completed;
    auto starting = subscribe_to<ICoreWebView2NavigationStartingEventHandler>(
        &ICoreWebView2::add_NavigationStarting, &ICoreWebView2::remove_NavigationStarting,
        [this](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
          return on_event([&] {
            if (!m_events.navigation_starting || args == nullptr) return;
            const std::string url = engine_text([&](LPWSTR* uri) { return args->get_Uri(uri); });
            if (!m_events.navigation_starting(url)) args->put_Cancel(TRUE);
          });
        });
    if (!starting) return starting;
    // Nothing can open a window here, so every request is handled (by opening nothing), even
    // when the host has no say.
    auto new_window = subscribe_to<ICoreWebView2NewWindowRequestedEventHandler>(
        &ICoreWebView2::add_NewWindowRequested, &ICoreWebView2::remove_NewWindowRequested,
        [this](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
          if (args != nullptr) args->put_Handled(TRUE);
          return on_event([&] {
            if (!m_events.new_window_requested || args == nullptr) return;
            m_events.new_window_requested(engine_text([&](LPWSTR* uri) { return args->get_Uri(uri); }));
          });
        });
    if (!new_window) return new_window;
    auto message = subscribe_to<ICoreWebView2WebMessageReceivedEventHandler>(
        &ICoreWebView2::add_WebMessageReceived, &ICoreWebView2::remove_WebMessageReceived,
        [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
          return on_event([&] { on_web_message(args, {}, m_top_documents); });
        });
    if (!message) return message;
    // Child frames post on their own frame objects, which exist from the runtime version that has
    // ICoreWebView2_4 (frames) and ICoreWebView2Frame2 (their messages) on.
    if (const auto web_view4 = m_web_view.query<ICoreWebView2_4>()) {
      auto frames = subscribe_on<ICoreWebView2_4, ICoreWebView2FrameCreatedEventHandler>(
          web_view4, &ICoreWebView2_4::add_FrameCreated, &ICoreWebView2_4::remove_FrameCreated,
          [this](ICoreWebView2*, ICoreWebView2FrameCreatedEventArgs* args) {
            return on_event([&] { on_frame_created(args); });
          });
      if (!frames) return frames;
    }
    // Alt+F4 in the page closes the window. With the focus in the engine's window, which lives in
    // the engine's own process, the system key reaches this program only as this event, and some
    // hosts are known not to close by themselves; the window is told as its system menu would.
    auto keys = subscribe_on<ICoreWebView2Controller, ICoreWebView2AcceleratorKeyPressedEventHandler>(
        m_controller, &ICoreWebView2Controller::add_AcceleratorKeyPressed,
        &ICoreWebView2Controller::remove_AcceleratorKeyPressed,
        [this](ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
          COREWEBVIEW2_KEY_EVENT_KIND kind{};
          UINT key = 0;
          if (args == nullptr || FAILED(args->get_KeyEventKind(&kind)) || FAILED(args->get_VirtualKey(&key)) ||
              kind != COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN || key != VK_F4) {
            return S_OK;
          }
          args->put_Handled(TRUE);
          HWND parent = nullptr;
          if (SUCCEEDED(m_controller->get_ParentWindow(&parent)) && parent != nullptr) {
            PostMessageW(GetAncestor(parent, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
          }
          return S_OK;
        });
    if (!keys) return keys;
    auto failed = subscribe_to<ICoreWebView2ProcessFailedEventHandler>(
        &ICoreWebView2::add_ProcessFailed, &ICoreWebView2::remove_ProcessFailed,
        [this](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
          return on_event([&] { on_process_failed(args); });
        });
    if (!failed) return failed;
    return subscribe_to<ICoreWebView2WebResourceRequestedEventHandler>(
        &ICoreWebView2::add_WebResourceRequested, &ICoreWebView2::remove_WebResourceRequested,
        [this](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
          return on_event([&] { on_resource_requested(args); });
        });
  }

  void unsubscribe() {
    for (const auto& frame : std::exchange(m_frames, {})) frame.unsubscribe();
    for (auto it = m_unsubscribe.rbegin(); it != m_unsubscribe.rend(); ++it) (*it)();
    m_unsubscribe.clear();
  }

  std::string current_url() const {
    return engine_text([&](LPWSTR* source) { return m_web_view->get_Source(source); });
  }

  // A text posted by the top document (no frame) or by a child frame; other kinds of messages
  // (JSON values posted by other code of the page) are not the channel's.
  void on_web_message(ICoreWebView2WebMessageReceivedEventArgs* args, com_ptr<ICoreWebView2Frame2> frame,
                      DocumentCount documents) {
    if (!m_events.web_message || args == nullptr) return;
    base::win32::co_task_text text;
    const HRESULT got = args->TryGetWebMessageAsString(text.put());
    if (FAILED(got)) return;
    WebMessage message;
    // The runtime's copy is already made; the length is checked before the UTF-8 one.
    if (const std::size_t units = text.length(); !bridge::Bridge::may_be_message(units)) {
      message.too_long = units;
    } else {
      message.text = text.utf8();
    }
    // The document that posted it, on the top-level and on the frame events alike.
    base::win32::co_task_text source;
    if (SUCCEEDED(args->get_Source(source.put())) && source.get() != nullptr) message.sender_url = source.utf8();
    m_events.web_message(std::move(message), make_message_replier(m_web_view, std::move(frame), std::move(documents)));
  }

  void on_frame_created(ICoreWebView2FrameCreatedEventArgs* args) {
    if (args == nullptr) return;
    com_ptr<ICoreWebView2Frame> frame;
    if (FAILED(args->get_Frame(frame.put())) || !frame) return;
    const auto frame2 = frame.query<ICoreWebView2Frame2>();
    if (!frame2) return;  // its page can post nothing to the host
    FrameEntry entry;
    entry.frame = frame2;
    ICoreWebView2Frame2* const key = frame2.get();
    auto on_message = make_callback<ICoreWebView2FrameWebMessageReceivedEventHandler>(
        [this, key](ICoreWebView2Frame*, ICoreWebView2WebMessageReceivedEventArgs* message) {
          return on_event([&] {
            for (const auto& known : m_frames) {
              if (known.frame.get() == key) return on_web_message(message, known.frame, known.documents);
            }
          });
        });
    auto on_destroyed = make_callback<ICoreWebView2FrameDestroyedEventHandler>([this, key](ICoreWebView2Frame*, IUnknown*) {
      return on_event([&] { forget_frame(key); });
    });
    // Each document the frame commits is counted: an answer goes only to the one that asked.
    auto on_loading = make_callback<ICoreWebView2FrameContentLoadingEventHandler>(
        [documents = entry.documents](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
          ++*documents;
          return S_OK;
        });
    if (!on_message || !on_destroyed || !on_loading) return;
    if (FAILED(frame2->add_WebMessageReceived(on_message.get(), &entry.message))) return;
    if (FAILED(frame->add_Destroyed(on_destroyed.get(), &entry.destroyed))) {
      frame2->remove_WebMessageReceived(entry.message);
      return;
    }
    if (FAILED(frame2->add_ContentLoading(on_loading.get(), &entry.loading))) {
      frame2->remove_WebMessageReceived(entry.message);
      frame->remove_Destroyed(entry.destroyed);
      return;
    }
    // The web view reports only its own child frames; frames inside them come from their parent.
    if (const auto frame7 = frame.query<ICoreWebView2Frame7>()) {
      auto on_child = make_callback<ICoreWebView2FrameChildFrameCreatedEventHandler>(
          [this](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* child) {
            return on_event([&] { on_frame_created(child); });
          });
      if (on_child && SUCCEEDED(frame7->add_FrameCreated(on_child.get(), &entry.children))) entry.parent = frame7;
    }
    m_frames.push_back(std::move(entry));
  }

  void forget_frame(ICoreWebView2Frame2* key) {
    for (auto it = m_frames.begin(); it != m_frames.end(); ++it) {
      if (it->frame.get() != key) continue;
      const FrameEntry entry = std::move(*it);
      m_frames.erase(it);
      entry.unsubscribe();
      return;
    }
  }

  // Only our filters send requests here. One the host cannot be asked about still gets an
  // answer (the responder's unanswered one) rather than going on to the network.
  void on_resource_requested(ICoreWebView2WebResourceRequestedEventArgs* args) {
    if (args == nullptr) return;
    com_ptr<ICoreWebView2Deferral> deferral;
    if (FAILED(args->GetDeferral(deferral.put()))) deferral.reset();
    auto responder = make_scheme_responder(
        m_environment, com_ptr<ICoreWebView2WebResourceRequestedEventArgs>::ref(args), std::move(deferral));
    com_ptr<ICoreWebView2WebResourceRequest> request;
    if (FAILED(args->get_Request(request.put())) || !request) return;
    auto http = read_web_resource_head(request.get());
    if (!http) return;
    if (answer_pending_page(*http, *responder)) return;
    auto scheme = scheme_of_request_url(http->url);
    if (!scheme || !m_schemes.contains(*scheme) || !m_events.scheme_request) return;
    com_ptr<IStream> content;
    if (FAILED(request->get_Content(content.put()))) return;
    // The body is read only when the host asks, which it does once the bridge key is found right,
    // and then only up to the bridge's limit.
    SchemeRequest scheme_request{std::move(*scheme), std::move(*http), {}, {}};
    if (content) {
      scheme_request.read_body = [content] {
        return read_request_body(content.get(), bridge::Bridge::kMaxRequestBodyBytes);
      };
      scheme_request.measure_body = [content] { return measure_request_body(content.get()); };
    }
    m_events.scheme_request(std::move(scheme_request), std::move(responder));
  }

  com_ptr<ICoreWebView2Environment> m_environment;
  com_ptr<ICoreWebView2Controller> m_controller;
  com_ptr<ICoreWebView2> m_web_view;
  HWND m_parent;
  Webview2Restart m_restart;
  AskRestart m_ask;
  // What the host asked for, for an engine started over.
  bool m_drops_taken = false;
  std::optional<EngineSettings> m_settings;
  std::vector<std::string> m_scripts;
  std::vector<std::string> m_scheme_order;
  std::optional<std::string> m_start_url;
  std::optional<PixelRect> m_bounds;
  // The page rules and what they draw with; the rules go first, then their timers and notice.
  NoticeBar m_notices;
  browser::QuestionSlot m_notice_slot = browser::QuestionSlot::unresponsive;
  ThreadTimers m_timers;
  browser::Questions m_questions;
  browser::ErrorPages m_errors;
  browser::HungPages m_hangs;
  browser::EngineRestarts m_restarts;
  std::optional<PendingPage> m_pending_page;
  std::optional<ServedPage> m_served_page;
  browser::LoadId m_last_load = 0;
  bool m_probing = false;  // a script waits to tell that the page answers again
  // False once the view is deleted: completions the engine may still run check it.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  EngineEvents m_events;
  bool m_subscribed = false;
  bool m_destroyed = false;
  int m_busy = 0;  // events of ours running, and waits of ours: each keeps the view alive
  std::vector<Unsubscribe> m_unsubscribe;
  std::vector<FrameEntry> m_frames;
  // The documents the top of the view has held (see FrameEntry::documents).
  std::shared_ptr<std::uint64_t> m_top_documents = std::make_shared<std::uint64_t>(0);
  std::set<std::string, std::less<>> m_schemes;
};

}  // namespace

Result<WebEngine*> make_webview2_view(com_ptr<ICoreWebView2Environment> environment,
                                      com_ptr<ICoreWebView2Controller> controller, HWND parent,
                                      Webview2Restart restart, AskRestart ask) {
  com_ptr<ICoreWebView2> web_view;
  HRESULT got = controller->get_CoreWebView2(web_view.put());
  if (SUCCEEDED(got) && !web_view) got = E_POINTER;
  if (FAILED(got)) {
    controller->Close();
    return std::unexpected(webview2_error(got));
  }
  return new Webview2View(std::move(environment), std::move(controller), std::move(web_view), parent,
                          std::move(restart), std::move(ask));
}

}  // namespace lindra::shell::win32
