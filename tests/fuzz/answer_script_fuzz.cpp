// The answer step's script writer: any value a command could give back must become a script
// expression that stands for that same value, in either of its two forms.
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/answer_writer.hpp"
#include "fuzz_support.hpp"
#include "script_checks.hpp"
#include "url/utf8.hpp"

namespace {

using lindra::bridge::AnswerValue;
using lindra::fuzz::require;

constexpr std::size_t kMaxCaseSize = std::size_t{1} << 16;  // above the long-answer length, still fast

std::size_t utf16_length(std::string_view utf8) {
  std::size_t length = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    length += ((byte & 0xC0) != 0x80) + (byte >= 0xF0);
  }
  return length;
}

// The first byte picks how the rest becomes a value and how often it is repeated, so that
// small inputs also reach the long-answer form.
struct Case {
  AnswerValue value;
  nlohmann::json expected;  // what the expression must evaluate to
};

std::optional<Case> case_from(std::string_view input) {
  if (input.empty()) return std::nullopt;
  const auto control = static_cast<unsigned char>(input[0]);
  const std::string_view rest = input.substr(1);
  std::size_t copies = (control >> 2) == 0 ? 1 : std::size_t{1} << (control >> 4);
  while (copies > 1 && copies * rest.size() > kMaxCaseSize) copies /= 2;
  switch (control & 3) {
    case 0: {  // raw bytes: an array of numbers
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i < copies; ++i) bytes.insert(bytes.end(), rest.begin(), rest.end());
      nlohmann::json numbers = nlohmann::json::array();
      for (const auto b : bytes) numbers.push_back(b);
      return Case{std::move(bytes), std::move(numbers)};
    }
    case 1: {  // a JSON document, repeated as the elements of an array
      auto parsed = nlohmann::json::parse(rest, nullptr, false);
      if (parsed.is_discarded()) return std::nullopt;
      if (copies == 1) return Case{parsed, parsed};
      nlohmann::json array = nlohmann::json::array();
      for (std::size_t i = 0; i < copies; ++i) array.push_back(parsed);
      return Case{array, array};
    }
    default: {  // a text of any bytes, in an object; bytes that are not UTF-8 become U+FFFD
      std::string text;
      for (std::size_t i = 0; i < copies; ++i) text.append(rest);
      nlohmann::json object = {{"text", text}};
      nlohmann::json expected = {{"text", lindra::url::repair_utf8(text)}};
      return Case{std::move(object), std::move(expected)};
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto fuzz_case = case_from(lindra::fuzz::as_text(data, size));
  if (!fuzz_case) return 0;

  const std::string json_text = lindra::bridge::script_json_text(fuzz_case->value);
  require(lindra::url::is_valid_utf8(json_text), "the JSON text is UTF-8");
  require(!lindra::fuzz::has_line_terminator(json_text), "the JSON text has no raw line terminators");

  const std::string expression = lindra::bridge::script_expression(json_text);
  const auto value = lindra::fuzz::expression_value(expression);
  require(value.has_value(), "the expression is one of the two forms");
  require(*value == fuzz_case->expected, "the expression stands for the value");
  if (json_text.size() > 4 * lindra::bridge::kLongAnswerLength &&
      (json_text.starts_with('{') || json_text.starts_with('['))) {
    require(expression.starts_with("JSON.parse('"), "long objects and arrays use the parse form");
  }

  // A tight string limit: the parse form is used only when it fits below the limit.
  const std::size_t limit = utf16_length(json_text) + 16;
  const std::string bounded = lindra::bridge::script_expression(json_text, limit);
  require(bounded == json_text || utf16_length(bounded) < limit, "the parse form stays below the limit");
  require(lindra::fuzz::expression_value(bounded) == value, "both forms stand for the same value");

  const std::string script = lindra::bridge::run_callback_script(4294967295u, fuzz_case->value);
  const auto call = lindra::fuzz::run_callback_call(script);
  require(call && call->id == 4294967295u && call->value == fuzz_case->expected,
          "the callback script carries the identifier and the value");
  return 0;
}
