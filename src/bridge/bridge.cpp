#include "bridge/bridge.hpp"

#include <cstdio>
#include <string>
#include <utility>
#include <variant>

#include "bridge/answer_writer.hpp"
#include "bridge/key_log.hpp"
#include "bridge/message_reader.hpp"
#include "bridge/request_reader.hpp"
#include "permissions/channel_command.hpp"
#include "permissions/invoke_check.hpp"

namespace lindra::bridge {
namespace {

void log_to_stderr(std::string_view line) {
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

}  // namespace

Bridge::Bridge(std::string bridge_key, const permissions::PermissionAuthority& authority,
               ClassifyOrigin classify, LogSink log, WrongKeyLog::Clock clock)
    : m_key(std::move(bridge_key)),
      m_authority(authority),
      m_classify(std::move(classify)),
      m_key_log(log ? std::move(log) : LogSink(log_to_stderr),
                clock ? std::move(clock) : WrongKeyLog::Clock([] { return std::chrono::steady_clock::now(); })) {
  if (!m_classify) {
    m_classify = [](std::string_view url) {
      return permissions::PageOrigin::make_remote(std::string(url));
    };
  }
}

std::optional<Answer> Bridge::invoke(const CommandRequest& request, const WebViewLabels& webview) {
  const permissions::PageOrigin origin =
      request.sender_unknown ? permissions::PageOrigin::make_remote({}) : m_classify(request.page_url);
  const permissions::InvokeRequest check{request.command, request.bridge_key, webview.window,
                                         webview.webview};
  const auto outcome = permissions::check_invoke(check, origin, m_key, m_authority);

  if (const auto* drop = std::get_if<permissions::Drop>(&outcome)) {
    m_key_log.wrong_key(drop->received_key);
    return std::nullopt;
  }
  if (const auto* refusal = std::get_if<permissions::Refuse>(&outcome)) {
    return Answer::failure(refusal->message);
  }
  const auto& hand_on = std::get<permissions::HandOn>(outcome);
  if (hand_on.module == permissions::kChannelModule &&
      hand_on.command == permissions::kChannelFetch) {
    return fetch_channel_data(request.headers, m_channels);
  }
  // Only a grant can let another module command through; no such module exists here.
  return Answer::failure("Command " + request.command + " not found");
}

void Bridge::handle_request(const HttpRequest& request,
                            const std::optional<WebViewLabels>& webview,
                            const std::function<void(HttpResponse)>& respond) {
  answer_request(request, {}, webview, respond);
}

void Bridge::handle_request(HttpRequest& request, const std::function<void(HttpRequest&)>& read_body,
                            const std::optional<WebViewLabels>& webview,
                            const std::function<void(HttpResponse)>& respond) {
  answer_request(request, [&] { read_body(request); }, webview, respond);
}

void Bridge::answer_request(const HttpRequest& request, const std::function<void()>& fill_body,
                            const std::optional<WebViewLabels>& webview,
                            const std::function<void(HttpResponse)>& respond) {
  if (request.method == "OPTIONS") {
    HttpResponse preflight;
    preflight.status = 200;
    preflight.headers.emplace_back("Access-Control-Allow-Headers", "*");
    add_cors_headers(preflight);
    respond(std::move(preflight));
    return;
  }
  if (request.method != "POST") {
    respond(plain_text_response(405, "only POST and OPTIONS are allowed"));
    return;
  }
  if (!webview) {
    respond(plain_text_response(500, "failed to acquire webview reference"));
    return;
  }
  auto head = read_request_head(request);
  if (!head) {
    respond(plain_text_response(500, head.error().message));
    return;
  }
  // A body still to be read is read only for the right key: a wrong one gets no answer anyway.
  if (fill_body) {
    if (!permissions::bridge_keys_equal(head->request.bridge_key, m_key)) {
      m_key_log.wrong_key(head->request.bridge_key);
      return;
    }
    fill_body();
  }
  if (request.body.size() > kMaxRequestBodyBytes) {
    respond(plain_text_response(413, "the request body is longer than " + std::to_string(kMaxRequestBodyBytes) +
                                         " bytes"));
    return;
  }
  const auto command = read_request_body(std::move(*head), request);
  if (!command) {
    respond(plain_text_response(500, command.error().message));
    return;
  }
  if (const auto answer = invoke(*command, *webview)) respond(answer_response(*answer));
}

void Bridge::refuse_long_message(std::size_t utf16_units, const std::function<void(MessageReply reply)>& reply) {
  reply(MessageReply::console_error("the bridge message is too long (" + std::to_string(utf16_units) +
                                    " characters; at most " + std::to_string(kMaxMessageBytes) + " bytes)"));
}

void Bridge::handle_message(std::string_view text, std::optional<std::string_view> sender_url,
                            const WebViewLabels& webview,
                            const std::function<void(MessageReply)>& reply) {
  if (text.size() > kMaxMessageBytes) {
    reply(MessageReply::console_error("the bridge message is too long (" + std::to_string(text.size()) +
                                      " bytes; at most " + std::to_string(kMaxMessageBytes) + ")"));
    return;
  }
  const auto message = read_message(text);
  if (!message) {
    reply(MessageReply::console_error(message.error().message));
    return;
  }
  CommandRequest request;
  request.command = message->command;
  request.callback = message->callback;
  request.error = message->error;
  request.bridge_key = message->bridge_key;
  request.page_url = sender_url.value_or(std::string_view{});
  request.sender_unknown = !sender_url.has_value();
  request.headers = message->headers;
  request.arguments = Arguments::from_message_payload(text);

  auto answer = invoke(request, webview);
  if (!answer) return;
  const auto id = answer->is_success() ? request.callback : request.error;
  reply(MessageReply::callback(id, answer->value()));
}

PageScripts Bridge::page_scripts(std::string_view ipc_base) const {
  return make_page_scripts(m_key, ipc_base);
}

}  // namespace lindra::bridge
