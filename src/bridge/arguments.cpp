#include "bridge/arguments.hpp"

#include <string>

namespace lindra::bridge {

Arguments Arguments::from_bytes(std::span<const std::uint8_t> bytes) {
  return Arguments(Kind::bytes,
                   std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Arguments Arguments::from_json_text(std::string_view text) { return Arguments(Kind::json_text, text); }

Arguments Arguments::from_message_payload(std::string_view message_text) {
  return Arguments(Kind::message_payload, message_text);
}

std::span<const std::uint8_t> Arguments::bytes() const {
  if (m_kind != Kind::bytes) return {};
  return {reinterpret_cast<const std::uint8_t*>(m_data.data()), m_data.size()};
}

Result<nlohmann::json> Arguments::to_json() const {
  switch (m_kind) {
    case Kind::bytes:
      return fail("the arguments are raw bytes, not JSON");
    case Kind::json_text:
      if (m_data.empty()) return nlohmann::json::object();
      break;
    case Kind::message_payload:
      break;
  }
  try {
    auto value = nlohmann::json::parse(m_data);
    if (m_kind == Kind::message_payload) {
      if (!value.is_object() || !value.contains("payload")) {
        return fail("the message has no payload field");
      }
      return std::move(value["payload"]);
    }
    return value;
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace lindra::bridge
