#include "shell/win32/webview2_resources.hpp"

#include <algorithm>
#include <utility>

#include "base/win32/co_task_text.hpp"
#include "base/win32/wide.hpp"
#include "shell/win32/webview2_wait.hpp"
#include "url/url.hpp"

namespace lindra::shell::win32 {
namespace {

constexpr std::string_view kLocalhostSuffix = ".localhost";

using co_text = base::win32::co_task_text;

// The body as a stream positioned at its start (ole32's, which the program imports anyway); empty
// when memory runs out.
com_ptr<IStream> memory_stream(const std::vector<std::uint8_t>& bytes) {
  com_ptr<IStream> stream;
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.put()))) return {};
  if (!bytes.empty()) {
    ULONG written = 0;
    if (FAILED(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written)) || written != bytes.size()) {
      return {};
    }
    if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr))) return {};
  }
  return stream;
}

std::wstring reason_phrase(int status) {
  switch (status) {
    case 200: return L"OK";
    case 204: return L"No Content";
    case 400: return L"Bad Request";
    case 403: return L"Forbidden";
    case 404: return L"Not Found";
    case 405: return L"Method Not Allowed";
    case 413: return L"Content Too Large";
    case 500: return L"Internal Server Error";
    case 503: return L"Service Unavailable";
    default: return L"";
  }
}

class Webview2SchemeResponder final : public SchemeResponder {
 public:
  Webview2SchemeResponder(com_ptr<ICoreWebView2Environment> environment,
                          com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args,
                          com_ptr<ICoreWebView2Deferral> deferral)
      : m_environment(std::move(environment)), m_args(std::move(args)), m_deferral(std::move(deferral)) {}

  // Left without an answer. With no response set the engine would send the request on to the
  // network, and "<scheme>.localhost" is this machine: whatever listens on its port 80 would get
  // the page's request, bridge key and all. So it gets an answer of our own that the page can
  // read nothing from: an empty 503 without CORS headers, which a page of another origin (the
  // LMS website) sees as a failed fetch, as it would see a network error.
  ~Webview2SchemeResponder() override {
    if (m_args) respond({503, {}, {}});
  }

  // The engine's calls fail once the page is gone; the request went with it, so there is nothing
  // to do about a failure but to let the deferral go.
  void respond(const bridge::HttpResponse& answer) override {
    if (!m_args) return;
    const auto args = std::exchange(m_args, {});
    const auto deferral = std::exchange(m_deferral, {});
    const auto environment = std::exchange(m_environment, {});
    const auto stream = memory_stream(answer.body);
    std::string headers;
    for (const auto& [name, value] : answer.headers) headers += name + ": " + value + "\r\n";
    com_ptr<ICoreWebView2WebResourceResponse> response;
    if (!stream || FAILED(environment->CreateWebResourceResponse(stream.get(), answer.status,
                                                                 reason_phrase(answer.status).c_str(),
                                                                 base::win32::to_wide(headers).c_str(),
                                                                 response.put()))) {
      // Out of memory for the body: still an answer, so that the request never goes on to the
      // network (see the destructor).
      environment->CreateWebResourceResponse(nullptr, 503, reason_phrase(503).c_str(), L"", response.put());
    }
    if (response) args->put_Response(response.get());
    if (deferral) deferral->Complete();
  }

 private:
  com_ptr<ICoreWebView2Environment> m_environment;
  com_ptr<ICoreWebView2WebResourceRequestedEventArgs> m_args;
  com_ptr<ICoreWebView2Deferral> m_deferral;
};

class Webview2MessageReplier final : public MessageReplier {
 public:
  Webview2MessageReplier(com_ptr<ICoreWebView2> web_view, com_ptr<ICoreWebView2Frame2> frame,
                         DocumentCount documents)
      : m_web_view(std::move(web_view)),
        m_frame(std::move(frame)),
        m_documents(std::move(documents)),
        m_asked_in(m_documents ? *m_documents : 0) {}

  // The document's message-channel script reads the string and delivers it.
  void reply(const bridge::MessageReply& reply) override {
    if (m_documents && *m_documents != m_asked_in) {
      m_frame.reset();
      m_web_view.reset();
      return;  // the document that asked is gone; the one there now asked nothing
    }
    const std::wstring text = base::win32::to_wide(reply.json());
    if (const auto frame = std::exchange(m_frame, {})) {
      frame->PostWebMessageAsString(text.c_str());
    } else if (const auto web_view = std::exchange(m_web_view, {})) {
      web_view->PostWebMessageAsString(text.c_str());
    }
    m_web_view.reset();
  }

