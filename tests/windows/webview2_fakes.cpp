/*
 * Stands in for the WebView2 runtime inside the test process, so that an adapter can be driven
 * without a browser engine. Work starts in the function that `entry` returns and goes from
 * environment to controller to web view, with completions queued by `FakeRuntime::post` and run
 * from a hidden window's messages, so the test thread must pump messages for them to arrive. Most
 * calls pass through `FakeRuntime::step`, which logs them as text and fails the one the test has
 * chosen. Tests raise events through methods such as `FakeWebView::message`, which build an
 * argument object and pass it to the registered handlers. The objects share one `FakeRuntime` by
 * reference, so it has to outlive them, and a `ResourceExchange` carries a request and its answer
 * between the test and the objects made for it.
 */
#include <cstring>
#include "webview2_fakes.hpp"

#include <cstdio>
#include <memory>
#include <string_view>

#include "base/win32/wide.hpp"

namespace {
// Set by the `FakeRuntime` constructor and cleared by its destructor. It serves the two free
// functions that have no object to ask: `lindra_webview2_unexpected_call` and `post_proc`. It
// holds a single pointer, so tests should keep one runtime alive at a time.
lindra::testing::webview2::FakeRuntime* g_runtime = nullptr;
constexpr wchar_t kPostClass[] = L"LindraFakeWebView2Runtime";
// Lies in the WM_APP range, which Windows leaves to applications, so no system message can be
// taken for it. It carries no data: one message stands for one entry of `m_pending`.
constexpr UINT kRunPosted = WM_APP + 17;
}  // namespace

// Every stub method the adapter calls lands here: a call no fake expected.
HRESULT lindra_webview2_unexpected_call(const char* method) {
  // With no runtime alive the call goes unrecorded, but the caller still gets E_NOTIMPL.
  if (g_runtime != nullptr) g_runtime->unexpected.emplace_back(method);
  return E_NOTIMPL;
}

