/*
 * Builds a reply through one of two factories and renders it either as a script or as JSON text.
 * Both renderers test for the console error first, so the std::get that follows can count on a
 * Callback.
 */
#include "bridge/message_reply.hpp"

#include "bridge/answer_writer.hpp"

namespace lindra::bridge {

MessageReply MessageReply::callback(std::uint32_t id, AnswerValue value) {
  return MessageReply(Callback{id, std::move(value)});
}

MessageReply MessageReply::console_error(std::string message) {
  return MessageReply(ConsoleError{std::move(message)});
}

std::string MessageReply::script() const {
  if (const auto* error = std::get_if<ConsoleError>(&m_reply)) return console_error_script(error->message);
  const auto& callback = std::get<Callback>(m_reply);
  return run_callback_script(callback.id, callback.value);
}

std::string MessageReply::json() const {
  if (const auto* error = std::get_if<ConsoleError>(&m_reply)) {
    return R"({"consoleError":)" + script_json_text(nlohmann::json(error->message)) + "}";
  }
  const auto& callback = std::get<Callback>(m_reply);
  // script_json_text is JSON text too: the serialiser's output with U+2028 and U+2029 escaped.
  std::string value = script_json_text(callback.value);
  std::string json = R"({"callback":)" + std::to_string(callback.id) + R"(,"value":)";
  // Reserves room for the value and the closing brace in one go, so a large value causes at most
  // one reallocation here.
  json.reserve(json.size() + value.size() + 1);
  json.append(value).append("}");
  return json;
}

}  // namespace lindra::bridge
