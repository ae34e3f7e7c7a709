#pragma once

#include <memory>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/win32/webview2_sdk.hpp"
#include "bridge/http_message.hpp"
#include "shell/web_engine.hpp"
#include "shell/win32/com_ptr.hpp"

namespace lindra::shell::win32 {

// The private scheme a request's URL names in its "http://<scheme>.localhost/" form, or none.
std::optional<std::string> scheme_of_request_url(std::string_view url);

// The method, URL and headers of a request that the engine handed to the web-resource-requested
// event; its body stays unread in the request's content stream until the host asks for it.
Result<bridge::HttpRequest> read_web_resource_head(ICoreWebView2WebResourceRequest* request);

// A request body from its content stream, at most `max_bytes` + 1 bytes of it: a page can post a
// body of any length, and the host refuses one over its limit, so the rest is never read.
std::vector<std::uint8_t> read_request_body(IStream* stream, std::size_t max_bytes);

// The size of a request body, without keeping it.
std::size_t measure_request_body(IStream* stream);

// Answers one intercepted request with the host's answer, now or later: the event's deferral is
// held until then. A responder destroyed unanswered ends its request with an empty 503 response
// without CORS headers (see the .cpp for why not with no response at all).
std::unique_ptr<SchemeResponder> make_scheme_responder(com_ptr<ICoreWebView2Environment> environment,
                                                       com_ptr<ICoreWebView2WebResourceRequestedEventArgs> args,
                                                       com_ptr<ICoreWebView2Deferral> deferral);

// How many documents a frame (or the top of the view) has held: counted up at each commit, so that
// an answer can tell whether the document that asked is still there.
using DocumentCount = std::shared_ptr<const std::uint64_t>;

// Carries a message-channel answer back as a string web message to the document that posted:
// the frame when one is given, the top document otherwise. `documents` is that frame's count as
// the message came; a frame that has committed another document since gets no answer (the
// engine would hand it to whatever document the frame holds now).
std::unique_ptr<MessageReplier> make_message_replier(com_ptr<ICoreWebView2> web_view,
                                                     com_ptr<ICoreWebView2Frame2> frame, DocumentCount documents);

}  // namespace lindra::shell::win32