namespace lindra::testing::webview2 {
namespace {

// BOOL is an int, so any nonzero value is logged as "1"; TRUE and 2 give the same text.
std::string flag(BOOL value) { return value ? "1" : "0"; }

// Adopts the raw pointer instead of referencing it, so the object must start with its creator's
// reference already counted. Calling `detach` on the result hands that one reference to a COM out
// parameter.
template <class T, class... Args>
com_ptr<T> make(Args&&... args) {
  return com_ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

// Identifiers a fake answers: its chain up to `version`.
std::vector<const IID*> chain(std::initializer_list<const IID*> iids, int version) {
  std::vector<const IID*> answered;
  int level = 0;
  for (const IID* iid : iids) {
    // The level is raised before it is compared, so `version` is the number of interfaces
    // answered: with three identifiers, 2 gives the first two, 0 gives none and 9 gives all three.
    // The list must therefore run from the oldest interface to the newest.
    if (++level > version) break;
    answered.push_back(iid);
  }
  return answered;
}

// Reports into the shared exchange, so a test can still see the completion after the deferral
// itself has been released.
class FakeDeferral final : public Fake<StubICoreWebView2Deferral> {
 public:
  FakeDeferral(FakeRuntime& runtime, std::shared_ptr<ResourceExchange> exchange)
      : Fake(runtime, {&IID_ICoreWebView2Deferral}), m_exchange(std::move(exchange)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    // Set before the step, so the flag is true even when the test makes this call fail.
    m_exchange->deferral_completed = true;
    return m.step("deferral.Complete");
  }

 private:
  std::shared_ptr<ResourceExchange> m_exchange;
};

// Walks its own copy of the headers and starts on the first one, so a caller reads before it
// moves.
class FakeHeaderIterator final : public Fake<StubICoreWebView2HttpHeadersCollectionIterator> {
 public:
  FakeHeaderIterator(FakeRuntime& runtime, std::vector<std::pair<std::wstring, std::wstring>> headers)
      : Fake(runtime, {&IID_ICoreWebView2HttpHeadersCollectionIterator}), m_headers(std::move(headers)) {}
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    // Past the last header neither out pointer is written, so the caller must not read or free
    // them after this error.
    if (m_next >= m_headers.size()) return E_INVALIDARG;
    *name = co_text(m_headers[m_next].first);
    *value = co_text(m_headers[m_next].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* has) override {
    *has = m_next < m_headers.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* has) override {
    // The index stops at the size and cannot run past it. With two headers, the first MoveNext
    // gives TRUE, the second FALSE, and further calls stay at FALSE.
    if (m_next < m_headers.size()) ++m_next;
    *has = m_next < m_headers.size();
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> m_headers;
  std::size_t m_next = 0;
};

class FakeRequestHeaders final : public Fake<StubICoreWebView2HttpRequestHeaders> {
 public:
  FakeRequestHeaders(FakeRuntime& runtime, std::vector<std::pair<std::wstring, std::wstring>> headers)
      : Fake(runtime, {&IID_ICoreWebView2HttpRequestHeaders}), m_headers(std::move(headers)) {}
  // Each call makes a new iterator at the first header, so two walks do not disturb each other.
  // The caller owns the returned reference.
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator** iterator) override {
    *iterator = make<FakeHeaderIterator>(m, m_headers).detach();
    return S_OK;
  }

 private:
  std::vector<std::pair<std::wstring, std::wstring>> m_headers;
};

// A request body of `exchange.generated_body_bytes` spaces, made as it is read; it counts what is read.
class GeneratedStream final : public IStream {
 public:
  // The class is no `Fake`: its reads are not logged and it counts its own references. Its
  // position is `body_bytes_read` in the exchange, so a second stream over the same exchange goes
  // on where the first one stopped.
  explicit GeneratedStream(std::shared_ptr<ResourceExchange> exchange) : m_exchange(std::move(exchange)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // A stream may be asked for by its base interfaces as well; all three share this one pointer.
    if (iid == IID_IUnknown || iid == IID_ISequentialStream || iid == IID_IStream) {
      AddRef();
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // A plain counter, not an interlocked one, so the stream has to stay on one thread.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }
  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG size, ULONG* read) override {
    // What is left is derived from the shared count. For a body of 5000 bytes read in chunks of
    // 4096, the first read gives 4096, the second 904 and the third 0.
    const std::size_t left = m_exchange->generated_body_bytes - m_exchange->body_bytes_read;
    const ULONG got = static_cast<ULONG>(std::min<std::size_t>(size, left));
    std::memset(buffer, ' ', got);
    m_exchange->body_bytes_read += got;
    if (read != nullptr) *read = got;
    // S_FALSE tells of a short read and is still a success code, so a FAILED test does not end a
    // reading loop. The reader has to look at the count, since a short read may carry bytes.
    return got == size ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    // The whole size, not what is left to read, so a reader can judge the body by its length
    // before it reads a byte. The name in the structure stays null, which leaves the caller
    // nothing to free.
    stat->cbSize.QuadPart = m_exchange->generated_body_bytes;
    return S_OK;
  }
  // From here on each call is refused: the stream can only be read forwards, and a reader that
  // tries to rewind or clone it gets an error.
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER, DWORD, ULARGE_INTEGER*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

 private:
  // Starts with the creator's reference, which `FakeRequest::get_Content` passes straight to its
  // caller.
  ULONG m_references = 1;
  std::shared_ptr<ResourceExchange> m_exchange;
};

// A view of the exchange as the engine's request object. Its getters do not go through `step`, so
// they leave no trace in the log and cannot be chosen to fail.
class FakeRequest final : public Fake<StubICoreWebView2WebResourceRequest> {
 public:
  FakeRequest(FakeRuntime& runtime, std::shared_ptr<ResourceExchange> exchange)
      : Fake(runtime, {&IID_ICoreWebView2WebResourceRequest}), m_exchange(std::move(exchange)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(m_exchange->uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_text(m_exchange->method);
    return S_OK;
  }
  // The engine gives no stream for a request without a body.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = nullptr;
    // A generated body wins over `body` when both are set. It lets a test offer a huge request
    // without holding its bytes in memory.
    if (m_exchange->generated_body_bytes != 0) {
      *content = new GeneratedStream(m_exchange);
      return S_OK;
    }
    // Success with a null stream, so the caller has to test the pointer and not just the result.
    if (m_exchange->body.empty()) return S_OK;
    com_ptr<IStream> stream;
    // TRUE makes the stream free its memory block with its last reference, so nothing else has to
    // own the block.
    CreateStreamOnHGlobal(nullptr, TRUE, stream.put());
    ULONG written = 0;
    stream->Write(m_exchange->body.data(), static_cast<ULONG>(m_exchange->body.size()), &written);
    // Writing leaves the position at the end. Without the rewind the reader would get no bytes
    // from a body that is there.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    *content = stream.detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = make<FakeRequestHeaders>(m, m_exchange->headers).detach();
    return S_OK;
  }

 private:
  std::shared_ptr<ResourceExchange> m_exchange;
};

// Holds what the adapter passed to `CreateWebResourceResponse` until
// `FakeResourceArgs::put_Response` copies it into the exchange.
class FakeResponse final : public Fake<StubICoreWebView2WebResourceResponse> {
 public:
  FakeResponse(FakeRuntime& runtime, com_ptr<IStream> content, int status, std::wstring reason, std::wstring headers)
      : Fake(runtime, {&IID_ICoreWebView2WebResourceResponse}),
        m_content(std::move(content)),
        m_status(status),
        m_reason(std::move(reason)),
        m_headers(std::move(headers)) {}
  // Adds a reference for the caller but hands out the same stream each time, so the read position
  // is shared: whoever reads after `read_all` starts at the end.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    *content = com_ptr<IStream>::ref(m_content.get()).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* status) override {
    *status = m_status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* reason) override {
    *reason = co_text(m_reason);
    return S_OK;
  }
  // Not an SDK call: the headers text as CreateWebResourceResponse got it.
  const std::wstring& headers_text() const { return m_headers; }

 private:
  com_ptr<IStream> m_content;
  int m_status;
  std::wstring m_reason;
  std::wstring m_headers;
};

// Gives the bytes from the current position to the end. A null stream gives an empty string, and a
// failing read ends the loop with the bytes gathered so far.
std::string read_all(IStream* stream) {
  std::string bytes;
  if (stream == nullptr) return bytes;
  char chunk[4096];
  for (;;) {
    ULONG got = 0;
    // The end is told by a count of zero, not by S_FALSE, because a last short read returns
    // S_FALSE together with bytes that must be kept.
    if (FAILED(stream->Read(chunk, sizeof chunk, &got)) || got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

// Ties the request, the response and the deferral of one event together through the shared
// exchange. Because each holds a shared pointer, an answer given after the event has returned
// still reaches the test.
class FakeResourceArgs final : public Fake<StubICoreWebView2WebResourceRequestedEventArgs> {
 public:
  FakeResourceArgs(FakeRuntime& runtime, std::shared_ptr<ResourceExchange> exchange)
      : Fake(runtime, {&IID_ICoreWebView2WebResourceRequestedEventArgs}), m_exchange(std::move(exchange)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = make<FakeRequest>(m, m_exchange).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    // A null response is only logged; the exchange keeps whatever it held before.
    if (response == nullptr) return m.step("args.put_Response null");
    int status = 0;
    LPWSTR reason = nullptr;
    com_ptr<IStream> content;
    response->get_StatusCode(&status);
    response->get_ReasonPhrase(&reason);
    response->get_Content(content.put());
    m_exchange->status = status;
    m_exchange->reason = reason != nullptr ? reason : L"";
    // The phrase was allocated by `co_text`, so it is the caller's to free with the COM allocator,
    // after the copy above is made.
    CoTaskMemFree(reason);
    // The SDK interface gives no plain text of the headers, so this goes to the concrete class.
    // The cast needs a response made by `FakeEnvironment::CreateWebResourceResponse`; an object of
    // another class would be misread here.
    m_exchange->response_headers = static_cast<FakeResponse*>(response)->headers_text();
    // Reads the stream to its end at once, so the test gets the bytes even if the adapter drops
    // the response right after this call.
    m_exchange->response_body = read_all(content.get());
    // The exchange is filled before the step, so a test that makes this call fail can still see
    // what was offered. The status comes after a space and is not part of the name that `fail_at`
    // is matched with.
    return m.step("args.put_Response " + std::to_string(status));
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    *deferral = make<FakeDeferral>(m, m_exchange).detach();
    return m.step("args.GetDeferral");
  }

 private:
  std::shared_ptr<ResourceExchange> m_exchange;
};

// Carries the handlers' decision back: `FakeWebView::navigation_starting` keeps its reference
// while they run and reads `cancelled` afterwards. If no handler speaks up, the navigation goes
// on.
class FakeNavigationArgs final : public Fake<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  FakeNavigationArgs(FakeRuntime& runtime, std::wstring uri)
      : Fake(runtime, {&IID_ICoreWebView2NavigationStartingEventArgs}), m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    // Several handlers may set this, and the last one to do so decides.
    m_cancel = cancel;
    return m.step("navigation.put_Cancel " + flag(cancel));
  }
  bool cancelled() const { return m_cancel; }

 private:
  std::wstring m_uri;
  bool m_cancel = false;
};

// Works as the navigation arguments do, with `handled` read by `FakeWebView::new_window_requested`
// after the handlers have run.
class FakeNewWindowArgs final : public Fake<StubICoreWebView2NewWindowRequestedEventArgs> {
 public:
  FakeNewWindowArgs(FakeRuntime& runtime, std::wstring uri)
      : Fake(runtime, {&IID_ICoreWebView2NewWindowRequestedEventArgs}), m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(m_uri);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    m_handled = handled;
    return m.step("new_window.put_Handled " + flag(handled));
  }
  bool handled() const { return m_handled; }

 private:
  std::wstring m_uri;
  bool m_handled = false;
};

// Brings the key event in and the handlers' verdict out. `put_Handled` is not logged here, unlike
// the one for new windows; the test learns the verdict from what `FakeController::accelerator_key`
// returns.
class FakeAcceleratorKeyArgs final : public Fake<StubICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  FakeAcceleratorKeyArgs(FakeRuntime& runtime, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key)
      : Fake(runtime, {&IID_ICoreWebView2AcceleratorKeyPressedEventArgs}), m_kind(kind), m_key(key) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    *kind = m_kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    *key = m_key;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    // Compared with FALSE so that any nonzero BOOL counts as handled.
    handled = value != FALSE;
    return S_OK;
  }
  bool handled = false;

