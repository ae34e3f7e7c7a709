/*
 * Tests the reader that takes a whole bridge message as one JSON text and returns its command,
 * identifiers, key and headers, or an error with an exact message. Fixed tables cover accepted
 * texts, the header limits and refused shapes. A last test edits a valid message at random and
 * compares the reader with nlohmann's parser for syntax and with a simple check over the parsed
 * value for shape. The payload is read separately, through Arguments, from the same text.
 */
#include "bridge/message_reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "bridge/arguments.hpp"

namespace lindra::bridge {
namespace {

// The valid message that the refusal cases are derived from. It carries an option besides
// "headers" and a nested payload, so accepting it also shows that the reader can pass over values
// it does not return.
constexpr std::string_view kValid =
    R"({"cmd":"plugin:window|scale_factor","callback":11,"error":22,)"
    R"("options":{"headers":{"Lindra-Channel-Id":"7","X-Other":"a"},"customProtocolIpcBlocked":true},)"
    R"("payload":{"deep":[1,{"x":null}]},"__LINDRA_INVOKE_KEY__":"key"})";

// Gives the text of the parser's own exception, so that expected syntax errors follow whatever
// nlohmann version is in use. A text that parses gives "(parsed)" instead of a failure here.
std::string parser_message(std::string_view text) {
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return e.what();
  }
  return "(parsed)";
}

TEST(ReadMessage, ReadsTheSixFields) {
  const auto message = read_message(kValid);
  // An assertion, because the lines below dereference the result.
  ASSERT_TRUE(message) << message.error().message;
  EXPECT_EQ(message->command, "plugin:window|scale_factor");
  EXPECT_EQ(message->callback, 11u);
  EXPECT_EQ(message->error, 22u);
  EXPECT_EQ(message->bridge_key, "key");
  // The lists are compared without sorting, so this also fixes that headers keep the order and the
  // spelling of the text.
  const HeaderList expected = {{"Lindra-Channel-Id", "7"}, {"X-Other", "a"}};
  EXPECT_EQ(message->headers, expected);
  // The payload is not kept by the reader; it is parsed from the text when asked for.
  EXPECT_EQ(Arguments::from_message_payload(kValid).to_json().value(),
            nlohmann::json::parse(R"({"deep":[1,{"x":null}]})"));
}

TEST(ReadMessage, AcceptsAnyFieldOrderAnyPayloadAndOptionsWithoutHeaders) {
  // The texts cover a reversed field order, an empty command, the largest identifier, a "headers"
  // key nested in another option where its type does not matter, payloads of different kinds, and
  // blanks around the object.
  const std::string_view texts[] = {
      R"({"__LINDRA_INVOKE_KEY__":"k","payload":null,"options":{},"error":0,"callback":4294967295,"cmd":""})",
      R"({"cmd":"c","callback":1,"error":2,"options":{"other":[{"headers":1}],"headers":{}},"payload":"text","__LINDRA_INVOKE_KEY__":"k"})",
      R"({"cmd":"c","callback":1,"error":2,"options":{"x":{"y":{"z":[]}}},"payload":[[[[]]],{"a":{}}],"__LINDRA_INVOKE_KEY__":"k"})",
      R"(  {"cmd":"c","callback":1,"error":2,"options":{},"payload":-1.5e3,"__LINDRA_INVOKE_KEY__":"k"}  )",
  };
  for (const auto text : texts) {
    const auto message = read_message(text);
    // The streamed part runs only when the expectation fails, so error() is not called on a
    // message that was read.
    EXPECT_TRUE(message) << text << ": " << message.error().message;
  }
}

// `count` headers of `value_bytes` bytes each in the options of an otherwise good message.
std::string with_headers(std::size_t count, std::size_t value_bytes) {
  // The index makes each name different, which keeps the repeated-header check from refusing the
  // message before a limit is reached.
  std::string headers;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) headers += ',';
    headers += "\"h" + std::to_string(i) + "\":\"" + std::string(value_bytes, 'v') + "\"";
  }
  return R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{)" + headers +
         R"(}},"payload":null,"__LINDRA_INVOKE_KEY__":"key"})";
}

