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

WrongKeyLog::WrongKeyLog(LogSink sink, Clock clock) : m_sink(std::move(sink)), m_clock(std::move(clock)) {}

void WrongKeyLog::wrong_key(std::string_view received_key) {
  const auto now = m_clock();
  if (!m_started || now - m_period_start >= kPeriod) {
    if (m_held_back > 0) {
      m_sink("lindra bridge: " + std::to_string(m_held_back) +
             " more requests carried a wrong bridge key and were not logged");
    }
    m_started = true;
    m_period_start = now;
    m_written = 0;
    m_held_back = 0;
  }
  if (m_written < kBurst) {
    ++m_written;
    m_sink(wrong_key_log_line(received_key));
    return;
  }
  if (m_held_back++ == 0) {
    m_sink("lindra bridge: wrong bridge keys arrive too often; the next ones in this minute are only counted");
  }
}

}  // namespace lindra::bridge