 private:
  COREWEBVIEW2_KEY_EVENT_KIND m_kind;
  UINT m_key;
};

class FakeContentLoadingArgs final : public Fake<StubICoreWebView2ContentLoadingEventArgs> {
 public:
  FakeContentLoadingArgs(FakeRuntime& runtime, bool error_page)
      : Fake(runtime, {&IID_ICoreWebView2ContentLoadingEventArgs}), m_error_page(error_page) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override {
    *error_page = m_error_page ? TRUE : FALSE;
    return S_OK;
  }

 private:
  bool m_error_page;
};

// Implements the newer interface but answers both identifiers, so a handler given the older one
// can query for the newer one and read the reason.
class FakeProcessFailedArgs final : public Fake<StubICoreWebView2ProcessFailedEventArgs2> {
 public:
  FakeProcessFailedArgs(FakeRuntime& runtime, COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                        COREWEBVIEW2_PROCESS_FAILED_REASON reason)
      : Fake(runtime, {&IID_ICoreWebView2ProcessFailedEventArgs, &IID_ICoreWebView2ProcessFailedEventArgs2}),
        m_kind(kind),
        m_reason(reason) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = m_kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_PROCESS_FAILED_REASON* reason) override {
    *reason = m_reason;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND m_kind;
  COREWEBVIEW2_PROCESS_FAILED_REASON m_reason;
};

// Overrides no getter: a handler that reads a result from it lands in
// `lindra_webview2_unexpected_call`, so the event serves only to say that a navigation has ended.
class FakeNavigationCompletedArgs final : public Fake<StubICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit FakeNavigationCompletedArgs(FakeRuntime& runtime)
      : Fake(runtime, {&IID_ICoreWebView2NavigationCompletedEventArgs}) {}
};

// Used for messages from the web view and from frames; the sender passes in the source that suits
// it.
class FakeMessageArgs final : public Fake<StubICoreWebView2WebMessageReceivedEventArgs> {
 public:
  FakeMessageArgs(FakeRuntime& runtime, std::wstring message, bool json, std::wstring source)
      : Fake(runtime, {&IID_ICoreWebView2WebMessageReceivedEventArgs}),
        m_message(std::move(message)),
        m_json(json),
        m_source(std::move(source)) {}
  // The URL of the document that posted the message.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(m_source);
    return S_OK;
  }
  // The engine's answer for a posted value that is not a string.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    *text = nullptr;
    // The out pointer is already null here, so a caller that frees it without looking at the
    // result does no harm.
    if (m_json) return E_INVALIDARG;
    *text = co_text(m_message);
    return S_OK;
  }

 private:
  std::wstring m_message;
  bool m_json;
  std::wstring m_source;
};

// Serves both levels: frames of the page, from `FakeWebView::frame_created`, and frames within
// frames, from `FakeFrame::child_created`.
class FakeFrameCreatedArgs final : public Fake<StubICoreWebView2FrameCreatedEventArgs> {
 public:
  FakeFrameCreatedArgs(FakeRuntime& runtime, com_ptr<FakeFrame> frame)
      : Fake(runtime, {&IID_ICoreWebView2FrameCreatedEventArgs}), m_frame(std::move(frame)) {}
  // Adds a reference for the caller, so a handler can keep the frame after these arguments are
  // gone.
  HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override {
    *frame = com_ptr<ICoreWebView2Frame>::ref(m_frame.get()).detach();
    return S_OK;
  }

 private:
  com_ptr<FakeFrame> m_frame;
};