TEST(ReadMessage, HeadersAreBoundedInNumberAndBytes) {
  // The limit is inclusive: exactly kMaxMessageHeaders pass and one more is refused.
  ASSERT_TRUE(read_message(with_headers(kMaxMessageHeaders, 1)));
  auto many = read_message(with_headers(kMaxMessageHeaders + 1, 1));
  ASSERT_FALSE(many);
  EXPECT_EQ(many.error().message, "the bridge message has more than 1000 headers");
  // Empty values keep the byte total down, so a count far over the limit still gets the error
  // about the number of headers.
  auto hundred_thousand = read_message(with_headers(100'000, 0));
  ASSERT_FALSE(hundred_thousand);
  EXPECT_EQ(hundred_thousand.error().message, many.error().message);

  // Names ("h0".."h3") and values together.
  const std::size_t value = kMaxMessageHeaderBytes / 4 - 2;
  // Each name takes 2 bytes, so the four headers hold 4 * (2 + value) bytes. With the limit of
  // 1048576, value is 262142 and the total is exactly the limit, which is still accepted.
  ASSERT_TRUE(read_message(with_headers(4, value)));
  // One byte more in each value puts the total 4 bytes over.
  auto heavy = read_message(with_headers(4, value + 1));
  ASSERT_FALSE(heavy);
  EXPECT_EQ(heavy.error().message, "the bridge message's headers hold more than 1048576 bytes");
}

TEST(ReadMessage, RefusesEveryOtherShape) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Builds the variant as text and not as a JSON value, because a value could not hold a repeated
  // key, which some cases need inside "options".
  const auto with = [](std::string_view field_and_value) {
    // kValid with one field's text replaced or added.
    nlohmann::json base = nlohmann::json::parse(kValid);
    // The first colon ends the name: for "cmd":1 it is at index 5, and substr(1, 3) leaves cmd
    // without its quotes.
    const auto colon = field_and_value.find(':');
    const std::string name(field_and_value.substr(1, colon - 2));
    // Erasing a name that is absent does nothing, which is how an unknown field such as "extra" is
    // added. For a known field it prevents a second copy that would be refused as repeated.
    base.erase(name);
    std::string text = base.dump();
    // Index 1 is just after the opening brace, so the changed field is the first one the reader
    // meets. The trailing comma is valid because other fields always remain after it.
    text.insert(1, std::string(field_and_value) + ",");
    return text;
  };
  // Drops one field and leaves the others intact, so the missing field is the only thing to
  // report.
  const auto without = [](std::string_view name) {
    nlohmann::json base = nlohmann::json::parse(kValid);
    base.erase(std::string(name));
    return base.dump();
  };
  // Each row expects the complete message, including the kind of value that was found. Texts with
  // a NUL give their length explicitly, and a NUL straight after kValid is reported at byte
  // kValid.size(). Header names repeat without regard to case, and the message quotes the second
  // spelling.
  const Case cases[] = {
      {"", parser_message("")},
      {"{", parser_message("{")},
      {"{\"cmd\":}", parser_message("{\"cmd\":}")},
      {std::string(kValid) + " x", parser_message(std::string(kValid) + " x")},
      // The parser stops at a NUL as at the end of the input; the text after it still counts.
      {std::string(kValid) + std::string("\0 x", 3),
       "a NUL character follows the JSON value (at byte " + std::to_string(kValid.size()) + ")"},
      {std::string(kValid) + std::string("\0", 1),
       "a NUL character follows the JSON value (at byte " + std::to_string(kValid.size()) + ")"},
      {std::string("{\"cmd\":\"a\0\"}", 12), parser_message(std::string("{\"cmd\":\"a\0\"}", 12))},
      {"[]", "the bridge message must be a JSON object"},
      {"\"text\"", "the bridge message must be a JSON object"},
      {"null", "the bridge message must be a JSON object"},
      {"{}", "the bridge message lacks the field \"cmd\""},
      {without("cmd"), "the bridge message lacks the field \"cmd\""},
      {without("callback"), "the bridge message lacks the field \"callback\""},
      {without("error"), "the bridge message lacks the field \"error\""},
      {without("options"), "the bridge message lacks the field \"options\""},
      {without("payload"), "the bridge message lacks the field \"payload\""},
      {without("__LINDRA_INVOKE_KEY__"),
       "the bridge message lacks the field \"__LINDRA_INVOKE_KEY__\""},
      {with(R"("extra":1)"), "the bridge message has an unknown field \"extra\""},
      {with(R"("Cmd":"x")"), "the bridge message has an unknown field \"Cmd\""},
      {R"({"cmd":"a","cmd":"b"})", "the bridge message has the field \"cmd\" twice"},
      {with(R"("cmd":1)"), "the bridge message's field \"cmd\" must be a string, not a number"},
      {with(R"("cmd":null)"), "the bridge message's field \"cmd\" must be a string, not null"},
      {with(R"("cmd":["x"])"), "the bridge message's field \"cmd\" must be a string, not an array"},
      {with(R"("callback":"1")"),
       "the bridge message's field \"callback\" must be an unsigned 32-bit integer, not a string"},
      {with(R"("callback":-1)"),
       "the bridge message's field \"callback\" must be an unsigned 32-bit integer, not a negative number"},
      {with(R"("callback":1.5)"),
       "the bridge message's field \"callback\" must be an unsigned 32-bit integer, not a fraction"},
      {with(R"("callback":1.0)"),
       "the bridge message's field \"callback\" must be an unsigned 32-bit integer, not a fraction"},
      {with(R"("error":4294967296)"),
       "the bridge message's field \"error\" must be an unsigned 32-bit integer, not a larger number"},
      {with(R"("error":{})"),
       "the bridge message's field \"error\" must be an unsigned 32-bit integer, not an object"},
      {with(R"("options":null)"), "the bridge message's field \"options\" must be an object, not null"},
      {with(R"("options":[])"), "the bridge message's field \"options\" must be an object, not an array"},
      {with(R"("options":{"headers":[["a","b"]]})"),
       "the bridge message's option \"headers\" must be an object, not an array"},
      {with(R"("options":{"headers":"a"})"),
       "the bridge message's option \"headers\" must be an object, not a string"},
      {with(R"("options":{"headers":{"Lindra-Channel-Id":7}})"),
       "the bridge message's header \"Lindra-Channel-Id\" must be a string, not a number"},
      {with(R"("options":{"headers":{"a":{"b":"c"}}})"),
       "the bridge message's header \"a\" must be a string, not an object"},
      {with(R"("options":{"headers":{},"headers":{}})"),
       "the bridge message has the option \"headers\" twice"},
      {with(R"("options":{"headers":{"Lindra-Channel-Id":"1","Lindra-Channel-Id":"7"}})"),
       "the bridge message has the header \"Lindra-Channel-Id\" twice"},
      {with(R"("options":{"headers":{"lindra-channel-id":"1","Lindra-Channel-ID":"7"}})"),
       "the bridge message has the header \"Lindra-Channel-ID\" twice"},
      {with(R"("__LINDRA_INVOKE_KEY__":true)"),
       "the bridge message's field \"__LINDRA_INVOKE_KEY__\" must be a string, not a boolean"},
  };
  for (const auto& c : cases) {
    const auto message = read_message(c.text);
    // Stops at the first text that is accepted, since the next line needs an error to look at.
    ASSERT_FALSE(message) << c.text;
    EXPECT_EQ(message.error().message, c.expected) << c.text;
  }
}

}  // namespace
}  // namespace lindra::bridge

