#include "bridge/key_log.hpp"

namespace lindra::bridge {

std::string wrong_key_log_line(std::string_view received_key) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string line = "lindra bridge: a request carried a wrong bridge key: \"";
  const auto shown = received_key.substr(0, kMaxLoggedKeyBytes);
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\') {
      line += '\\';
      line += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      line += c;
    } else {
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xF];
    }
  }
  line += '"';
  if (shown.size() < received_key.size()) {
    line += " (cut; " + std::to_string(received_key.size()) + " bytes in all)";
  }
  return line;
}

}  // namespace lindra::bridge
