#pragma once

// Fake WebView2 runtime objects for the adapter's tests: each implements the SDK's own interfaces
// (through the stubs that webview2_stubs.py makes from WebView2.h) and records every call it
// gets, in order, with its values. Test code only.
#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell/win32/com_ptr.hpp"
#include "shell/win32/webview2_backend.hpp"
#include "webview2_stubs.hpp"

namespace lindra::testing::webview2 {

using shell::win32::com_ptr;

// What the fakes saw, and how the fake runtime behaves.
struct FakeRuntime {
  FakeRuntime();
  ~FakeRuntime();
  FakeRuntime(const FakeRuntime&) = delete;
  FakeRuntime& operator=(const FakeRuntime&) = delete;

  // The newest version of each interface group the runtime offers.
  int environment_version = 10;
  int controller_version = 4;
  int settings_version = 9;
  int web_view_version = 22;
  int frame_version = 7;
  // A call (its name, as recorded before the first space) that answers E_FAIL; or, with the
  // suffix " completion", an asynchronous creation whose completion reports E_FAIL.
  std::string fail_at;
  // An asynchronous creation ("environment", "controller", "script") that posts WM_QUIT
  // instead of completing.
  std::string quit_at;
  // An asynchronous creation during which the user closes the main window (WM_CLOSE from the
  // message loop, as a click on the close box); it completes afterwards unless `close_silently`
  // (the engine never answers).
  std::string close_at;
  bool close_silently = false;
  // The window closed at `close_at`: the newest top-level window of this thread of the program's
  // class when none is given.
  HWND main_window = nullptr;

  std::vector<std::string> calls;
  std::vector<std::string> unexpected;  // stub methods called
  std::vector<std::wstring> scripts;    // AddScriptToExecuteOnDocumentCreated, in order
  int live_objects = 0;                 // fake COM objects not yet destroyed
  int handlers_left = 0;                // event handlers still registered when their source went

  class FakeWebView* web_view = nullptr;  // the newest, while it lives
  class FakeController* controller = nullptr;  // the newest, while it lives
  std::wstring source = L"https://lms.example/";
  // The top document that posts messages, where it is not yet (or no longer) what `source` says.
  std::optional<std::wstring> document_source;

  // Records a call; E_FAIL when it is the one to fail.
  HRESULT step(std::string call);
  // Whether the asynchronous creation `what` is to fail or quit.
  HRESULT completion_result(const std::string& what) const;
  // Runs `work` from the thread's message loop, as the engine completes its creations.
  void post(std::function<void()> work);
  // The engine's answer to the asynchronous creation `what`, run from the message loop: after the
  // main window's close when `what` is close_at, never when that close is silent or `what` is
  // quit_at (which posts WM_QUIT instead).
  void complete(const std::string& what, std::function<void()> answer);
  // Forgets posted work that never ran (a wait that ended early).
  void drop_pending() { m_pending.clear(); }
  // Sends the main window WM_CLOSE, recording "main window closed".
  void close_main_window();

  // The loader's entry point over these fakes.
  shell::win32::CreateEnvironmentFunction entry();

  // Internal: the message-only window that runs posted work.
  void run_posted();

 private:
  HWND m_window = nullptr;
  std::deque<std::function<void()>> m_pending;
};

// IUnknown for a fake whose interfaces form one chain (`Stub` derives from the newest); it
// answers the chain's identifiers given in `iids`.
template <class Stub>
class Fake : public Stub {
 public:
  Fake(FakeRuntime& runtime, std::vector<const IID*> iids) : m(runtime), m_iids(std::move(iids)) { ++m.live_objects; }
  Fake(const Fake&) = delete;
  Fake& operator=(const Fake&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    bool known = riid == IID_IUnknown;
    for (const IID* iid : m_iids) known = known || riid == *iid;
    if (!known) return E_NOINTERFACE;
    *object = static_cast<Stub*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  ULONG references() const { return m_references; }

 protected:
  virtual ~Fake() { --m.live_objects; }
  FakeRuntime& m;

 private:
  std::vector<const IID*> m_iids;
  ULONG m_references = 1;
};

// Handlers of one event, by registration token.
template <class Handler>
class HandlerList {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_INVALIDARG;
    token->value = ++m_last;
    m_handlers.emplace(token->value, com_ptr<Handler>::ref(handler));
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    m_handlers.erase(token.value);
    return S_OK;
  }
  template <class... Args>
  void fire(Args... args) {
    // A copy: a handler may remove itself (or others) while it runs.
    const auto handlers = m_handlers;
    for (const auto& [token, handler] : handlers) handler->Invoke(args...);
  }
  std::size_t size() const { return m_handlers.size(); }

 private:
  std::int64_t m_last = 0;
  std::map<std::int64_t, com_ptr<Handler>> m_handlers;
};

std::wstring wide(std::string_view text);
std::string narrow(std::wstring_view text);
// A copy of `text` in memory from CoTaskMemAlloc, as the engine hands out text.
LPWSTR co_text(std::wstring_view text);

class FakeSettings final : public Fake<StubICoreWebView2Settings9> {
 public:
  explicit FakeSettings(FakeRuntime& runtime);
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_IsNonClientRegionSupportEnabled(BOOL value) override;
};

class FakeFrame final : public Fake<StubICoreWebView2Frame7> {
 public:
  FakeFrame(FakeRuntime& runtime, std::string name);
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* handler,
                                             EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                                   EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler,
                                          EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_Destroyed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                                               EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;