// Runs one queued piece of work for each message, so other messages of the thread can be handled
// between two pieces. Once the runtime is gone the message falls through to the default procedure,
// which ignores it.
LRESULT CALLBACK post_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunPosted && g_runtime != nullptr) {
    g_runtime->run_posted();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::wstring wide(std::string_view text) { return base::win32::to_wide(text); }
std::string narrow(std::wstring_view text) { return base::win32::to_utf8(text); }

// Makes a string the receiver must free with CoTaskMemFree, as COM out parameters require. "GET"
// takes four characters with its terminator, which is 8 bytes on Windows. An empty text gives an
// allocated empty string, not null.
LPWSTR co_text(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  text.copy(copy, text.size());
  // `copy` writes no terminator, so it is added by hand; the extra character in the size above is
  // for this.
  copy[text.size()] = L'\0';
  return copy;
}

// Leaves the runtime ready to queue work. The window belongs to the thread that runs this
// constructor, so completions arrive on that thread and only while it pumps messages.
FakeRuntime::FakeRuntime() {
  g_runtime = this;
  WNDCLASSEXW post_class{};
  post_class.cbSize = sizeof post_class;
  post_class.lpfnWndProc = post_proc;
  post_class.hInstance = GetModuleHandleW(nullptr);
  post_class.lpszClassName = kPostClass;
  RegisterClassExW(&post_class);  // fails harmlessly once registered
  // Registered here although the windows of this class are made later, by each `FakeController`
  // under its parent.
  WNDCLASSEXW engine_class{};
  engine_class.cbSize = sizeof engine_class;
  engine_class.lpfnWndProc = DefWindowProcW;
  engine_class.hInstance = GetModuleHandleW(nullptr);
  engine_class.lpszClassName = kFakeEngineWindowClass;
  RegisterClassExW(&engine_class);
  // A message-only window cannot be seen or enumerated, so it does not get in the way of code that
  // looks for top-level windows, such as `close_main_window`.
  m_window = CreateWindowExW(0, kPostClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
}

FakeRuntime::~FakeRuntime() {
  // Work that never ran is dropped first. It holds references to handlers, and letting those go
  // may release more objects, which still need the runtime's members.
  m_pending.clear();
  if (m_window != nullptr) DestroyWindow(m_window);
  // Cleared last, so an unexpected call made during the teardown above is still recorded.
  g_runtime = nullptr;
}

// Logs a call and decides its result. For "settings.put_IsScriptEnabled 0" the name is
// "settings.put_IsScriptEnabled" and the method "put_IsScriptEnabled", and `fail_at` may hold
// either. The short form matches that method on any object. A failed call is logged too.
HRESULT FakeRuntime::step(std::string call) {
  // Taken before `call` is moved into the log, after which its text may no longer be read. Without
  // a space the whole text is the name.
  const std::string name = call.substr(0, call.find(' '));
  calls.push_back(std::move(call));
  // With no dot, `find` gives npos and adding one wraps to 0, so the whole name is used, as for
  // "CreateCoreWebView2EnvironmentWithOptions".
  const std::string method = name.substr(name.find('.') + 1);
  return fail_at == name || fail_at == method ? E_FAIL : S_OK;
}

// The second place where a test can fail an operation: the call itself succeeds and the error
// comes through the handler. For "controller" this needs `fail_at` to be "controller completion",
// which does not match the call's own name in `step`.
HRESULT FakeRuntime::completion_result(const std::string& what) const {
  return fail_at == what + " completion" ? E_FAIL : S_OK;
}

// The entry is queued before its message is posted, so a message always finds the work it was sent
// for. Entries run in the order they were posted.
void FakeRuntime::post(std::function<void()> work) {
  m_pending.push_back(std::move(work));
  PostMessageW(m_window, kRunPosted, 0, 0);
}

// Delivers the answer to an asynchronous call, or lets a test break into the wait for it. Callers
// return before the answer runs, so nothing may rely on it having arrived when the call returns.
void FakeRuntime::complete(const std::string& what, std::function<void()> answer) {
  if (quit_at == what) {
    // The answer is dropped, so a caller waiting in a message loop gets WM_QUIT where it expected
    // its completion and has to stop waiting on its own.
    PostQuitMessage(3);
    return;
  }
  if (close_at == what) {
    // Queued ahead of the answer, so the window closes while the caller is still waiting and the
    // answer reaches an adapter that has already been closed.
    post([this] { close_main_window(); });
    // The answer never comes at all, so the waiting caller has to end its wait because of the
    // close.
    if (close_silently) return;
  }
  post(std::move(answer));
}

// Uses the window the test has named or else searches the current thread's windows, so it has to
// run on the thread that owns the main window.
void FakeRuntime::close_main_window() {
  HWND window = main_window;
  if (window == nullptr) {
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND candidate, LPARAM found) -> BOOL {
          wchar_t name[64] = {};
          GetClassNameW(candidate, name, 64);
          // TRUE goes on to the next window and FALSE ends the search, so the first match is the
          // one taken. With no match `window` stays null.
          if (std::wstring_view(name) != L"LindraWindow") return TRUE;
          *reinterpret_cast<HWND*>(found) = candidate;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&window));
  }
  // Logged even when no window is found, so the log shows when the close was attempted.
  calls.push_back("main window closed");
  // As a click on the close box: the message is handled while the engine is waited for.
  if (window != nullptr) SendMessageW(window, WM_CLOSE, 0, 0);
}

void FakeRuntime::run_posted() {
  // Guards against a message with no entry left for it.
  if (m_pending.empty()) return;
  // Taken out of the queue before it runs. The work may pump messages itself, for instance when a
  // handler waits for the next completion, and that enters this method again; the entry must not
  // be found a second time.
  auto work = std::move(m_pending.front());
  m_pending.pop_front();
  work();
}

// The returned function has the shape of the loader's entry point and keeps a plain pointer to the
// runtime, so it must not be called after the runtime is gone.
shell::win32::CreateEnvironmentFunction FakeRuntime::entry() {
  return [this](PCWSTR browser_folder, PCWSTR profile, ICoreWebView2EnvironmentOptions* options,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) -> HRESULT {
    // The options as the runtime reads them.
    LPWSTR arguments = nullptr;
    LPWSTR language = nullptr;
    options->get_AdditionalBrowserArguments(&arguments);
    options->get_Language(&language);
    // These starting values show up in the log when the options object does not answer the newer
    // interfaces, so a record of "extensions=1" can mean that nothing was set.
    BOOL extensions = TRUE;
    COREWEBVIEW2_SCROLLBAR_STYLE scroll_bars = COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY;
    com_ptr<ICoreWebView2EnvironmentOptions6> options6;
    com_ptr<ICoreWebView2EnvironmentOptions8> options8;
    // The options are the adapter's own object, so the newer settings are reached as the engine
    // reaches them, by asking for each interface and doing without it if it is refused.
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions6, reinterpret_cast<void**>(options6.put())))) {
      options6->get_AreBrowserExtensionsEnabled(&extensions);
    }
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions8, reinterpret_cast<void**>(options8.put())))) {
      options8->get_ScrollBarStyle(&scroll_bars);
    }
    // Puts all the options into one log entry so a test can compare them as one string. Null
    // folders are written as "null" to tell them from empty ones.
    const HRESULT result = step("CreateCoreWebView2EnvironmentWithOptions browser=" +
                                (browser_folder == nullptr ? std::string("null") : narrow(browser_folder)) +
                                " profile=" + (profile == nullptr ? std::string("null") : narrow(profile)) +
                                " arguments=" + narrow(arguments != nullptr ? arguments : L"") +
                                " language=" + narrow(language != nullptr ? language : L"") +
                                " extensions=" + flag(extensions) + " scrollbars=" + std::to_string(scroll_bars));
    // Freed before the result is looked at, so the failing path does not leak them.
    CoTaskMemFree(arguments);
    CoTaskMemFree(language);
    // A call that fails at once never invokes the handler; the caller has only this result to go
    // by.
    if (FAILED(result)) return result;
    // The caller may release its handler as soon as this function returns, so the queued work
    // holds a reference of its own.
    auto keep = com_ptr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::ref(handler);
    complete("environment", [this, keep] {
      const HRESULT completed = completion_result("environment");
      // Logged before the handler runs, so the calls the handler makes come after it in the log.
      calls.push_back("environment completed");
      auto environment = make<FakeEnvironment>(*this);
      // A failed completion passes a null environment, as a handler has to expect. On success the
      // local reference ends with this work, so the handler has to take its own to keep the
      // environment.
      keep->Invoke(completed, SUCCEEDED(completed) ? environment.get() : nullptr);
    });
    return S_OK;
  };
}