 private:
  com_ptr<ICoreWebView2> m_web_view;
  com_ptr<ICoreWebView2Frame2> m_frame;
  DocumentCount m_documents;
  std::uint64_t m_asked_in = 0;
};

}  // namespace

std::optional<std::string> scheme_of_request_url(std::string_view text) {
  auto parsed = url::Url::parse(text);
  if (!parsed || parsed->scheme() != "http") return std::nullopt;
  const std::string_view host = parsed->hostname();
  if (host.size() <= kLocalhostSuffix.size() || !host.ends_with(kLocalhostSuffix)) return std::nullopt;
  const std::string_view scheme = host.substr(0, host.size() - kLocalhostSuffix.size());
  if (scheme.find('.') != std::string_view::npos) return std::nullopt;
  return std::string(scheme);
}

Result<bridge::HttpRequest> read_web_resource_head(ICoreWebView2WebResourceRequest* request) {
  bridge::HttpRequest http;
  co_text method;
  co_text uri;
  if (const HRESULT got = request->get_Method(method.put()); FAILED(got)) return std::unexpected(webview2_error(got));
  if (const HRESULT got = request->get_Uri(uri.put()); FAILED(got)) return std::unexpected(webview2_error(got));
  http.method = method.utf8();
  http.url = uri.utf8();

  com_ptr<ICoreWebView2HttpRequestHeaders> headers;
  if (const HRESULT got = request->get_Headers(headers.put()); FAILED(got)) return std::unexpected(webview2_error(got));
  com_ptr<ICoreWebView2HttpHeadersCollectionIterator> iterator;
  if (headers) {
    if (const HRESULT got = headers->GetIterator(iterator.put()); FAILED(got)) return std::unexpected(webview2_error(got));
  }
  while (iterator) {
    BOOL has_current = FALSE;
    if (const HRESULT got = iterator->get_HasCurrentHeader(&has_current); FAILED(got)) {
      return std::unexpected(webview2_error(got));
    }
    if (!has_current) break;
    co_text name;
    co_text value;
    if (const HRESULT got = iterator->GetCurrentHeader(name.put(), value.put()); FAILED(got)) {
      return std::unexpected(webview2_error(got));
    }
    http.headers.emplace_back(name.utf8(), value.utf8());
    BOOL has_next = FALSE;
    if (const HRESULT moved = iterator->MoveNext(&has_next); FAILED(moved)) return std::unexpected(webview2_error(moved));
    if (!has_next) break;
  }

  return http;
}

std::vector<std::uint8_t> read_request_body(IStream* stream, std::size_t max_bytes) {
  std::vector<std::uint8_t> body;
  if (stream == nullptr) return body;
  // One byte past the limit at most: enough to tell a body over it from one at it.
  const std::size_t wanted = max_bytes + 1;
  std::uint8_t chunk[64 * 1024];
  while (body.size() < wanted) {
    const ULONG ask = static_cast<ULONG>(std::min<std::size_t>(sizeof chunk, wanted - body.size()));
    ULONG got = 0;
    const HRESULT read = stream->Read(chunk, ask, &got);
    // A read that fails ends the body where it stopped.
    if (FAILED(read)) break;
    body.insert(body.end(), chunk, chunk + got);
    // S_FALSE or a short read: the end of the stream.
    if (read != S_OK || got < ask) break;
  }
  return body;
}

std::size_t measure_request_body(IStream* stream) {
  if (stream == nullptr) return 0;
  STATSTG stat{};
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) return static_cast<std::size_t>(stat.cbSize.QuadPart);
  // A stream that cannot say its size is counted by reading through it, keeping nothing.
  std::size_t size = 0;
  std::uint8_t chunk[64 * 1024];
  for (;;) {
    ULONG got = 0;
    const HRESULT read = stream->Read(chunk, sizeof chunk, &got);
    if (FAILED(read)) break;
    size += got;
    if (read != S_OK || got == 0) break;
  }
  return size;
}

std::unique_ptr<SchemeResponder> make_scheme_responder(com_ptr<ICoreWebView2Environment> environment,
                                                       com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args,
                                                       com_ptr<ICoreWebView2Deferral> deferral) {
  return std::make_unique<Webview2SchemeResponder>(std::move(environment), std::move(args), std::move(deferral));
}

std::unique_ptr<MessageReplier> make_message_replier(com_ptr<ICoreWebView2> web_view,
                                                     com_ptr<ICoreWebView2Frame2> frame, DocumentCount documents) {
  return std::make_unique<Webview2MessageReplier>(std::move(web_view), std::move(frame), std::move(documents));
}

}  // namespace lindra::shell::win32
