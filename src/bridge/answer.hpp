#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace lindra::bridge {

// What a command gives back: a JSON value or raw bytes.
using AnswerValue = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// The outcome of one command request as the page receives it. A failure always carries JSON
// (a refusal carries its message as a JSON string), so only a success can carry bytes.
class Answer {
 public:
  static Answer success(AnswerValue value) { return Answer(true, std::move(value)); }
  static Answer failure(nlohmann::json value) { return Answer(false, std::move(value)); }
  static Answer failure(std::string message) {
    return Answer(false, nlohmann::json(std::move(message)));
  }

  bool is_success() const { return m_success; }
  const AnswerValue& value() const { return m_value; }

 private:
  Answer(bool success, AnswerValue value) : m_success(success), m_value(std::move(value)) {}

  bool m_success;
  AnswerValue m_value;
};

}  // namespace lindra::bridge
