#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "base/error.hpp"

namespace lindra::bridge {

// The arguments of one command request. They are held as a view of the text or bytes they came
// in, and turned into a JSON value only when a command asks for them: a request that the invoke
// check refuses costs no parsing beyond the check that the JSON text is well formed. The view
// points into the request or message it was read from, which must outlive this object.
class Arguments {
 public:
  // Raw bytes (request channel, "application/octet-stream").
  static Arguments from_bytes(std::span<const std::uint8_t> bytes);
  // A JSON text already checked with check_json_text; the empty text stands for an empty object.
  static Arguments from_json_text(std::string_view text);
  // The "payload" field of a message-channel text already checked by read_message.
  static Arguments from_message_payload(std::string_view message_text);

  bool is_bytes() const { return m_kind == Kind::bytes; }
  // The raw bytes; empty unless is_bytes().
  std::span<const std::uint8_t> bytes() const;
  // The arguments as a JSON value, parsed now. Raw bytes have no JSON form and give an error.
  Result<nlohmann::json> to_json() const;

 private:
  enum class Kind { bytes, json_text, message_payload };
  Arguments(Kind kind, std::string_view data) : m_kind(kind), m_data(data) {}

  Kind m_kind;
  std::string_view m_data;
};

}  // namespace lindra::bridge
