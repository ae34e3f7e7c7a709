/*
 * Tests how an HTTP request becomes a bridge call: headers give the key, page and identifiers, the
 * content type decides whether the body is JSON or raw bytes, and the URL path gives the command.
 * Most tests start from valid_post() and change one thing before calling read_request. They fix
 * the exact error messages, the order in which problems are reported, and that the result refers
 * to the request's own storage.
 */
#include "bridge/request_reader.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "request_support.hpp"

namespace lindra::bridge {
namespace {

using namespace testing_support;

// The message nlohmann's parser gives for `text`, to compare reading errors against.
std::string parser_message(std::string_view text) {
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    return e.what();
  }
  // Reports a mistake in the table itself: a text meant to be malformed has parsed. The calls are
  // made while the table is built, so this appears before any case has run.
  ADD_FAILURE() << "\"" << text << "\" parsed";
  return {};
}

// One way to spoil a valid request. `change` edits a fresh request in place, and `expected` is the
// complete error message.
struct ErrorCase {
  std::string_view what;
  std::function<void(HttpRequest&)> change;
  std::string expected;
};

TEST(ReadRequest, EachFieldFailsWithItsOwnMessageInReadingOrder) {
  // The copied views still point at string literals, which live as long as the program, so only
  // the list's array needs copying.
  const auto without = [](std::initializer_list<std::string_view> list) {
    // Copied: the list's own array ends with the expression that made it.
    return [names = std::vector<std::string_view>(list)](HttpRequest& r) {
      for (const auto name : names) remove_header(r, name);
    };
  };
  const auto with = [](std::string_view name, std::string value) {
    // The value is captured as an owned string and the name as a view, so names passed here have
    // to outlive the returned function, as literals do.
    return [name, value](HttpRequest& r) { set_header(r, name, value); };
  };
  // Takes a std::string, so a body can contain a NUL when the caller gives the length.
  const auto body = [](std::string text) {
    return [text](HttpRequest& r) { r.body = bytes_of(text); };
  };
  // Applies two changes, a before b. A request with two problems shows which one the reader
  // reports first.
  const auto both = [](std::function<void(HttpRequest&)> a, std::function<void(HttpRequest&)> b) {
    return [a, b](HttpRequest& r) {
      a(r);
      b(r);
    };
  };

  // The paired rows fix the reading order: an unreadable media type comes before the key, the key
  // before Origin, Origin before the identifiers, the success identifier before the failure one,
  // and an identifier before the body. Within one header, a missing field, a value with bytes that
  // are not visible ASCII and a value of the wrong form each have their own message.
  const ErrorCase cases[] = {
      // A missing content type is taken as raw bytes, so the key is the first thing to fail.
      {"no content type, no key", without({"Content-Type", "Lindra-Invoke-Key"}),
       "missing Lindra-Invoke-Key header"},
      {"bad content type before missing key",
       both(with("Content-Type", "not a media type"), without({"Lindra-Invoke-Key"})),
       "unknown content type"},
      {"content type without subtype", with("Content-Type", "application"), "unknown content type"},
      {"empty content type", with("Content-Type", ""), "unknown content type"},
      {"missing key", without({"Lindra-Invoke-Key"}), "missing Lindra-Invoke-Key header"},
      {"key with a control character", with("Lindra-Invoke-Key", "abc\x01"),
       "Lindra-Invoke-Key header value must be a string"},
      {"key with non-ASCII", with("Lindra-Invoke-Key", "caf\xc3\xa9"),
       "Lindra-Invoke-Key header value must be a string"},
      {"missing key before missing Origin", without({"Lindra-Invoke-Key", "Origin"}),
       "missing Lindra-Invoke-Key header"},
      {"missing Origin", without({"Origin"}), "missing Origin header"},
      {"Origin with DEL", with("Origin", "https://lms.example\x7f"),
       "Origin header value must be a string"},
      {"Origin null", with("Origin", "null"), "Origin header is not a valid URL"},
      {"relative Origin", with("Origin", "/course"), "Origin header is not a valid URL"},
      {"empty Origin", with("Origin", ""), "Origin header is not a valid URL"},
      {"Origin with a bad host", with("Origin", "https://a b"), "Origin header is not a valid URL"},
      {"missing Origin before missing identifiers",
       without({"Origin", "Lindra-Callback", "Lindra-Error"}), "missing Origin header"},
      {"missing success id", without({"Lindra-Callback"}), "missing Lindra-Callback header"},
      {"both ids missing: success first", without({"Lindra-Callback", "Lindra-Error"}),
       "missing Lindra-Callback header"},
      {"success id not ASCII", with("Lindra-Callback", "\xd9\xa1"),
       "Lindra-Callback header value must be a string"},
      {"success id negative", with("Lindra-Callback", "-1"),
       "Lindra-Callback header value must be a numeric string"},
      {"success id 2^32", with("Lindra-Callback", "4294967296"),
       "Lindra-Callback header value must be a numeric string"},
      {"success id empty", with("Lindra-Callback", ""),
       "Lindra-Callback header value must be a numeric string"},
      {"success id with a blank", with("Lindra-Callback", "4 2"),
       "Lindra-Callback header value must be a numeric string"},
      {"success id bad before failure id missing",
       both(with("Lindra-Callback", "x"), without({"Lindra-Error"})),
       "Lindra-Callback header value must be a numeric string"},
      {"missing failure id", without({"Lindra-Error"}), "missing Lindra-Error header"},
      {"failure id with a newline", with("Lindra-Error", "1\n"),
       "Lindra-Error header value must be a string"},
      {"failure id negative", with("Lindra-Error", "-1"),
       "Lindra-Error header value must be a numeric string"},
      {"failure id far too large", with("Lindra-Error", "18446744073709551617"),
       "Lindra-Error header value must be a numeric string"},
      {"bad id before bad body", both(with("Lindra-Error", "-5"), body("{")),
       "Lindra-Error header value must be a numeric string"},
      {"malformed JSON", body("{x"), parser_message("{x")},
      {"truncated JSON", body("[1, 2"), parser_message("[1, 2")},
      {"two JSON texts", body("{} {}"), parser_message("{} {}")},
      {"JSON with bad UTF-8", body("\"\xff\""), parser_message("\"\xff\"")},
      // The parser stops at a NUL as at the end of the input; the text after it still counts.
      {"JSON with a NUL after the value", body(std::string("{}\0{\"x\"", 6)),
       "a NUL character follows the JSON value (at byte 2)"},
      {"JSON ending in blanks and a NUL", body(std::string("[1] \0", 5)),
       "a NUL character follows the JSON value (at byte 4)"},
      {"JSON with a NUL inside a string", body(std::string("\"a\0\"", 4)),
       parser_message(std::string("\"a\0\"", 4))},
      {"unsupported type", with("Content-Type", "text/plain"),
       "content type text/plain is not implemented"},
      {"unsupported type with parameters", with("Content-Type", "Text/HTML; charset=utf-8"),
       "content type text/html is not implemented"},
      {"form type", with("Content-Type", "application/x-www-form-urlencoded"),
       "content type application/x-www-form-urlencoded is not implemented"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new request for each row, so that one row's change cannot reach the next.
    HttpRequest request = valid_post();
    c.change(request);
    const auto read = read_request(request);
    // Ends the test when a request is read after all, because there would be no error to compare.
    ASSERT_FALSE(read) << "read without error";
    EXPECT_EQ(read.error().message, c.expected);
  }
}

TEST(ReadRequest, ValidRequestGivesEveryField) {
  HttpRequest request = valid_post();
  // A leading plus is accepted and gives 42. The failure identifier below uses the largest 32-bit
  // value.
  set_header(request, "Lindra-Callback", "+42");
  set_header(request, "Lindra-Error", "4294967295");
  request.body = bytes_of(R"({"a":[1,2]})");
  const auto read = read_request(request);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->command, "plugin:window|scale_factor");
  EXPECT_EQ(read->callback, 42u);
  EXPECT_EQ(read->error, 4294967295u);
  EXPECT_EQ(read->bridge_key, kKey);
  EXPECT_EQ(read->page_url, "https://lms.example");
  EXPECT_FALSE(read->arguments.is_bytes());
  EXPECT_EQ(read->arguments.to_json().value(), nlohmann::json::parse(R"({"a":[1,2]})"));
  // Equal addresses show that the headers are a view of the request's list and not a copy, so the
  // request has to outlive what was read from it.
  EXPECT_EQ(read->headers.data(), request.headers.data());
}

TEST(ReadRequest, HeaderNamesMatchInAnyCase) {
  HttpRequest request = valid_post();
  // The binding is by reference, so the names are changed inside the request. The cast to unsigned
  // char is needed because std::tolower is undefined for negative values other than EOF.
  for (auto& [name, value] : request.headers) {
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  EXPECT_TRUE(read_request(request));
}

TEST(ReadRequest, EmptyJsonBodyIsAnEmptyObject) {
  HttpRequest request = valid_post();
  // Empty text is not valid JSON, so parsing it would fail; the reader has to treat this body
  // separately and give {} for it.
  request.body.clear();
  const auto read = read_request(request);
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->arguments.to_json().value(), nlohmann::json::object());
}

TEST(ReadRequest, BodyByContentType) {
  struct Case {
    std::optional<std::string> content_type;  // none: the field is left out
    std::string body;
    bool bytes;
  };
  // The length keeps the leading NUL in the string. These bytes are not JSON, so a row wrongly
  // read as JSON would end in an error.
  const std::string raw("\x00\xff{", 3);
  const Case cases[] = {
      {std::nullopt, raw, true},
      {"application/octet-stream", raw, true},
      {"Application/Octet-Stream; x=y", raw, true},
      // Unreadable fields are taken as raw bytes, not refused.
      {"application/json\x01", raw, true},
      {"application/js\xc3\xb6n", raw, true},
      {"\tapplication/json\t", "[1]", false},
      {"application/json; charset=utf-8", "[1]", false},
      {"APPLICATION/JSON", "null", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content_type.value_or("(none)"));
    HttpRequest request = valid_post();
    // Removed first, so that the row without a content type really sends none; valid_post() may
    // already have set one.
    remove_header(request, "Content-Type");
    if (c.content_type) set_header(request, "Content-Type", *c.content_type);
    request.body = bytes_of(c.body);
    const auto read = read_request(request);
    ASSERT_TRUE(read) << read.error().message;
    // An assertion, because the branch below calls accessors that suit only one of the two kinds.
    ASSERT_EQ(read->arguments.is_bytes(), c.bytes);
    if (c.bytes) {
      // The bytes are the request's own, not a copy.
      EXPECT_EQ(read->arguments.bytes().data(), request.body.data());
      EXPECT_EQ(read->arguments.bytes().size(), request.body.size());
      // Raw bytes are not converted to JSON on request; asking for it gives an error.
      EXPECT_FALSE(read->arguments.to_json());
    } else {
      EXPECT_EQ(read->arguments.to_json().value(), nlohmann::json::parse(c.body));
    }
  }
}

TEST(CommandFromUrl, PercentDecodedWithIllFormedUtf8Replaced) {
  struct Case {
    std::string_view url;
    std::string_view expected;
  };
  // Each ill-formed part becomes U+FFFD, the bytes EF BF BD. E2 82 is the start of a valid
  // three-byte sequence, so it is replaced once. C0 can never start a sequence and AF cannot stand
  // alone, which makes two. After ED only 80 to 9F may follow, so ED A0 80 gives three. The path
  // is decoded after the query and fragment are cut off, and an incomplete or non-hex escape stays
  // as written.
  const Case cases[] = {
      {"lindra-ipc://localhost/plugin%3Awindow%7Cscale_factor", "plugin:window|scale_factor"},
      {"http://lindra-ipc.localhost/plugin%3Aevent%7Clisten", "plugin:event|listen"},
      {"https://lindra-ipc.localhost/greet", "greet"},
      {"lindra-ipc://localhost/", ""},
      {"lindra-ipc://localhost", ""},
      {"lindra-ipc://localhost/a%2Fb", "a/b"},
      {"lindra-ipc://localhost/caf%C3%A9", "caf\xc3\xa9"},
      {"lindra-ipc://localhost/%F0%9F%98%80", "\xf0\x9f\x98\x80"},
      {"lindra-ipc://localhost/%FFx", "\xef\xbf\xbdx"},
      {"lindra-ipc://localhost/%C3", "\xef\xbf\xbd"},
      {"lindra-ipc://localhost/%E2%82", "\xef\xbf\xbd"},              // one maximal subpart
      {"lindra-ipc://localhost/%C0%AF", "\xef\xbf\xbd\xef\xbf\xbd"},  // overlong form
      {"lindra-ipc://localhost/%ED%A0%80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // surrogate
      {"lindra-ipc://localhost/%00", std::string_view("\0", 1)},
      {"lindra-ipc://localhost/100%25", "100%"},
      {"lindra-ipc://localhost/%zz%2", "%zz%2"},
      {"lindra-ipc://localhost/a%20b?q=1#f", "a b"},
  };
  for (const auto& c : cases) {
    const auto command = command_from_url(c.url);
    // The command is dereferenced next, so a URL that fails to parse ends the test here with its
    // error.
    ASSERT_TRUE(command) << c.url << ": " << command.error().message;
    EXPECT_EQ(*command, c.expected) << c.url;
  }
  const auto unparsable = command_from_url("not a url");
  ASSERT_FALSE(unparsable);
  // Only the prefix is fixed; the rest of the message may vary.
  EXPECT_TRUE(unparsable.error().message.starts_with("invalid request URL: "));
}

}  // namespace
}  // namespace lindra::bridge
