#include "bridge/media_type.hpp"

namespace lindra::bridge {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
    case '-': case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

// A small cursor over the value; every reader advances past what it accepted.
class Reader {
 public:
  explicit Reader(std::string_view text) : m_text(text) {}

  bool done() const { return m_pos == m_text.size(); }
  char peek() const { return m_text[m_pos]; }
  void skip_blanks() {
    while (!done() && is_blank(peek())) ++m_pos;
  }
  bool take(char c) {
    if (done() || peek() != c) return false;
    ++m_pos;
    return true;
  }
  std::string_view token() {
    const auto start = m_pos;
    while (!done() && is_token_char(peek())) ++m_pos;
    return m_text.substr(start, m_pos - start);
  }
  // A quoted string, opening quote already seen at the cursor. Backslash quotes any one
  // character; the value only holds visible ASCII here, so no other byte needs a rule.
  bool quoted_string() {
    if (!take('"')) return false;
    while (!done()) {
      const char c = peek();
      ++m_pos;
      if (c == '"') return true;
      if (c == '\\') {
        if (done()) return false;
        ++m_pos;
      }
    }
    return false;
  }

 private:
  std::string_view m_text;
  std::size_t m_pos = 0;
};

}  // namespace

std::optional<std::string> media_type_essence(std::string_view value) {
  Reader in(value);
  in.skip_blanks();
  const auto type = in.token();
  if (type.empty() || !in.take('/')) return std::nullopt;
  const auto subtype = in.token();
  if (subtype.empty()) return std::nullopt;

  in.skip_blanks();
  while (!in.done()) {
    if (!in.take(';')) return std::nullopt;
    in.skip_blanks();
    if (in.done() || in.peek() == ';') continue;  // empty parameters are allowed
    if (in.token().empty() || !in.take('=')) return std::nullopt;
    if (!in.done() && in.peek() == '"') {
      if (!in.quoted_string()) return std::nullopt;
    } else if (in.token().empty()) {
      return std::nullopt;
    }
    in.skip_blanks();
  }

  std::string essence;
  essence.reserve(type.size() + 1 + subtype.size());
  for (const char c : type) essence += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  essence += '/';
  for (const char c : subtype) essence += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return essence;
}

}  // namespace lindra::bridge
