/*
 * Checks the text and headers with which the bridge answers a page, along two paths. The first is
 * an HTTP response, built from an Answer or from plain text. The second is script source: a value
 * becomes JSON text, script_expression chooses between that text as a literal and a JSON.parse
 * call, and run_callback_script wraps the result in a callback call. Many inputs sit exactly on a
 * length limit or one character past it, so changing a limit or the way characters are counted
 * breaks these tests.
 */
#include "bridge/answer_writer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "bridge/http_message.hpp"
#include "request_support.hpp"

namespace lindra::bridge {
namespace {

using testing_support::text_of;

// A JSON array text of exactly `length` characters: ["xxx..."].
std::string array_text(std::size_t length) {
  // The four characters taken off are the brackets and quotes, so `length` must be at least 4; a
  // smaller one would wrap around to a huge count.
  return "[\"" + std::string(length - 4, 'x') + "\"]";
}

// A page of another origin can read the body thanks to the first header, but sees Lindra-Response
// only because the second one names it.
void expect_cors(const HttpResponse& response) {
  EXPECT_EQ(find_header(response.headers, "access-control-allow-origin"), "*");
  EXPECT_EQ(find_header(response.headers, "access-control-expose-headers"), "Lindra-Response");
}

TEST(AnswerResponse, StatusTypeAndResponseField) {
  struct Case {
    Answer answer;
    std::string_view type;
    std::string_view status_field;
    std::string body;
  };
  // Failures also carry HTTP status 200, so only Lindra-Response tells them from successes. The
  // byte 0xFF is not valid UTF-8: as raw bytes it passes unchanged, while inside JSON it must come
  // out as U+FFFD (EF BF BD) instead of making the serializer throw.
  const Case cases[] = {
      {Answer::success(nlohmann::json{{"a", 1}}), "application/json", "ok", R"({"a":1})"},
      {Answer::success(std::vector<std::uint8_t>{0, 255, 'x'}), "application/octet-stream", "ok",
       std::string("\0\xffx", 3)},
      {Answer::success(nlohmann::json("\xff")), "application/json", "ok", "\"\xef\xbf\xbd\""},
      {Answer::failure(std::string("Command x not found")), "application/json", "error",
       "\"Command x not found\""},
      {Answer::failure(nlohmann::json{1, 2}), "application/json", "error", "[1,2]"},
  };
  for (const auto& c : cases) {
    const HttpResponse response = answer_response(c.answer);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(find_header(response.headers, "Content-Type"), c.type);
    EXPECT_EQ(find_header(response.headers, "Lindra-Response"), c.status_field);
    EXPECT_EQ(text_of(response.body), c.body);
    expect_cors(response);
  }
}

TEST(PlainTextResponse, CarriesTypeBodyAndCors) {
  const HttpResponse response = plain_text_response(405, "only POST and OPTIONS are allowed");
  EXPECT_EQ(response.status, 405);
  EXPECT_EQ(find_header(response.headers, "Content-Type"), "text/plain");
  // A plain text response is not a command's answer, so it has no ok or error field, though the
  // CORS headers still list the name.
  EXPECT_EQ(find_header(response.headers, "Lindra-Response"), std::nullopt);
  EXPECT_EQ(text_of(response.body), "only POST and OPTIONS are allowed");
  expect_cors(response);
}

TEST(ScriptJsonText, EscapesWhatCouldEndTheScriptOrItsLine) {
  struct Case {
    nlohmann::json value;
    std::string_view expected;
  };
  // U+2028 and U+2029 are legal in JSON but ended a line in older JavaScript, hence the escapes,
  // in object keys too. U+2027 and U+2068 each share two of their three bytes with U+2028 and must
  // stay, which catches a match on only part of the sequence.
  const Case cases[] = {
      {"plain", R"("plain")"},
      {"quote \" backslash \\ apostrophe '", R"("quote \" backslash \\ apostrophe '")"},
      {"new\nline\rcr\ttab\x01", R"("new\nline\rcr\ttab\u0001")"},
      {"line\xe2\x80\xa8para\xe2\x80\xa9", R"("line\u2028para\u2029")"},
      {"\xe2\x80\xa7 and \xe2\x81\xa8 stay", "\"\xe2\x80\xa7 and \xe2\x81\xa8 stay\""},
      {"bad \xff utf-8", "\"bad \xef\xbf\xbd utf-8\""},
      {"</script><!--", R"("</script><!--")"},
      {nlohmann::json{{"k\xe2\x80\xa8", {1, nullptr, true}}}, R"({"k\u2028":[1,null,true]})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_json_text(c.value), c.expected);
  }
  // Bytes have no JSON form of their own, so they are written as an array of numbers.
  EXPECT_EQ(script_json_text(std::vector<std::uint8_t>{}), "[]");
  EXPECT_EQ(script_json_text(std::vector<std::uint8_t>{0, 7, 255}), "[0,7,255]");
}

TEST(ScriptExpression, LongObjectsAndArraysGoThroughJsonParse) {
  struct Case {
    std::string text;
    bool parse_form;
  };
  const std::string long_string = "\"" + std::string(20000, 'x') + "\"";
  // The parse form needs both a leading "{" or "[" and more than 10240 characters: 10240 stays
  // plain and 10241 switches. Long strings and numbers stay plain at any length tried here.
  const Case cases[] = {
      {array_text(10240), false},
      {array_text(10241), true},
      {"{\"a\":\"" + std::string(10234, 'x') + "\"}", true},  // 10242 characters
      {"{\"a\":\"" + std::string(10232, 'x') + "\"}", false},  // 10240
      {long_string, false},                                   // neither "{" nor "["
      {std::string(20000, '1'), false},
      {"[]", false},
  };
  for (const auto& c : cases) {
    const std::string expression = script_expression(c.text);
    SCOPED_TRACE(c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + ")");
    if (c.parse_form) {
      EXPECT_EQ(expression, "JSON.parse('" + c.text + "')");
    } else {
      EXPECT_EQ(expression, c.text);
    }
  }
}

TEST(ScriptExpression, CountsCharactersAsTheScriptEngineDoes) {
  // 10240 UTF-16 code units in more than 10240 bytes: still the plain form.
  std::string text = "[\"";
  // 10236 letters and 4 delimiters make 10240 code units but 20476 bytes, so counting bytes would
  // wrongly pick the parse form.
  for (int i = 0; i < 10236; ++i) text += "\xc3\xa9";  // one code unit, two bytes each
  text += "\"]";
  EXPECT_EQ(script_expression(text), text);
  // Characters beyond U+FFFF count twice: 5118 of them and 4 more characters make 10240.
  std::string astral = "[\"";
  for (int i = 0; i < 5118; ++i) astral += "\xf0\x9f\x98\x80";
  astral += "\"]";
  EXPECT_EQ(script_expression(astral), astral);
  // One more character, put just inside the opening quote, makes 10241 units and tips the text
  // over the limit.
  astral.insert(2, "x");
  EXPECT_EQ(script_expression(astral), "JSON.parse('" + astral + "')");
}

TEST(ScriptExpression, EscapesBackslashAndApostropheOnly) {
  const std::string payload = R"(it's a \"quote\" and \\ and \u2028)";
  // The 10300 filler characters push the text past 10240, since a shorter one would stay plain and
  // escape nothing.
  std::string text = "[\"" + payload + "\",\"" + std::string(10300, 'x') + "\"]";
  const std::string expression = script_expression(text);
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '\'') escaped += '\\';
    escaped += c;
  }
  EXPECT_EQ(expression, "JSON.parse('" + escaped + "')");
  // Spelled out by hand, as a check that does not lean on the loop above. Double quotes gain no
  // backslash of their own, because the JSON sits between apostrophes.
  EXPECT_NE(expression.find(R"(it\'s a \\"quote\\" and \\\\ and \\u2028)"), std::string::npos);
}

TEST(ScriptExpression, KeepsThePlainFormWhenTheParseFormWouldReachTheLimit) {
  const std::string text = array_text(20000);
  // "JSON.parse('" + text + "')" is 20014 characters.
  EXPECT_EQ(script_expression(text, 20014), text);
  // The wrapper adds 14 characters, and the parse form is used only while its whole length is
  // below the limit: 20014 is refused at 20014 and accepted at 20015.
  EXPECT_EQ(script_expression(text, 20015), "JSON.parse('" + text + "')");
  // Escapes count towards the limit.
  const std::string quoted = "[\"" + std::string(19996, '\'') + "\"]";
  // Each of the 19996 apostrophes doubles, giving 39996 characters and 40010 with the wrapper.
  // Without counting escapes it would be 20014 and would wrongly fit under 30000.
  EXPECT_EQ(script_expression(quoted, 30000), quoted);
  EXPECT_NE(script_expression(quoted, 40011), quoted);
}

TEST(RunCallbackScript, CallsTheRunCallbackOperation) {
  EXPECT_EQ(run_callback_script(22, nlohmann::json("Command plugin:window|scale_factor not allowed by ACL")),
            R"(window.__LINDRA_INTERNALS__.runCallback(22, "Command plugin:window|scale_factor not allowed by ACL"))");
  // The largest 32-bit unsigned id must be printed as it is, not as a negative number.
  EXPECT_EQ(run_callback_script(4294967295u, nlohmann::json(nullptr)),
            "window.__LINDRA_INTERNALS__.runCallback(4294967295, null)");
  EXPECT_EQ(run_callback_script(0, std::vector<std::uint8_t>{1, 2}),
            "window.__LINDRA_INTERNALS__.runCallback(0, [1,2])");
  // One character past the limit, which shows that the callback's argument goes through the same
  // choice of form as script_expression.
  const std::string long_text = array_text(10241);
  EXPECT_EQ(run_callback_script(5, nlohmann::json::parse(long_text)),
            "window.__LINDRA_INTERNALS__.runCallback(5, JSON.parse('" + long_text + "'))");
}

TEST(ConsoleErrorScript, MessageAsAJsonString) {
  EXPECT_EQ(console_error_script("bad \"message\"\n\xe2\x80\xa8"),
            R"(console.error("bad \"message\"\n\u2028"))");
}

}  // namespace
}  // namespace lindra::bridge
