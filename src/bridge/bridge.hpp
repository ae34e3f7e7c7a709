#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "bridge/channel_queue.hpp"
#include "bridge/command_request.hpp"
#include "bridge/http_message.hpp"
#include "bridge/key_log.hpp"
#include "bridge/message_reply.hpp"
#include "bridge/bridge_scripts.hpp"
#include "permissions/page_origin.hpp"
#include "permissions/permission_authority.hpp"

namespace lindra::bridge {

// The labels of the web view a request came from and of the window that hosts it.
struct WebViewLabels {
  std::string window;
  std::string webview;
};

// Classifies a page URL as local or remote; the web host supplies it.
using ClassifyOrigin = std::function<permissions::PageOrigin(std::string_view page_url)>;


// The native side of the page command bridge, shared by all web views of the process. It knows
// no engine: the engine adapter turns scheme requests into HttpRequest and posted messages into
// text, and carries the answers back. Every call runs to completion on the caller's thread; the
// answer callbacks are called at most once, before the handler returns.
class Bridge {
 public:
  // `authority` must outlive the bridge. An empty `classify` treats every page as remote.
  // `clock` paces the wrong-key log.
  Bridge(std::string bridge_key, const permissions::PermissionAuthority& authority,
         ClassifyOrigin classify, LogSink log = {}, WrongKeyLog::Clock clock = {});

  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // A request on the bridge's URL scheme whose body is not read yet: `read_body` puts it into
  // `request` once the head has been read and its key found right. A request with the wrong key
  // gets no answer (and a body that would not read makes no difference); its body is never read.
  void handle_request(HttpRequest& request, const std::function<void(HttpRequest&)>& read_body,
                      const std::optional<WebViewLabels>& webview,
                      const std::function<void(HttpResponse)>& respond);

  // Message-channel texts longer than this are refused before they are parsed.
  static constexpr std::size_t kMaxMessageBytes = std::size_t{128} << 20;
  // Request bodies longer than this are refused (413) before they are parsed; an engine that reads
  // a body for `read_body` need read no more than one byte past it.
  static constexpr std::size_t kMaxRequestBodyBytes = kMaxMessageBytes;

  // A request on the bridge's URL scheme. `webview` is none when the requesting web view is
  // gone. `respond` is called once with the answer, or not at all when the request carries the
  // wrong bridge key.
  void handle_request(const HttpRequest& request, const std::optional<WebViewLabels>& webview,
                      const std::function<void(HttpResponse)>& respond);

  // A text posted on the message channel in `webview` by the document at `sender_url`. `reply` is
  // called once with what goes back to the posting document (the answer, or a console error for
  // a malformed message), or not at all when the message carries the wrong bridge key. Where the
  // engine cannot name the posting document the sender is none: it is taken for a remote page
  // that no grant names, never for the program's own, so a frame cannot borrow its top page's
  // standing; commands that need a grant then go over the request channel, which names its origin.
  void handle_message(std::string_view text, std::optional<std::string_view> sender_url,
                      const WebViewLabels& webview,
                      const std::function<void(MessageReply reply)>& reply);

  // Whether an engine's string of `utf16_units` code units may be a message at all. Each unit
  // takes at least one byte in UTF-8, so a longer one is refused before the engine's string is
  // copied or converted (`refuse_long_message`).
  static constexpr bool may_be_message(std::size_t utf16_units) { return utf16_units <= kMaxMessageBytes; }
  static void refuse_long_message(std::size_t utf16_units, const std::function<void(MessageReply reply)>& reply);

  // The invoke flow shared by both channels: classify the page, run the invoke check, answer a
  // refusal, hand module commands on. None means the request must go unanswered (wrong key; the
  // log line is written here).
  std::optional<Answer> invoke(const CommandRequest& request, const WebViewLabels& webview);

  // The page scripts carrying this bridge's key.
  PageScripts page_scripts(std::string_view ipc_base) const;

  // Where native code queues data for the channel module's fetch command.
  ChannelQueue& channels() { return m_channels; }

 private:
  std::string m_key;
  const permissions::PermissionAuthority& m_authority;
  // Both forms of handle_request; `fill_body` is empty when the body is there already.
  void answer_request(const HttpRequest& request, const std::function<void()>& fill_body,
                      const std::optional<WebViewLabels>& webview,
                      const std::function<void(HttpResponse)>& respond);

  ClassifyOrigin m_classify;
  WrongKeyLog m_key_log;
  ChannelQueue m_channels;
};

}  // namespace lindra::bridge