// Settings

FakeSettings::FakeSettings(FakeRuntime& runtime)
    : Fake(runtime, chain({&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2, &IID_ICoreWebView2Settings3,
                           &IID_ICoreWebView2Settings4, &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6,
                           &IID_ICoreWebView2Settings7, &IID_ICoreWebView2Settings8, &IID_ICoreWebView2Settings9},
                          runtime.settings_version)) {}
// The setters keep no value; the log entry is their whole effect. Which of them an adapter can
// reach depends on `settings_version`, since each newer group sits behind an interface of its own.
HRESULT FakeSettings::put_IsScriptEnabled(BOOL value) { return m.step("settings.put_IsScriptEnabled " + flag(value)); }
HRESULT FakeSettings::put_IsStatusBarEnabled(BOOL value) {
  return m.step("settings.put_IsStatusBarEnabled " + flag(value));
}
HRESULT FakeSettings::put_AreDevToolsEnabled(BOOL value) {
  return m.step("settings.put_AreDevToolsEnabled " + flag(value));
}
HRESULT FakeSettings::put_AreDefaultContextMenusEnabled(BOOL value) {
  return m.step("settings.put_AreDefaultContextMenusEnabled " + flag(value));
}
HRESULT FakeSettings::put_IsZoomControlEnabled(BOOL value) {
  return m.step("settings.put_IsZoomControlEnabled " + flag(value));
}
HRESULT FakeSettings::put_UserAgent(LPCWSTR value) { return m.step("settings.put_UserAgent " + narrow(value)); }
HRESULT FakeSettings::put_IsGeneralAutofillEnabled(BOOL value) {
  return m.step("settings.put_IsGeneralAutofillEnabled " + flag(value));
}
HRESULT FakeSettings::put_IsPinchZoomEnabled(BOOL value) {
  return m.step("settings.put_IsPinchZoomEnabled " + flag(value));
}
HRESULT FakeSettings::put_IsSwipeNavigationEnabled(BOOL value) {
  return m.step("settings.put_IsSwipeNavigationEnabled " + flag(value));
}
HRESULT FakeSettings::put_IsNonClientRegionSupportEnabled(BOOL value) {
  return m.step("settings.put_IsNonClientRegionSupportEnabled " + flag(value));
}

// Frames

FakeFrame::FakeFrame(FakeRuntime& runtime, std::string name)
    : Fake(runtime, chain({&IID_ICoreWebView2Frame, &IID_ICoreWebView2Frame2, &IID_ICoreWebView2Frame3,
                           &IID_ICoreWebView2Frame4, &IID_ICoreWebView2Frame5, &IID_ICoreWebView2Frame6,
                           &IID_ICoreWebView2Frame7},
                          runtime.frame_version)),
      m_name(std::move(name)) {}
// The pattern for each event of a frame: a call chosen to fail registers nothing and leaves the
// token unwritten. The frame's name leads the log entry, so frames can be told apart.
HRESULT FakeFrame::add_FrameCreated(ICoreWebView2FrameChildFrameCreatedEventHandler* handler,
                                    EventRegistrationToken* token) {
  if (const HRESULT result = m.step(m_name + ".add_FrameCreated"); FAILED(result)) return result;
  return m_children.add(handler, token);
}
HRESULT FakeFrame::remove_FrameCreated(EventRegistrationToken token) {
  // The step's result is ignored on purpose of order: the removal is logged and then carried out
  // even if `fail_at` names it, and the caller gets the list's own answer.
  m.step(m_name + ".remove_FrameCreated");
  return m_children.remove(token);
}
// Adds the handlers still registered to a total in the runtime, so a test can check after the
// teardown that the adapter removed what it had added.
FakeFrame::~FakeFrame() { m.handlers_left += static_cast<int>(handler_count()); }
HRESULT FakeFrame::add_WebMessageReceived(ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                                          EventRegistrationToken* token) {
  if (const HRESULT result = m.step(m_name + ".add_WebMessageReceived"); FAILED(result)) return result;
  return m_messages.add(handler, token);
}
HRESULT FakeFrame::remove_WebMessageReceived(EventRegistrationToken token) {
  m.step(m_name + ".remove_WebMessageReceived");
  return m_messages.remove(token);
}
HRESULT FakeFrame::add_Destroyed(ICoreWebView2FrameDestroyedEventHandler* handler, EventRegistrationToken* token) {
  if (const HRESULT result = m.step(m_name + ".add_Destroyed"); FAILED(result)) return result;
  return m_destroyed.add(handler, token);
}
HRESULT FakeFrame::remove_Destroyed(EventRegistrationToken token) {
  m.step(m_name + ".remove_Destroyed");
  return m_destroyed.remove(token);
}
HRESULT FakeFrame::add_ContentLoading(ICoreWebView2FrameContentLoadingEventHandler* handler,
                                      EventRegistrationToken* token) {
  if (const HRESULT result = m.step(m_name + ".add_ContentLoading"); FAILED(result)) return result;
  return m_loading.add(handler, token);
}
HRESULT FakeFrame::remove_ContentLoading(EventRegistrationToken token) {
  m.step(m_name + ".remove_ContentLoading");
  return m_loading.remove(token);
}
void FakeFrame::content_loading() {
  // A frame's load is always reported as an ordinary page; only the web view's own event can
  // report an error page.
  auto args = make<FakeContentLoadingArgs>(m, false);
  m_loading.fire(static_cast<ICoreWebView2Frame*>(this), static_cast<ICoreWebView2ContentLoadingEventArgs*>(args.get()));
}
HRESULT FakeFrame::PostWebMessageAsString(LPCWSTR text) {
  return m.step(m_name + ".PostWebMessageAsString " + narrow(text));
}
// The message carries the frame's own `source`, not that of the page around it, so a test can post
// from a foreign origin inside a page.
void FakeFrame::post(std::wstring_view message, bool json) {
  auto args = make<FakeMessageArgs>(m, std::wstring(message), json, source);
  m_messages.fire(static_cast<ICoreWebView2Frame*>(this), args.get());
}
com_ptr<FakeFrame> FakeFrame::child_created(std::string name) {
  // A handler may release the last other reference to this frame, and this one keeps it alive
  // until the handlers have run.
  const auto self = com_ptr<FakeFrame>::ref(this);
  auto child = make<FakeFrame>(m, std::move(name));
  auto args = make<FakeFrameCreatedArgs>(m, child);
  m_children.fire(static_cast<ICoreWebView2Frame*>(this), static_cast<ICoreWebView2FrameCreatedEventArgs*>(args.get()));
  // The handlers have already run by now, so the test gets a frame with the adapter's own handlers
  // in place and can raise events on it at once.
  return child;
}
// Only tells the handlers. The frame and its lists stay until the last reference goes, so the
// adapter can still remove its handlers while it handles this event.
void FakeFrame::destroy() { m_destroyed.fire(static_cast<ICoreWebView2Frame*>(this), static_cast<IUnknown*>(nullptr)); }