namespace lindra::bridge {
namespace {

// The shape rules written over a parsed value, to compare the streaming reader against.
bool reference_accepts(const nlohmann::json& value) {
  // Exactly six members here, together with the six lookups below, rule out unknown fields without
  // listing them.
  if (!value.is_object() || value.size() != 6) return false;
  for (const char* field : {"cmd", "callback", "error", "options", "payload", "__LINDRA_INVOKE_KEY__"}) {
    if (!value.contains(field)) return false;
  }
  // The parser stores 1.0 as a floating-point number and -1 as a signed one, so the type test
  // refuses both before the range is compared.
  const auto u32 = [](const nlohmann::json& v) {
    return v.is_number_unsigned() && v.get<std::uint64_t>() <= UINT32_MAX;
  };
  if (!value["cmd"].is_string() || !value["__LINDRA_INVOKE_KEY__"].is_string()) return false;
  if (!u32(value["callback"]) || !u32(value["error"])) return false;
  const auto& options = value["options"];
  if (!options.is_object()) return false;
  // "headers" may be missing, but when present it must be an object that holds only strings. Other
  // options are not looked at.
  if (options.contains("headers")) {
    if (!options["headers"].is_object()) return false;
    for (const auto& header : options["headers"]) {
      if (!header.is_string()) return false;
    }
  }
  return true;
}

// Random edits of a valid message: the streaming reader must agree with the parser on syntax and
// with the reference on shape, and read the same fields.
TEST(ReadMessage, AgreesWithTheParserAndTheReferenceOnEditedMessages) {
  const std::string base =
      R"({"cmd":"c","callback":1,"error":2,"options":{"headers":{"A":"1","B":"2"},"o":[{"p":1}]},)"
      R"("payload":{"x":[1,"s",{"y":null}],"z":true},"__LINDRA_INVOKE_KEY__":"k"})";
  // Mostly JSON punctuation, digits and the letters of true, false and null, so that many edits
  // land near valid syntax and do not just break it.
  constexpr std::string_view kAlphabet = "{}[]:,\"0123456789-.etrufalsn \\xyz";
  // A fixed seed makes each run produce the same texts, so a failure can be repeated.
  std::mt19937 random(20261216);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the size. An insertion then appends, while a replacement or an
      // erasure is skipped by its own check, so fewer edits than drawn may take effect.
      const std::size_t at = random() % (text.size() + 1);
      const char c = kAlphabet[random() % kAlphabet.size()];
      switch (random() % 3) {
        case 0: if (at < text.size()) text[at] = c; break;
        case 1: text.insert(at, 1, c); break;
        default: if (at < text.size()) text.erase(at, 1); break;
      }
    }
    SCOPED_TRACE(text);
    const auto read = read_message(text);
    // The parser decides first whether the text is JSON at all; the shape is compared only when it
    // is.
    if (!nlohmann::json::accept(text)) {
      ASSERT_FALSE(read);
      // A shape problem may come before the syntax error; otherwise the parser's message.
      if (!read.error().message.starts_with("the bridge message")) {
        EXPECT_EQ(read.error().message, parser_message(text));
      }
      continue;
    }
    const auto value = nlohmann::json::parse(text);
    // Only the refusal is compared here, because the reference gives no reason for its answer.
    if (!reference_accepts(value)) {
      EXPECT_FALSE(read);
      continue;
    }
    if (!read) {
      // Only a repeated field, which the parsed value cannot show, may refuse what the reference takes.
      EXPECT_NE(read.error().message.find("twice"), std::string::npos) << read.error().message;
      continue;
    }
    // Counts the rounds that get as far as comparing fields, for the check after the loop.
    ++accepted;
    EXPECT_EQ(read->command, value["cmd"].get<std::string>());
    EXPECT_EQ(read->callback, value["callback"].get<std::uint32_t>());
    EXPECT_EQ(read->error, value["error"].get<std::uint32_t>());
    EXPECT_EQ(read->bridge_key, value["__LINDRA_INVOKE_KEY__"].get<std::string>());
    HeaderList headers;
    if (value["options"].contains("headers")) {
      for (const auto& [name, header] : value["options"]["headers"].items()) {
        headers.emplace_back(name, header.get<std::string>());
      }
    }
    // The reader lists headers in text order, while items() goes through them in key order, so an
    // edited name can make the two differ. Sorting both leaves only the contents to compare.
    std::sort(headers.begin(), headers.end());
    HeaderList got = read->headers;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, headers);
    // This reads the payload from the edited text itself, so it also checks that the payload is
    // found wherever the edits have moved it.
    EXPECT_EQ(Arguments::from_message_payload(text).to_json().value(), value["payload"]);
  }
  // The edits must leave enough valid messages for the comparison to mean something.
  EXPECT_GT(accepted, 500);
}

}  // namespace
}  // namespace lindra::bridge
