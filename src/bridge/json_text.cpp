#include "bridge/json_text.hpp"

#include <nlohmann/json.hpp>
#include <string>

namespace lindra::bridge {
namespace {

// Accepts every event and keeps nothing but the first error.
struct Validator : nlohmann::json_sax<nlohmann::json> {
  std::string error;

  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }
};

}  // namespace

Result<void> check_json_text(std::string_view text) {
  Validator validator;
  // sax_parse reports syntax errors through the handler; the catch is for anything else the
  // library might throw (it documents none for this path), so no exception leaves the bridge.
  try {
    if (nlohmann::json::sax_parse(text, &validator)) return check_no_nul_after_value(text);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return fail(validator.error.empty() ? std::string("invalid JSON") : validator.error);
}

Result<void> check_no_nul_after_value(std::string_view accepted_text) {
  const auto nul = accepted_text.find('\0');
  if (nul == std::string_view::npos) return {};
  return fail("a NUL character follows the JSON value (at byte " + std::to_string(nul) + ")");
}

}  // namespace lindra::bridge