// The web view

FakeWebView::FakeWebView(FakeRuntime& runtime)
    : Fake(runtime, chain({&IID_ICoreWebView2, &IID_ICoreWebView2_2, &IID_ICoreWebView2_3, &IID_ICoreWebView2_4,
                           &IID_ICoreWebView2_5, &IID_ICoreWebView2_6, &IID_ICoreWebView2_7, &IID_ICoreWebView2_8,
                           &IID_ICoreWebView2_9, &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
                           &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
                           &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
                           &IID_ICoreWebView2_21, &IID_ICoreWebView2_22},
                          runtime.web_view_version)) {
  // A plain pointer that gives the test a way to the newest web view. It does not keep the view
  // alive, which is why the destructor has to clear it.
  m.web_view = this;
}
FakeWebView::~FakeWebView() {
  m.handlers_left += static_cast<int>(handler_count());
  // Another web view may have taken the place since, and its pointer must stay.
  if (m.web_view == this) m.web_view = nullptr;
}
std::size_t FakeWebView::handler_count() const {
  // Names each event list of the web view. A list added for a new event has to be added here too,
  // or handlers left on it go uncounted. Scripts waiting in `m_awaited` are not part of the count.
  return m_close.size() + m_loading.size() + m_completed.size() + m_starting.size() + m_new_window.size() +
         m_messages.size() + m_frames.size() + m_resources.size() + m_failed.size();
}
HRESULT FakeWebView::get_Settings(ICoreWebView2Settings** settings) {
  // The step comes first, so a failing call leaves the out pointer as the caller set it. On
  // success each call gives a new object, which does no harm as settings hold no values.
  if (const HRESULT result = m.step("web_view.get_Settings"); FAILED(result)) return result;
  *settings = make<FakeSettings>(m).detach();
  return S_OK;
}
HRESULT FakeWebView::get_Source(LPWSTR* uri) {
  *uri = co_text(m.source);
  return S_OK;
}
HRESULT FakeWebView::Navigate(LPCWSTR uri) { return m.step("web_view.Navigate " + narrow(uri)); }
HRESULT FakeWebView::Reload() { return m.step("web_view.Reload"); }
HRESULT FakeWebView::RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  return m.step("web_view.RemoveWebResourceRequestedFilter " + narrow(uri) + " " + std::to_string(context));
}
// The script is recorded at once, but the caller hears of it later through the queue. The web view
// does not run it; a test reads it from `scripts`.
HRESULT FakeWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  if (const HRESULT result = m.step("web_view.AddScriptToExecuteOnDocumentCreated"); FAILED(result)) return result;
  m.scripts.emplace_back(script);
  auto keep = com_ptr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::ref(handler);
  // The queued work holds the runtime and not `this`, because the web view may have been closed
  // and freed before the message arrives.
  FakeRuntime& runtime = m;
  // The identifier is the number of scripts so far: the first gets "1", the second "2". It is
  // passed on even when the completion reports a failure.
  const std::wstring id = std::to_wstring(m.scripts.size());
  m.complete("script", [&runtime, keep, id] {
    runtime.calls.push_back("script completed");
    keep->Invoke(runtime.completion_result("script"), id.c_str());
  });
  return S_OK;
}
// Unlike the other asynchronous calls this one does not answer by itself: the handler waits until
// the test calls `answer_scripts`, which lets a test hold the adapter in the state between
// question and answer.
HRESULT FakeWebView::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  // The suffix tells scripts whose result is wanted from those sent without a handler.
  const HRESULT result = m.step("web_view.ExecuteScript " + narrow(script) + (handler == nullptr ? "" : " (awaited)"));
  if (SUCCEEDED(result) && handler != nullptr) {
    m_awaited.push_back(com_ptr<ICoreWebView2ExecuteScriptCompletedHandler>::ref(handler));
  }
  return result;
}
std::size_t FakeWebView::answer_scripts() {
  const auto self = com_ptr<FakeWebView>::ref(this);
  // The list is emptied before a handler runs. A handler may ask for another script, which then
  // waits for the next round and is not in the count returned here, and the loop does not walk a
  // list that is changing.
  const auto awaited = std::exchange(m_awaited, {});
  // Results come as JSON text, so this is the number zero; every script gets the same answer
  // whatever it asked for.
  for (const auto& handler : awaited) handler->Invoke(S_OK, L"0");
  return awaited.size();
}
HRESULT FakeWebView::PostWebMessageAsString(LPCWSTR text) {
  return m.step("web_view.PostWebMessageAsString " + narrow(text));
}
HRESULT FakeWebView::AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  return m.step("web_view.AddWebResourceRequestedFilter " + narrow(uri) + " " + std::to_string(context));
}
HRESULT FakeWebView::AddWebResourceRequestedFilterWithRequestSourceKinds(
    LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context, COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
  // Room enough for the longest text: "0x", eight digits and the terminator make 11 characters.
  char source_kinds[16];
  std::snprintf(source_kinds, sizeof source_kinds, "0x%x", static_cast<unsigned>(kinds));
  return m.step("web_view.AddWebResourceRequestedFilterWithRequestSourceKinds " + narrow(uri) + " " +
                std::to_string(context) + " " + source_kinds);
}