  // The frame's page posts `message` (a string, or a JSON value that is not one when `json`).
  void post(std::wstring_view message, bool json = false);
  // The frame commits a new document.
  void content_loading();
  std::wstring source = L"https://lms.example/frame";  // the frame's document
  void destroy();
  // A frame inside this one.
  com_ptr<FakeFrame> child_created(std::string name);
  std::size_t handler_count() const {
    return m_messages.size() + m_destroyed.size() + m_children.size() + m_loading.size();
  }

 private:
  ~FakeFrame() override;
  std::string m_name;
  HandlerList<ICoreWebView2FrameWebMessageReceivedEventHandler> m_messages;
  HandlerList<ICoreWebView2FrameDestroyedEventHandler> m_destroyed;
  HandlerList<ICoreWebView2FrameChildFrameCreatedEventHandler> m_children;
  HandlerList<ICoreWebView2FrameContentLoadingEventHandler> m_loading;
};

// A web resource request as the engine hands it to the event, with the response set on it.
struct ResourceExchange {
  std::wstring method;
  std::wstring uri;
  std::vector<std::pair<std::wstring, std::wstring>> headers;
  std::string body;
  // A body of this many spaces instead, made as it is read and kept nowhere, and how many of its
  // bytes the adapter read.
  std::size_t generated_body_bytes = 0;
  std::size_t body_bytes_read = 0;
  // Filled when the adapter answers.
  bool deferral_completed = false;
  std::optional<int> status;
  std::wstring reason;
  std::wstring response_headers;
  std::string response_body;
};

class FakeWebView final : public Fake<StubICoreWebView2_22> {
 public:
  explicit FakeWebView(FakeRuntime& runtime);

  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
      LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) override;

#define LINDRA_FAKE_EVENT(Event, Handler)                                                                      \
  HRESULT STDMETHODCALLTYPE add_##Event(Handler* handler, EventRegistrationToken* token) override;            \
  HRESULT STDMETHODCALLTYPE remove_##Event(EventRegistrationToken token) override;
  LINDRA_FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler)
  LINDRA_FAKE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler)
  LINDRA_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler)
  LINDRA_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler)
  LINDRA_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler)
  LINDRA_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler)
  LINDRA_FAKE_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler)
  LINDRA_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler)
  LINDRA_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler)
#undef LINDRA_FAKE_EVENT

  // What the engine raises; each returns what the adapter set on the event's arguments.
  void close_requested();
  // `error_page`: the engine's own error page commits.
  void content_loading(bool error_page = false);
  // A process of the engine failed, as the engine reports it (the reason where the runtime
  // gives one).
  void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                      COREWEBVIEW2_PROCESS_FAILED_REASON reason = COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED);
  // Runs the page's scripts whose result the adapter waits for (the page answers); how many.
  std::size_t answer_scripts();
  void navigation_completed();
  bool navigation_starting(std::wstring_view uri);  // false: cancelled
  bool new_window_requested(std::wstring_view uri);  // true: handled
  void message(std::wstring_view text, bool json = false);
  com_ptr<FakeFrame> frame_created(std::string name);
  // The request stays with its arguments; `exchange` is filled when it is answered.
  void resource_requested(std::shared_ptr<ResourceExchange> exchange);

  std::size_t handler_count() const;

 private:
  ~FakeWebView() override;
  HandlerList<ICoreWebView2WindowCloseRequestedEventHandler> m_close;
  HandlerList<ICoreWebView2ContentLoadingEventHandler> m_loading;
  HandlerList<ICoreWebView2NavigationCompletedEventHandler> m_completed;
  HandlerList<ICoreWebView2NavigationStartingEventHandler> m_starting;
  HandlerList<ICoreWebView2NewWindowRequestedEventHandler> m_new_window;
  HandlerList<ICoreWebView2WebMessageReceivedEventHandler> m_messages;
  HandlerList<ICoreWebView2FrameCreatedEventHandler> m_frames;
  HandlerList<ICoreWebView2WebResourceRequestedEventHandler> m_resources;
  HandlerList<ICoreWebView2ProcessFailedEventHandler> m_failed;
  std::vector<com_ptr<ICoreWebView2ExecuteScriptCompletedHandler>> m_awaited;
};

// The controller puts a window of the engine's own (class kFakeEngineWindowClass) into the window
// it is made in, and MoveFocus gives that window the keyboard focus, as the engine's does.
inline constexpr wchar_t kFakeEngineWindowClass[] = L"LindraFakeWebView2Engine";

class FakeController final : public Fake<StubICoreWebView2Controller4> {
 public:
  FakeController(FakeRuntime& runtime, HWND parent);
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** web_view) override;
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override;
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override;
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override;
  HRESULT STDMETHODCALLTYPE Close() override;
  HRESULT STDMETHODCALLTYPE put_AllowExternalDrop(BOOL value) override;
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parent) override;
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                      EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken token) override;
  HWND engine_window() const { return m_engine_window; }
  // A key pressed with the focus in the page, as the engine reports it; whether a handler took it.
  bool accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key);

 private:
  ~FakeController() override;
  HWND m_parent;
  HandlerList<ICoreWebView2AcceleratorKeyPressedEventHandler> m_keys;
  com_ptr<FakeWebView> m_web_view;
  HWND m_engine_window = nullptr;
};

class FakeControllerOptions final : public Fake<StubICoreWebView2ControllerOptions3> {
 public:
  explicit FakeControllerOptions(FakeRuntime& runtime);
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override;
  HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) override;
};

class FakeEnvironment final : public Fake<StubICoreWebView2Environment10> {
 public:
  explicit FakeEnvironment(FakeRuntime& runtime);
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) override;
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions* options,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;

 private:
  void complete_controller(HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler);
};

}  // namespace lindra::testing::webview2
