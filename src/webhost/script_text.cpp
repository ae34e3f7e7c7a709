#include "webhost/script_text.hpp"

namespace lindra::webhost {

std::string script_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string literal = "\"";
  literal.reserve(text.size() + 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '"': literal += "\\\""; break;
      case '\\': literal += "\\\\"; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      case '\t': literal += "\\t"; break;
      case '<': literal += "\\u003c"; break;  // never "</script>" inside a page
      default:
        if (c < 0x20 || c == 0x7F) {
          literal += "\\u00";
          literal += kHex[c >> 4];
          literal += kHex[c & 15];
        } else if (c == 0xE2 && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
          // U+2028 and U+2029 end a line in older script parsers.
          literal += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          i += 2;
        } else {
          literal += static_cast<char>(c);
        }
    }
  }
  literal += '"';
  return literal;
}

Result<std::string> fill_placeholders(std::string_view script,
                                      std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  std::string filled;
  filled.reserve(script.size());
  std::size_t at = 0;
  while (true) {
    const auto open = script.find("@@", at);
    if (open == std::string_view::npos) break;
    const auto close = script.find("@@", open + 2);
    if (close == std::string_view::npos) break;
    const auto name = script.substr(open + 2, close - open - 2);
    const std::pair<std::string_view, std::string_view>* value = nullptr;
    for (const auto& pair : values) {
      if (pair.first == name) value = &pair;
    }
    if (value == nullptr) return fail("page script placeholder @@" + std::string(name) + "@@ has no value");
    filled.append(script.substr(at, open - at));
    filled.append(value->second);
    at = close + 2;
  }
  filled.append(script.substr(at));
  return filled;
}

}  // namespace lindra::webhost