// Defines the add and remove pair of one web view event with the same rules as those of a frame.
// The log names come from the event's name, so `fail_at` may be "web_view.add_ContentLoading" for
// this object alone or "add_ContentLoading" to match frames as well.
#define LINDRA_FAKE_EVENT(Event, Handler, list)                                                          \
  HRESULT FakeWebView::add_##Event(Handler* handler, EventRegistrationToken* token) {                   \
    if (const HRESULT result = m.step("web_view.add_" #Event); FAILED(result)) return result;           \
    return list.add(handler, token);                                                                   \
  }                                                                                                    \
  HRESULT FakeWebView::remove_##Event(EventRegistrationToken token) {                                   \
    m.step("web_view.remove_" #Event);                                                                 \
    return list.remove(token);                                                                         \
  }
// Each list named in these lines also has to appear in `FakeWebView::handler_count`.
LINDRA_FAKE_EVENT(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler, m_close)
LINDRA_FAKE_EVENT(ContentLoading, ICoreWebView2ContentLoadingEventHandler, m_loading)
LINDRA_FAKE_EVENT(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler, m_completed)
LINDRA_FAKE_EVENT(NavigationStarting, ICoreWebView2NavigationStartingEventHandler, m_starting)
LINDRA_FAKE_EVENT(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler, m_new_window)
LINDRA_FAKE_EVENT(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler, m_messages)
LINDRA_FAKE_EVENT(FrameCreated, ICoreWebView2FrameCreatedEventHandler, m_frames)
LINDRA_FAKE_EVENT(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler, m_resources)
LINDRA_FAKE_EVENT(ProcessFailed, ICoreWebView2ProcessFailedEventHandler, m_failed)
#undef LINDRA_FAKE_EVENT

// Each event holds a reference to the web view while it runs, as the engine does.
void FakeWebView::close_requested() {
  const auto self = com_ptr<FakeWebView>::ref(this);
  // This event has no arguments of its own, so handlers get a null pointer.
  m_close.fire(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}
void FakeWebView::content_loading(bool error_page) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeContentLoadingArgs>(m, error_page);
  m_loading.fire(static_cast<ICoreWebView2*>(this), args.get());
}
// Only reports the failure. The web view goes on working, so what follows in the log is the
// adapter's own way of recovering.
void FakeWebView::process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind, COREWEBVIEW2_PROCESS_FAILED_REASON reason) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeProcessFailedArgs>(m, kind, reason);
  m_failed.fire(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2ProcessFailedEventArgs*>(args.get()));
}
void FakeWebView::navigation_completed() {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeNavigationCompletedArgs>(m);
  m_completed.fire(static_cast<ICoreWebView2*>(this), args.get());
}
// Tells whether the navigation may go on: true when no handler is registered or none cancels. It
// starts no navigation and leaves `source` as it was.
bool FakeWebView::navigation_starting(std::wstring_view uri) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeNavigationArgs>(m, std::wstring(uri));
  m_starting.fire(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2NavigationStartingEventArgs*>(args.get()));
  return !args->cancelled();
}
bool FakeWebView::new_window_requested(std::wstring_view uri) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeNewWindowArgs>(m, std::wstring(uri));
  m_new_window.fire(static_cast<ICoreWebView2*>(this),
                    static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
  // False means no handler took the request, in which case a real engine would open a window of
  // its own.
  return args->handled();
}
void FakeWebView::message(std::wstring_view text, bool json) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  // `document_source` wins when it is set, so a test can send a message from a document whose
  // address differs from what `get_Source` reports, as may happen around a navigation.
  auto args = make<FakeMessageArgs>(m, std::wstring(text), json, m.document_source.value_or(m.source));
  m_messages.fire(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2WebMessageReceivedEventArgs*>(args.get()));
}
com_ptr<FakeFrame> FakeWebView::frame_created(std::string name) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  // The name given here becomes the prefix of the frame's log entries: "child" leads to
  // "child.add_Destroyed".
  auto frame = make<FakeFrame>(m, std::move(name));
  auto args = make<FakeFrameCreatedArgs>(m, frame);
  m_frames.fire(static_cast<ICoreWebView2*>(this), static_cast<ICoreWebView2FrameCreatedEventArgs*>(args.get()));
  return frame;
}
// The test keeps its own pointer to the exchange and reads the answer from it. An answer given
// under a deferral may come after this returns, so an empty exchange at that point does not mean
// that the request was refused. The filters are not consulted: each request reaches the handlers.
void FakeWebView::resource_requested(std::shared_ptr<ResourceExchange> exchange) {
  const auto self = com_ptr<FakeWebView>::ref(this);
  auto args = make<FakeResourceArgs>(m, std::move(exchange));
  m_resources.fire(static_cast<ICoreWebView2*>(this),
                   static_cast<ICoreWebView2WebResourceRequestedEventArgs*>(args.get()));
}

// The controller

FakeController::FakeController(FakeRuntime& runtime, HWND parent)
    : Fake(runtime, chain({&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2, &IID_ICoreWebView2Controller3,
                           &IID_ICoreWebView2Controller4},
                          runtime.controller_version)),
      m_parent(parent),
      m_web_view(make<FakeWebView>(runtime)) {
  // By now the web view has been made by the initialiser above, so both pointers in the runtime
  // are set before the adapter sees the controller.
  m.controller = this;
  // If the parent was destroyed while the completion was waiting, the controller is still made but
  // has no engine window, which is why later uses test the handle.
  if (IsWindow(parent)) {
    m_engine_window = CreateWindowExW(0, kFakeEngineWindowClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent,
                                      nullptr, GetModuleHandleW(nullptr), nullptr);
  }
}
FakeController::~FakeController() {
  if (m.controller == this) m.controller = nullptr;
  // Destroying the parent destroys its child windows too, so the handle may be stale by now and
  // has to be checked first.
  if (m_engine_window != nullptr && IsWindow(m_engine_window)) DestroyWindow(m_engine_window);
}
HRESULT FakeController::get_CoreWebView2(ICoreWebView2** web_view) {
  *web_view = nullptr;
  if (const HRESULT result = m.step("controller.get_CoreWebView2"); FAILED(result)) return result;
  // After `Close` there is no web view, so the call succeeds with a null pointer.
  if (m_web_view) *web_view = com_ptr<ICoreWebView2>::ref(m_web_view.get()).detach();
  return S_OK;
}
// Logged as edges, not as a size: left, top, right, bottom. A client area of 800 by 600 gives "0 0
// 800 600".
HRESULT FakeController::put_Bounds(RECT bounds) {
  return m.step("controller.put_Bounds " + std::to_string(bounds.left) + " " + std::to_string(bounds.top) + " " +
                std::to_string(bounds.right) + " " + std::to_string(bounds.bottom));
}
HRESULT FakeController::NotifyParentWindowPositionChanged() {
  return m.step("controller.NotifyParentWindowPositionChanged");
}
HRESULT FakeController::get_ParentWindow(HWND* parent) {
  *parent = m_parent;
  return S_OK;
}
HRESULT FakeController::add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                  EventRegistrationToken* token) {
  if (const HRESULT result = m.step("controller.add_AcceleratorKeyPressed"); FAILED(result)) return result;
  return m_keys.add(handler, token);
}
HRESULT FakeController::remove_AcceleratorKeyPressed(EventRegistrationToken token) {
  m.step("controller.remove_AcceleratorKeyPressed");
  return m_keys.remove(token);
}
// Returns whether a handler claimed the key; false when none is registered. The controller is held
// meanwhile, because a shortcut may make the adapter close it.
bool FakeController::accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT key) {
  const auto self = com_ptr<FakeController>::ref(this);
  auto args = make<FakeAcceleratorKeyArgs>(m, kind, key);
  m_keys.fire(static_cast<ICoreWebView2Controller*>(this), args.get());
  return args->handled;
}

