#include "bridge/answer_writer.hpp"

#include "bridge/bridge_names.hpp"

namespace lindra::bridge {
namespace {

std::vector<std::uint8_t> to_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::string dump(const nlohmann::json& value) {
  // `replace` keeps the serialiser from throwing on text that is not UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bytes_as_json_array(const std::vector<std::uint8_t>& bytes) {
  std::string text = "[";
  text.reserve(bytes.size() * 4 + 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += ']';
  return text;
}

// UTF-16 code units of well-formed UTF-8: one per sequence, two for those beyond U+FFFF.
std::size_t utf16_length(std::string_view utf8) {
  std::size_t length = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) ++length;
    if (byte >= 0xF0) ++length;
  }
  return length;
}

}  // namespace

void add_cors_headers(HttpResponse& response) {
  response.headers.emplace_back("Access-Control-Allow-Origin", "*");
  response.headers.emplace_back("Access-Control-Expose-Headers", std::string(kResponseHeader));
}

HttpResponse plain_text_response(int status, std::string_view text) {
  HttpResponse response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "text/plain");
  add_cors_headers(response);
  response.body = to_bytes(text);
  return response;
}

HttpResponse answer_response(const Answer& answer) {
  HttpResponse response;
  response.status = 200;
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&answer.value())) {
    response.headers.emplace_back("Content-Type", "application/octet-stream");
    response.body = *bytes;
  } else {
    response.headers.emplace_back("Content-Type", "application/json");
    response.body = to_bytes(dump(std::get<nlohmann::json>(answer.value())));
  }
  response.headers.emplace_back(std::string(kResponseHeader), answer.is_success() ? "ok" : "error");
  add_cors_headers(response);
  return response;
}

std::string script_json_text(const AnswerValue& value) {
  if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&value)) {
    return bytes_as_json_array(*bytes);
  }
  const std::string text = dump(std::get<nlohmann::json>(value));
  // U+2028 and U+2029 are E2 80 A8 and E2 80 A9; JSON allows them unescaped, but only inside
  // strings, where a \u escape means the same.
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
        (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      out += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string script_expression(std::string_view json_text, std::size_t max_length) {
  constexpr std::string_view kOpen = "JSON.parse('";
  constexpr std::string_view kClose = "')";
  const std::size_t length = utf16_length(json_text);
  if (length <= kLongAnswerLength || !(json_text.starts_with('{') || json_text.starts_with('['))) {
    return std::string(json_text);
  }
  std::size_t escapes = 0;
  for (const char c : json_text) {
    if (c == '\\' || c == '\'') ++escapes;
  }
  if (kOpen.size() + length + escapes + kClose.size() >= max_length) {
    return std::string(json_text);
  }
  std::string expression;
  expression.reserve(kOpen.size() + json_text.size() + escapes + kClose.size());
  expression += kOpen;
  for (const char c : json_text) {
    if (c == '\\' || c == '\'') expression += '\\';
    expression += c;
  }
  expression += kClose;
  return expression;
}

std::string run_callback_script(std::uint32_t id, const AnswerValue& value) {
  const std::string expression = script_expression(script_json_text(value));
  std::string script;
  script.reserve(kRunCallbackFunction.size() + expression.size() + 16);
  script.append(kRunCallbackFunction).append("(").append(std::to_string(id)).append(", ");
  script.append(expression).append(")");
  return script;
}

std::string console_error_script(std::string_view message) {
  return "console.error(" + script_json_text(nlohmann::json(std::string(message))) + ")";
}

}  // namespace lindra::bridge
