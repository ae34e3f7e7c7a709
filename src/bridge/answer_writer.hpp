#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/answer.hpp"
#include "bridge/http_message.hpp"

namespace lindra::bridge {

// Answers on the message channel switch to the JSON.parse('...') form above this many
// characters, and stay in plain form when that form would reach the engines' string limit.
inline constexpr std::size_t kLongAnswerLength = 10240;
inline constexpr std::size_t kMaxScriptStringLength = (std::size_t{1} << 30) - 2;

// Adds the fields that every request-channel answer carries: any origin may read it, and may
// read the response-status field.
void add_cors_headers(HttpResponse& response);

// A request-channel answer with a plain-text body (reading errors, 405, vanished web view).
HttpResponse plain_text_response(int status, std::string_view text);

// The request-channel form of an answer: status 200, the response-status field "ok" or "error",
// JSON as "application/json", raw bytes unchanged as "application/octet-stream".
HttpResponse answer_response(const Answer& answer);

// The value as JSON text that can stand inside a script: the serialiser escapes quotes,
// backslashes and control characters; U+2028 and U+2029 are written as \u escapes too, so the
// text is a valid expression even for engines that end a line at them. Bytes that are not UTF-8
// are replaced by U+FFFD. Raw bytes become an array of numbers.
std::string script_json_text(const AnswerValue& value);

// The expression that stands for `json_text` in an answer script: the text itself, or, for a
// text longer than kLongAnswerLength characters that begins with "{" or "[", JSON.parse('...')
// with every "\" and "'" escaped by "\", as long as that whole expression stays shorter than
// `max_length` characters. Characters are counted as the script engine counts them (UTF-16
// code units).
std::string script_expression(std::string_view json_text,
                              std::size_t max_length = kMaxScriptStringLength);

// The script that delivers an answer on the message channel: calls the page's run-callback
// operation with `id` and the value.
std::string run_callback_script(std::uint32_t id, const AnswerValue& value);

// The script that reports a malformed message on the page's console.
std::string console_error_script(std::string_view message);

}  // namespace lindra::bridge
