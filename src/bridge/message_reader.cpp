#include "bridge/message_reader.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "bridge/bridge_names.hpp"
#include "bridge/json_text.hpp"

namespace lindra::bridge {
namespace {

enum class Field { cmd, callback, error, options, payload, key, count };

constexpr std::array<std::string_view, static_cast<std::size_t>(Field::count)> kFieldNames = {
    "cmd", "callback", "error", "options", "payload", kKeyField};

// What the next value the parser reports stands for.
enum class Slot { message, field, option, header };

// Reads the message as a stream of parser events. Depth 1 holds the message object's fields,
// depth 2 the option fields inside "options", depth 3 the header fields inside its "headers".
// A container whose content is not read (the payload, an option other than "headers") is
// skipped by counting its nesting only, so none of it is kept. Returning false stops the parser
// at the first problem, which `error` then names.
class MessageHandler : public nlohmann::json_sax<nlohmann::json> {
 public:
  BridgeMessage message;
  std::string error;

  std::string_view first_missing_field() const {
    for (std::size_t i = 0; i < m_seen.size(); ++i) {
      if (!m_seen[i]) return kFieldNames[i];
    }
    return {};
  }

  bool null() override { return scalar("null"); }
  bool boolean(bool) override { return scalar("a boolean"); }
  bool number_integer(number_integer_t) override { return scalar("a negative number"); }
  bool number_float(number_float_t, const string_t&) override { return scalar("a fraction"); }
  bool binary(binary_t&) override { return scalar("binary data"); }

  bool number_unsigned(number_unsigned_t value) override {
    if (m_skip == 0 && slot() == Slot::field &&
        (m_field == Field::callback || m_field == Field::error)) {
      if (value > UINT32_MAX) return field_must_be("an unsigned 32-bit integer", "a larger number");
      (m_field == Field::callback ? message.callback : message.error) =
          static_cast<std::uint32_t>(value);
      return true;
    }
    return scalar("a number");
  }

  bool string(string_t& value) override {
    if (m_skip == 0) {
      if (slot() == Slot::field && m_field == Field::cmd) {
        message.command = std::move(value);
        return true;
      }
      if (slot() == Slot::field && m_field == Field::key) {
        message.bridge_key = std::move(value);
        return true;
      }
      if (slot() == Slot::header) {
        if (!count_header_bytes(value.size())) return false;
        message.headers.back().second = std::move(value);
        return true;
      }
    }
    return scalar("a string");
  }

  bool start_object(std::size_t) override {
    if (m_skip > 0) return enter_skipped();
    switch (slot()) {
      case Slot::message:
        return enter();
      case Slot::field:
        if (m_field == Field::options) return enter();
        if (m_field == Field::payload) return enter_skipped();
        return field_must_be(expected_kind(), "an object");
      case Slot::option:
        if (m_option_is_headers) return enter();
        return enter_skipped();
      case Slot::header:
        return header_must_be_string("an object");
    }
    return false;
  }

  bool start_array(std::size_t) override {
    if (m_skip > 0) return enter_skipped();
    switch (slot()) {
      case Slot::message:
        return fail_with("the bridge message must be a JSON object");
      case Slot::field:
        if (m_field == Field::payload) return enter_skipped();
        return field_must_be(expected_kind(), "an array");
      case Slot::option:
        if (m_option_is_headers) return headers_must_be_object("an array");
        return enter_skipped();
      case Slot::header:
        return header_must_be_string("an array");
    }
    return false;
  }

  bool end_object() override { return leave(); }
  bool end_array() override { return leave(); }

  bool key(string_t& name) override {
    if (m_skip > 0) return true;
    if (m_depth == 1) {
      for (std::size_t i = 0; i < kFieldNames.size(); ++i) {
        if (name != kFieldNames[i]) continue;
        if (m_seen[i]) return fail_with("the bridge message has the field \"" + name + "\" twice");
        m_seen[i] = true;
        m_field = static_cast<Field>(i);
        return true;
      }
      return fail_with("the bridge message has an unknown field \"" + name + "\"");
    }
    if (m_depth == 2) {
      m_option_is_headers = name == "headers";
      if (m_option_is_headers) {
        if (m_headers_seen) return fail_with("the bridge message has the option \"headers\" twice");
        m_headers_seen = true;
      }
      return true;
    }
    if (message.headers.size() == kMaxMessageHeaders) {
      return fail_with("the bridge message has more than " + std::to_string(kMaxMessageHeaders) + " headers");
    }
    if (!count_header_bytes(name.size())) return false;
    // Header names compare without case, so a name given twice in any case is ambiguous.
    std::string folded = name;
    for (auto& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    }
    if (!m_header_names.insert(std::move(folded)).second) {
      return fail_with("the bridge message has the header \"" + name + "\" twice");
    }
    message.headers.emplace_back(std::move(name), std::string());
    return true;
  }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    error = ex.what();
    return false;
  }