HRESULT FakeController::MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  // Moves the real keyboard focus, so the adapter's focus handling sees true window messages. It
  // happens before the step and so also when the call is made to fail.
  if (m_engine_window != nullptr && IsWindow(m_engine_window)) SetFocus(m_engine_window);
  return m.step("controller.MoveFocus " + std::to_string(reason));
}
// Closing lets the web view and the engine's window go, as the engine's does.
HRESULT FakeController::Close() {
  // Gives up the controller's reference only. If the adapter still holds one, the web view lives
  // on and its leftover handlers are counted later, when the last reference goes.
  m_web_view.reset();
  if (m_engine_window != nullptr && IsWindow(m_engine_window)) DestroyWindow(m_engine_window);
  // Cleared so that a second `Close` or the destructor does not act on a handle that Windows may
  // have given to another window.
  m_engine_window = nullptr;
  return m.step("controller.Close");
}
HRESULT FakeController::put_AllowExternalDrop(BOOL value) {
  return m.step("controller.put_AllowExternalDrop " + flag(value));
}

// Answers its interfaces whatever versions the runtime is set to, unlike the objects built with
// `chain`.
FakeControllerOptions::FakeControllerOptions(FakeRuntime& runtime)
    : Fake(runtime, {&IID_ICoreWebView2ControllerOptions, &IID_ICoreWebView2ControllerOptions2,
                     &IID_ICoreWebView2ControllerOptions3}) {}
HRESULT FakeControllerOptions::put_IsInPrivateModeEnabled(BOOL value) {
  return m.step("controller_options.put_IsInPrivateModeEnabled " + flag(value));
}
// The order in the log is alpha, red, green, blue: opaque white gives "255 255 255 255" and opaque
// red "255 255 0 0".
HRESULT FakeControllerOptions::put_DefaultBackgroundColor(COREWEBVIEW2_COLOR value) {
  return m.step("controller_options.put_DefaultBackgroundColor " + std::to_string(value.A) + " " +
                std::to_string(value.R) + " " + std::to_string(value.G) + " " + std::to_string(value.B));
}

// The environment

FakeEnvironment::FakeEnvironment(FakeRuntime& runtime)
    : Fake(runtime, chain({&IID_ICoreWebView2Environment, &IID_ICoreWebView2Environment2,
                           &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                           &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
                           &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
                           &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10},
                          runtime.environment_version)) {}

// The common end of both ways to create a controller. The queued work holds the runtime, the
// handler and the parent but not the environment, which may be released meanwhile.
void FakeEnvironment::complete_controller(HWND parent,
                                          ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  auto keep = com_ptr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::ref(handler);
  FakeRuntime& runtime = m;
  m.complete("controller", [&runtime, keep, parent] {
    const HRESULT completed = runtime.completion_result("controller");
    runtime.calls.push_back("controller completed");
    // Made when the message runs and not at the call, so `controller` in the runtime stays unset
    // during the wait. If the completion fails, this object is dropped again when the work ends;
    // if it succeeds, the handler must take its own reference to keep it.
    auto controller = make<FakeController>(runtime, parent);
    keep->Invoke(completed, SUCCEEDED(completed) ? controller.get() : nullptr);
  });
}

HRESULT FakeEnvironment::CreateCoreWebView2Controller(HWND parent,
                                                      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  // The step comes before the check of the parent, so a call with a bad window is logged as well
  // and a chosen failure hides E_INVALIDARG.
  if (const HRESULT result = m.step("environment.CreateCoreWebView2Controller"); FAILED(result)) return result;
  if (!IsWindow(parent)) return E_INVALIDARG;
  complete_controller(parent, handler);
  return S_OK;
}

// Takes a reference to the stream and does not read it, so bytes produced later are still seen by
// `put_Response`. Null texts become empty ones, and the headers are kept unparsed.
HRESULT FakeEnvironment::CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                                                   ICoreWebView2WebResourceResponse** response) {
  if (const HRESULT result = m.step("environment.CreateWebResourceResponse " + std::to_string(status));
      FAILED(result)) {
    return result;
  }
  *response = make<FakeResponse>(m, com_ptr<IStream>::ref(content), status, reason != nullptr ? reason : L"",
                                 headers != nullptr ? headers : L"")
                  .detach();
  return S_OK;
}

HRESULT FakeEnvironment::CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** options) {
  if (const HRESULT result = m.step("environment.CreateCoreWebView2ControllerOptions"); FAILED(result)) return result;
  *options = make<FakeControllerOptions>(m).detach();
  return S_OK;
}

HRESULT FakeEnvironment::CreateCoreWebView2ControllerWithOptions(
    HWND parent, ICoreWebView2ControllerOptions* options,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
  if (const HRESULT result = m.step("environment.CreateCoreWebView2ControllerWithOptions"); FAILED(result)) {
    return result;
  }
  // The options must be there but are not looked at: what the adapter set on them is already in
  // the log, through the setters of `FakeControllerOptions`.
  if (!IsWindow(parent) || options == nullptr) return E_INVALIDARG;
  complete_controller(parent, handler);
  return S_OK;
}

}  // namespace lindra::testing::webview2
