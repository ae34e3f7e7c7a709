#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "bridge/answer.hpp"

namespace lindra::bridge {

// What the native side sends back for one message-channel text: the answer to a call (its
// success or failure identifier and value), or the report of a malformed message on the page's
// console. It goes to the document that posted the text, in one of two forms, whichever the
// engine can deliver there.
class MessageReply {
 public:
  static MessageReply callback(std::uint32_t id, AnswerValue value);
  static MessageReply console_error(std::string message);

  // A script that delivers the reply when run in the posting document: a call of the page's
  // run-callback operation, or console.error(...).
  std::string script() const;

  // The reply as one JSON text, for engines that hand a value back to the posting document's
  // message-channel script, which delivers it: {"callback":<id>,"value":<value>} or
  // {"consoleError":"<message>"}. Raw bytes are an array of numbers, as in script().
  std::string json() const;

  bool is_console_error() const { return std::holds_alternative<ConsoleError>(m_reply); }

 private:
  struct Callback {
    std::uint32_t id;
    AnswerValue value;
  };
  struct ConsoleError {
    std::string message;
  };
  explicit MessageReply(std::variant<Callback, ConsoleError> reply) : m_reply(std::move(reply)) {}

  std::variant<Callback, ConsoleError> m_reply;
};

}  // namespace lindra::bridge
