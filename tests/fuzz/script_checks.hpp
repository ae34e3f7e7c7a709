#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge_names.hpp"

namespace lindra::fuzz {

// A raw line terminator would end a script string literal (and, for older engines, a JSON
// text standing as an expression).
inline bool has_line_terminator(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos ||
         text.find("\xE2\x80\xA8") != std::string_view::npos ||
         text.find("\xE2\x80\xA9") != std::string_view::npos;
}

// The value the answer writer's expression stands for, read the way a script engine reads the
// two forms it writes: a JSON text, or JSON.parse('...') around a single-quoted string literal
// whose only escapes are "\\" and "\'". None when the expression is neither.
inline std::optional<nlohmann::json> expression_value(std::string_view expression) {
  constexpr std::string_view kOpen = "JSON.parse('";
  constexpr std::string_view kClose = "')";
  if (has_line_terminator(expression)) return std::nullopt;
  std::string json_text;
  if (expression.starts_with(kOpen) && expression.ends_with(kClose) &&
      expression.size() >= kOpen.size() + kClose.size()) {
    const std::string_view literal =
        expression.substr(kOpen.size(), expression.size() - kOpen.size() - kClose.size());
    for (std::size_t i = 0; i < literal.size(); ++i) {
      if (literal[i] == '\'') return std::nullopt;  // would end the literal early
      if (literal[i] == '\\') {
        if (++i == literal.size()) return std::nullopt;
        if (literal[i] != '\\' && literal[i] != '\'') return std::nullopt;
      }
      json_text += literal[i];
    }
  } else {
    json_text = expression;
  }
  auto value = nlohmann::json::parse(json_text, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

// The argument of a console.error(...) script.
inline std::optional<nlohmann::json> console_error_argument(std::string_view script) {
  constexpr std::string_view kOpen = "console.error(";
  if (!script.starts_with(kOpen) || !script.ends_with(')')) return std::nullopt;
  return expression_value(script.substr(kOpen.size(), script.size() - kOpen.size() - 1));
}

struct CallbackCall {
  std::uint32_t id;
  nlohmann::json value;
};

// The identifier and value of a "<run-callback>(<id>, <expression>)" script.
inline std::optional<CallbackCall> run_callback_call(std::string_view script) {
  const std::string open = std::string(bridge::kRunCallbackFunction) + "(";
  if (!script.starts_with(open) || !script.ends_with(')')) return std::nullopt;
  std::string_view rest = script.substr(open.size(), script.size() - open.size() - 1);
  const auto comma = rest.find(", ");
  if (comma == std::string_view::npos || comma == 0 || comma > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (const char c : rest.substr(0, comma)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (id > UINT32_MAX) return std::nullopt;
  auto value = expression_value(rest.substr(comma + 2));
  if (!value) return std::nullopt;
  return CallbackCall{static_cast<std::uint32_t>(id), std::move(*value)};
}

}  // namespace lindra::fuzz