 private:
  // Only meaningful while nothing is skipped: the depth tells which object the value is in.
  Slot slot() const {
    switch (m_depth) {
      case 0: return Slot::message;
      case 1: return Slot::field;
      case 2: return Slot::option;
      default: return Slot::header;
    }
  }

  bool enter() {
    ++m_depth;
    return true;
  }
  bool enter_skipped() {
    ++m_skip;
    return true;
  }
  bool leave() {
    if (m_skip > 0) {
      --m_skip;
    } else {
      --m_depth;
    }
    return true;
  }

  // A scalar value (everything but strings and numbers that a field reads comes here).
  bool scalar(std::string_view what) {
    if (m_skip > 0) return true;
    switch (slot()) {
      case Slot::message:
        return fail_with("the bridge message must be a JSON object");
      case Slot::field:
        if (m_field == Field::payload) return true;
        return field_must_be(expected_kind(), what);
      case Slot::option:
        if (m_option_is_headers) return headers_must_be_object(what);
        return true;
      case Slot::header:
        return header_must_be_string(what);
    }
    return false;
  }

  std::string_view expected_kind() const {
    switch (m_field) {
      case Field::callback:
      case Field::error:
        return "an unsigned 32-bit integer";
      case Field::options:
        return "an object";
      default:
        return "a string";
    }
  }

  bool field_must_be(std::string_view kind, std::string_view got) {
    return fail_with("the bridge message's field \"" +
                     std::string(kFieldNames[static_cast<std::size_t>(m_field)]) + "\" must be " +
                     std::string(kind) + ", not " + std::string(got));
  }
  // Names and values together; the parser stops at the first byte over the limit.
  bool count_header_bytes(std::size_t bytes) {
    m_header_bytes += bytes;
    if (m_header_bytes <= kMaxMessageHeaderBytes) return true;
    return fail_with("the bridge message's headers hold more than " + std::to_string(kMaxMessageHeaderBytes) +
                     " bytes");
  }

  bool headers_must_be_object(std::string_view got) {
    return fail_with("the bridge message's option \"headers\" must be an object, not " +
                     std::string(got));
  }
  bool header_must_be_string(std::string_view got) {
    return fail_with("the bridge message's header \"" + message.headers.back().first +
                     "\" must be a string, not " + std::string(got));
  }
  bool fail_with(std::string text) {
    error = std::move(text);
    return false;
  }

  std::size_t m_depth = 0;  // nesting of the objects that are read
  std::size_t m_skip = 0;   // nesting inside a value that is skipped
  Field m_field = Field::count;
  std::array<bool, static_cast<std::size_t>(Field::count)> m_seen{};
  bool m_option_is_headers = false;
  bool m_headers_seen = false;
  std::size_t m_header_bytes = 0;
  std::unordered_set<std::string> m_header_names;  // in lower case
};

}  // namespace

Result<BridgeMessage> read_message(std::string_view text) {
  MessageHandler handler;
  bool parsed = false;
  // sax_parse reports syntax errors through the handler; nothing else is documented to throw
  // here, and the catch keeps it so should that change.
  try {
    parsed = nlohmann::json::sax_parse(text, &handler);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  if (!parsed) return fail(handler.error.empty() ? std::string("invalid JSON") : handler.error);
  if (auto whole = check_no_nul_after_value(text); !whole) return std::unexpected(whole.error());
  if (const auto missing = handler.first_missing_field(); !missing.empty()) {
    return fail("the bridge message lacks the field \"" + std::string(missing) + "\"");
  }
  return std::move(handler.message);
}

}  // namespace lindra::bridge
