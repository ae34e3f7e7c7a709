#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "bridge/http_message.hpp"

namespace lindra::bridge {

// The fields of one message-channel object, other than the arguments: those stay in the text
// and are read on demand through Arguments::from_message_payload.
struct BridgeMessage {
  std::string command;
  std::uint32_t callback = 0;
  std::uint32_t error = 0;
  std::string bridge_key;
  // The options' "headers" object, in text order. Other options are not read.
  HeaderList headers;
};

// Reads a text posted on the message channel. It must be one JSON object with exactly the
// fields "cmd" (string), "callback" and "error" (unsigned 32-bit integers), "options" (object;
// its "headers", when present, an object of strings, each name once in any case), "payload" (any
// JSON value) and the bridge key field (string), each once, in any order. Anything else fails with a message that names
// the problem; a syntax error fails with the JSON parser's message. The payload is checked for
// syntax but not kept: it costs what check_json_text costs, never its value tree.
// A message whose headers are more, or hold more bytes (names and values), than these is refused
// as soon as the reader gets there, before the rest is read.
inline constexpr std::size_t kMaxMessageHeaders = 1000;
inline constexpr std::size_t kMaxMessageHeaderBytes = std::size_t{1} << 20;
Result<BridgeMessage> read_message(std::string_view text);

}  // namespace lindra::bridge
