/*
 * Drives a Bridge over both of its channels, HTTP-style requests and posted messages, and compares
 * the exact answers. The fixture owns the permission authority, a page classifier the test can
 * switch, and a log sink; its request() and message() helpers collect whatever the bridge hands
 * back, so a test can also see that nothing came back. The refusal cases cover the steps a call
 * goes through: method, web view, header fields, key, body, page classification and grants. A
 * second fixture swaps in a table with a single grant, to tell a refused call from one that passed
 * the check.
 */
#include "bridge/bridge.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "permissions/channel_command.hpp"
#include "permissions/grant_table.hpp"
#include "permissions/permission_catalogue.hpp"
#include "permissions/url_pattern.hpp"
#include "request_support.hpp"

namespace lindra::bridge {
namespace {

using namespace testing_support;
using permissions::PageOrigin;

constexpr std::string_view kScaleFactorRefusal =
    "Command plugin:window|scale_factor not allowed by ACL";
// Messages hand this full URL to the classifier, while requests hand over only the origin, so the
// path and query here make the two distinguishable.
constexpr std::string_view kPageUrl = "https://lms.example/course/7?tab=1";

// Builds a posted message whose success callback is 11 and error callback is 22, so the id in the
// resulting script shows which way the call ended. The command and key are escaped by dump(),
// which throws on text that is not UTF-8; options is pasted in raw and must already be valid JSON.
std::string message_text(std::string_view command, std::string_view key = kKey,
                         std::string_view options = "{}") {
  return R"({"cmd":)" + nlohmann::json(std::string(command)).dump() +
         R"(,"callback":11,"error":22,"options":)" + std::string(options) +
         R"(,"payload":{},"__LINDRA_INVOKE_KEY__":)" + nlohmann::json(std::string(key)).dump() +
         "}";
}

// Member order matters: bridge is built from authority and from callbacks that use the fields
// above it, so it is declared last, constructed last and destroyed first.
class BridgeTest : public testing::Test {
 protected:
  explicit BridgeTest(permissions::GrantTable table = permissions::build_grant_table())
      : authority(std::move(table), permissions::build_permission_catalogue()) {}

  // Returns the responses in a vector instead of a single one, so that no answer and a double
  // answer both show. The callback refers to a local, so this relies on the bridge answering
  // before handle_request returns. Passing nullopt for webview plays a web view that is already
  // gone.
  std::vector<HttpResponse> request(const HttpRequest& http,
                                    std::optional<WebViewLabels> webview = WebViewLabels{"main", "main"}) {
    std::vector<HttpResponse> responses;
    bridge.handle_request(http, webview, [&](HttpResponse r) { responses.push_back(std::move(r)); });
    return responses;
  }

  // Message counterpart of request(), returning the scripts to be run in the page. It too relies
  // on the answer arriving during the call. A nullopt sender means the posting document could not
  // be named.
  std::vector<std::string> message(std::string_view text, WebViewLabels webview = {"main", "main"},
                                   std::optional<std::string_view> sender = kPageUrl) {
    std::vector<std::string> scripts;
    bridge.handle_message(text, sender, webview, [&](MessageReply r) { scripts.push_back(r.script()); });
    return scripts;
  }

  permissions::PermissionAuthority authority;
  // Read on each classifier call, so a test can switch it between two calls on the same bridge.
  bool classify_as_local = false;
  // An empty list proves that a call was stopped before its page was classified.
  std::vector<std::string> classified;  // page URLs the classifier was asked about
  // Lines pile up for the whole test, so loops that count them clear it at the start of each case.
  std::vector<std::string> log;
  Bridge bridge{std::string(kKey), authority,
                [this](std::string_view url) {
                  classified.emplace_back(url);
                  return classify_as_local ? PageOrigin::make_local()
                                           : PageOrigin::make_remote(std::string(url));
                },
                [this](std::string_view line) { log.emplace_back(line); }};
};

// Without the first field a browser withholds a cross-origin answer from the page; without the
// second, the page's script cannot read Lindra-Response and so cannot tell success from error.
void expect_cors(const HttpResponse& response) {
  EXPECT_EQ(find_header(response.headers, "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(find_header(response.headers, "Access-Control-Expose-Headers"), "Lindra-Response");
}

void expect_plain(const HttpResponse& response, int status, std::string_view text) {
  EXPECT_EQ(response.status, status);
  EXPECT_EQ(find_header(response.headers, "Content-Type"), "text/plain");
  EXPECT_EQ(text_of(response.body), text);
  expect_cors(response);
}

// A command that fails still gets HTTP status 200; only Lindra-Response says "ok" or "error". The
// body is compared with the compact dump(), so added whitespace would fail as well.
void expect_json_answer(const HttpResponse& response, std::string_view status_field,
                        const nlohmann::json& value) {
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(find_header(response.headers, "Lindra-Response"), status_field);
  EXPECT_EQ(find_header(response.headers, "Content-Type"), "application/json");
  EXPECT_EQ(text_of(response.body), value.dump());
  expect_cors(response);
}

TEST_F(BridgeTest, OptionsIsAnsweredEmptyWithTheCorsFields) {
  // A preflight must succeed with and without a web view, so the web view check may not come
  // before the OPTIONS answer.
  for (const auto& webview : {std::optional<WebViewLabels>{}, std::optional<WebViewLabels>{{"main", "main"}}}) {
    HttpRequest preflight;
    preflight.method = "OPTIONS";
    preflight.url = "lindra-ipc://localhost/plugin%3Awindow%7Ctitle";
    const auto responses = request(preflight, webview);
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, 200);
    EXPECT_EQ(find_header(responses[0].headers, "Access-Control-Allow-Headers"), "*");
    EXPECT_TRUE(responses[0].body.empty());
    expect_cors(responses[0]);
  }
  EXPECT_TRUE(classified.empty());
}

TEST_F(BridgeTest, OtherMethodsAre405) {
  // HTTP methods are case-sensitive, so the lower-case "post" and "options" are refused like any
  // other unknown method, and so is the empty one.
  for (const std::string_view method : {"GET", "PUT", "HEAD", "DELETE", "PATCH", "post", "options", ""}) {
    SCOPED_TRACE(method);
    HttpRequest http = valid_post();
    http.method = method;
    const auto responses = request(http);
    ASSERT_EQ(responses.size(), 1u);
    expect_plain(responses[0], 405, "only POST and OPTIONS are allowed");
  }
  EXPECT_TRUE(classified.empty());
}

TEST_F(BridgeTest, PostFromAVanishedWebViewIs500BeforeReading) {
  HttpRequest http = valid_post();
  // With the key also missing, two errors compete for the same status 500. The expected text shows
  // that the web view is checked before the header fields are read.
  remove_header(http, "Lindra-Invoke-Key");
  const auto responses = request(http, std::nullopt);
  ASSERT_EQ(responses.size(), 1u);
  expect_plain(responses[0], 500, "failed to acquire webview reference");
}

TEST_F(BridgeTest, ReadingErrorsAre500WithTheirText) {
  HttpRequest no_origin = valid_post();
  remove_header(no_origin, "Origin");
  // Two fields are missing here, but the answer names only the key, which pins down which error
  // wins.
  HttpRequest no_type_no_key = valid_post();
  remove_header(no_type_no_key, "Content-Type");
  remove_header(no_type_no_key, "Lindra-Invoke-Key");
  HttpRequest bad_json = valid_post();
  bad_json.body = bytes_of("{,}");

  for (const auto& [http, text] : {std::pair{&no_origin, "missing Origin header"},
                                   std::pair{&no_type_no_key, "missing Lindra-Invoke-Key header"}}) {
    const auto responses = request(*http);
    ASSERT_EQ(responses.size(), 1u);
    expect_plain(responses[0], 500, text);
  }
  const auto responses = request(bad_json);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(responses[0].status, 500);
  // Only the library's error id is compared, since the rest of the text is its own wording.
  EXPECT_TRUE(text_of(responses[0].body).starts_with("[json.exception.parse_error.101]"));
  EXPECT_TRUE(classified.empty());  // nothing reached the invoke check
}

TEST_F(BridgeTest, ScaleFactorIsRefusedOnTheRequestChannel) {
  const auto responses = request(valid_post());
  ASSERT_EQ(responses.size(), 1u);
  expect_json_answer(responses[0], "error", std::string(kScaleFactorRefusal));
  // Spells out the body by hand, quotes included, so the check does not rest on dump() alone.
  EXPECT_EQ(text_of(responses[0].body), "\"Command plugin:window|scale_factor not allowed by ACL\"");
  // The classifier is asked once, with the Origin field's value and no path.
  EXPECT_EQ(classified, std::vector<std::string>{"https://lms.example"});
  EXPECT_TRUE(log.empty());
}

TEST_F(BridgeTest, RefusalsOnBothChannels) {
  struct Case {
    std::string_view path;  // as the page's encodeURIComponent writes it
    std::string_view command;
    std::string_view refusal;
  };
  // The prefix "plugin:" decides the wording: with it, a command without a grant is "not allowed
  // by ACL"; without it, the command is "not found". The match is case-sensitive, so
  // "Plugin:window|title" takes the second form. The path %FF decodes to a byte that is not UTF-8
  // and is reported as U+FFFD, which is why the message side sends that character directly.
  const Case cases[] = {
      {"plugin%3Aevent%7Clisten", "plugin:event|listen", "Command plugin:event|listen not allowed by ACL"},
      {"plugin%3Awindow%7Cstart_dragging", "plugin:window|start_dragging",
       "Command plugin:window|start_dragging not allowed by ACL"},
      {"plugin%3A", "plugin:", "Command plugin: not allowed by ACL"},
      {"Plugin%3Awindow%7Ctitle", "Plugin:window|title", "Command Plugin:window|title not found"},
      {"greet", "greet", "Command greet not found"},
      {"", "", "Command  not found"},
      {"plugin%3A__lindra-channel%7Cfetchx", "plugin:__lindra-channel|fetchx",
       "Command plugin:__lindra-channel|fetchx not allowed by ACL"},
      {"%FF", "\xef\xbf\xbd", "Command \xef\xbf\xbd not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    const auto responses = request(valid_post(c.path));
    ASSERT_EQ(responses.size(), 1u);
    expect_json_answer(responses[0], "error", std::string(c.refusal));

    // The same command must be refused in the same words on the message channel, this time through
    // error callback 22.
    const auto scripts = message(message_text(c.command));
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "window.__LINDRA_INTERNALS__.runCallback(22, " +
                              nlohmann::json(std::string(c.refusal)).dump() + ")");
  }
}

TEST_F(BridgeTest, ScaleFactorIsRefusedOnTheMessageChannel) {
  const auto scripts = message(message_text("plugin:window|scale_factor"));
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0],
            R"(window.__LINDRA_INTERNALS__.runCallback(22, "Command plugin:window|scale_factor not allowed by ACL"))");
  EXPECT_EQ(classified, std::vector<std::string>{std::string(kPageUrl)});
}

TEST_F(BridgeTest, MalformedMessageOnlyReachesTheConsole) {
  // The error callback id is missing, so the failure cannot be delivered to a callback and goes to
  // the page's console instead.
  const auto scripts = message(R"({"cmd":"plugin:window|title","callback":1})");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], R"(console.error("the bridge message lacks the field \"error\""))");
  EXPECT_TRUE(classified.empty());
  EXPECT_TRUE(log.empty());

  // The text breaks off inside a string at a raw newline. The error goes into a one-line
  // JavaScript string literal, and a newline copied into it unescaped would make the script a
  // syntax error.
  const auto syntax = message("{\"cmd\n");
  ASSERT_EQ(syntax.size(), 1u);
  EXPECT_TRUE(syntax[0].starts_with("console.error(\"[json.exception.parse_error.101]")) << syntax[0];
  EXPECT_EQ(syntax[0].find('\n'), std::string::npos);
}

TEST_F(BridgeTest, WrongKeyGetsNoAnswerAndOneLogLineWithTheReceivedKey) {
  const std::string long_key(200, 'k');
  struct Case {
    std::string key;
    std::string logged;
  };
  // The first 19 bytes of the right key, and the right key with one byte added, show that the
  // whole key must match and not just a prefix. The log shows at most 64 bytes of a received key:
  // the 200-byte one is cut there and its full length is added.
  const Case cases[] = {
      {"wrong", "\"wrong\""},
      {"", "\"\""},
      {std::string(kKey.substr(0, 19)), "\"" + std::string(kKey.substr(0, 19)) + "\""},
      {std::string(kKey) + "x", "\"" + std::string(kKey) + "x\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {long_key, "\"" + std::string(64, 'k') + "\" (cut; 200 bytes in all)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    log.clear();
    HttpRequest http = valid_post();
    set_header(http, "Lindra-Invoke-Key", c.key);
    // A wrong key gets silence on both channels, not an error answer. The two log lines counted
    // below are one for each channel.
    EXPECT_TRUE(request(http).empty());
    EXPECT_TRUE(message(message_text("plugin:window|scale_factor", c.key)).empty());
    ASSERT_EQ(log.size(), 2u);
    for (const auto& line : log) {
      EXPECT_EQ(line, "lindra bridge: a request carried a wrong bridge key: " + c.logged);
    }
  }
}

TEST_F(BridgeTest, WrongKeysAreFoundBeforeTheBodyIsRead) {
  const WebViewLabels main{"main", "main"};
  // Builds a request as it stands when only its head has arrived; the body is left to the reader
  // callback passed to handle_request.
  auto with_key = [](std::string_view key) {
    HttpRequest http = valid_post();
    set_header(http, "Lindra-Invoke-Key", key);
    http.body.clear();  // not read yet
    return http;
  };
  HttpRequest get = with_key("wrong");
  get.method = "GET";
  HttpRequest unreadable = with_key("wrong");
  remove_header(unreadable, "Origin");
  // Only a well-formed POST from a live web view is dropped for a wrong key. The GET and the
  // request without an Origin also carry a wrong key, yet they get their ordinary error answers
  // and leave no log line, so those checks come before the key comparison.
  const struct {
    const char* name;
    HttpRequest head;
    std::optional<WebViewLabels> webview;
    bool dropped;
  } cases[] = {
      {"wrong key", with_key("wrong"), main, true},
      {"right key", with_key(kKey), main, false},
      {"not a POST", get, main, false},
      {"a head that does not read", unreadable, main, false},
      {"no web view", with_key("wrong"), std::nullopt, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // The reader is handed a request it can change, so each case works on its own copy of the
    // const row.
    HttpRequest head = c.head;
    int reads = 0;
    std::vector<HttpResponse> responses;
    bridge.handle_request(
        head,
        [&](HttpRequest& request) {
          ++reads;
          request.body = bytes_of("{}");
        },
        c.webview,
        [&](HttpResponse r) { responses.push_back(std::move(r)); });
    const bool dropped = responses.empty();
    EXPECT_EQ(dropped, c.dropped);
    EXPECT_EQ(log.size(), c.dropped ? 1u : 0u);
    if (c.dropped) {
      EXPECT_EQ(reads, 0) << "a dropped request's body is never read";
    }
  }
}

// The engine reads one byte past the limit at most; a body that long is refused unparsed.
TEST_F(BridgeTest, ARequestBodyOverTheLimitIsRefused) {
  // The limit is 128 << 20 = 134217728 bytes. The body is nothing but opening brackets and so
  // never valid JSON: one byte over gives 413 for the length, while exactly at the limit gives 500
  // from the parser.
  const struct {
    std::size_t size;
    int status;
  } cases[] = {{(std::size_t{128} << 20) + 1, 413}, {std::size_t{128} << 20, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    HttpRequest http = valid_post();
    http.body.clear();
    std::vector<HttpResponse> responses;
    bridge.handle_request(
        http, [&](HttpRequest& request) { request.body.assign(c.size, '['); }, WebViewLabels{"main", "main"},
        [&](HttpResponse r) { responses.push_back(std::move(r)); });
    ASSERT_EQ(responses.size(), 1u);
    EXPECT_EQ(responses[0].status, c.status) << "at the limit the body is parsed, and fails as JSON";
    if (c.status == 413) {
      EXPECT_EQ(std::string(responses[0].body.begin(), responses[0].body.end()),
                "the request body is longer than 134217728 bytes");
    }
  }
}

TEST_F(BridgeTest, AnOverlongMessageIsRefusedBeforeItIsRead) {
  std::string text = message_text("plugin:window|scale_factor");
  text.resize(Bridge::kMaxMessageBytes + 1, ' ');  // JSON allows the trailing spaces
  const auto scripts = message(text);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], "console.error(\"the bridge message is too long (" +
                            std::to_string(Bridge::kMaxMessageBytes + 1) + " bytes; at most " +
                            std::to_string(Bridge::kMaxMessageBytes) + ")\")");
  // Cuts off a single padding space, leaving a complete message of exactly the permitted length.
  // It must now get a callback script, not a console error.
  text.resize(Bridge::kMaxMessageBytes);
  ASSERT_EQ(message(text).size(), 1u);
  EXPECT_TRUE(message(text)[0].starts_with("window.__LINDRA_INTERNALS__.runCallback(")) << "the limit itself is allowed";
}

TEST_F(BridgeTest, WrongKeyLogLineEscapesWhatThePageSent) {
  // A newline, a terminal colour sequence, a two-byte letter and DEL. Each such byte must be
  // logged as \x and two hex digits, so that a page can neither start a new log line nor send
  // control codes to a terminal.
  const std::string key = "\n\x1b[31m\xc3\xa9\x7f";
  EXPECT_TRUE(message(message_text("greet", key)).empty());
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], R"(lindra bridge: a request carried a wrong bridge key: "\x0a\x1b[31m\xc3\xa9\x7f")");
  // The log may show the key that was received but must not reveal the right one.
  EXPECT_EQ(log[0].find(kKey), std::string::npos);
}

TEST_F(BridgeTest, ChannelFetchOnTheRequestChannel) {
  const std::string_view fetch_path = "plugin%3A__lindra-channel%7Cfetch";

  // The steps build on one another: no id, an id with nothing queued, then two entries taken in
  // order, then empty again. Both refusals travel as "error" answers with status 200.
  auto responses = request(valid_post(fetch_path));
  ASSERT_EQ(responses.size(), 1u);
  expect_json_answer(responses[0], "error", "missing channel id header");

  HttpRequest with_id = valid_post(fetch_path);
  set_header(with_id, "Lindra-Channel-Id", "7");
  responses = request(with_id);
  ASSERT_EQ(responses.size(), 1u);
  expect_json_answer(responses[0], "error", "data not found");

  // One JSON entry and one of raw bytes, since the kind of entry decides the Content-Type of the
  // answer. The bytes 0 and 255 show that the body is passed on without text conversion.
  bridge.channels().push(7, nlohmann::json{{"chunk", 1}});
  bridge.channels().push(7, std::vector<std::uint8_t>{0, 1, 255});
  responses = request(with_id);
  ASSERT_EQ(responses.size(), 1u);
  expect_json_answer(responses[0], "ok", nlohmann::json{{"chunk", 1}});

  responses = request(with_id);
  ASSERT_EQ(responses.size(), 1u);
  EXPECT_EQ(find_header(responses[0].headers, "Lindra-Response"), "ok");
  EXPECT_EQ(find_header(responses[0].headers, "Content-Type"), "application/octet-stream");
  EXPECT_EQ(responses[0].body, (std::vector<std::uint8_t>{0, 1, 255}));
  expect_cors(responses[0]);

  // Each fetch removes the entry it returns, so a third one finds nothing.
  responses = request(with_id);
  ASSERT_EQ(responses.size(), 1u);
  expect_json_answer(responses[0], "error", "data not found");
}

TEST_F(BridgeTest, ChannelFetchOnTheMessageChannelReadsTheOptionsHeaders) {
  const std::string command(permissions::kChannelFetchCommand);
  EXPECT_EQ(message(message_text(command)),
            std::vector<std::string>{R"(window.__LINDRA_INTERNALS__.runCallback(22, "missing channel id header"))"});

  // Here the channel id comes from the message's options, not from HTTP fields. The lower-case
  // name and the leading plus sign are both accepted, and "+7" means channel 7.
  const std::string options = R"({"headers":{"lindra-channel-id":"+7"},"customProtocolIpcBlocked":true})";
  EXPECT_EQ(message(message_text(command, kKey, options)),
            std::vector<std::string>{R"(window.__LINDRA_INTERNALS__.runCallback(22, "data not found"))"});

  bridge.channels().push(7, nlohmann::json{{"a", "b"}});
  bridge.channels().push(7, std::vector<std::uint8_t>{9, 8});
  EXPECT_EQ(message(message_text(command, kKey, options)),
            std::vector<std::string>{R"(window.__LINDRA_INTERNALS__.runCallback(11, {"a":"b"}))"});
  // A script cannot carry raw bytes, so they arrive as a JSON array of numbers, where the request
  // channel sends them unchanged.
  EXPECT_EQ(message(message_text(command, kKey, options)),
            std::vector<std::string>{"window.__LINDRA_INTERNALS__.runCallback(11, [9,8])"});
}

// Same bridge, but its table grants one command, so a test can see a call get past the permission
// check.
class GrantingBridgeTest : public BridgeTest {
 protected:
  // Static because it runs to produce the base class's constructor argument, before the fixture
  // object exists.
  static permissions::GrantTable table() {
    permissions::GrantTable t;
    t.allowed["plugin:window|title"] = {permissions::CommandGrant{
        permissions::RemoteContext{permissions::UrlPattern::parse("https://lms.example/*").value()},
        {"main"},
        {},
        std::nullopt}};
    return t;
  }
  GrantingBridgeTest() : BridgeTest(table()) {}
};

TEST_F(GrantingBridgeTest, OriginAndLabelsReachTheCheck) {
  // A granted module command passes the check; no module of that name exists, so it is
  // answered as not found. The same call from another window or a local page is refused.
  const std::string_view passed = "Command plugin:window|title not found";
  const std::string_view refused = "Command plugin:window|title not allowed by ACL";
  struct Case {
    bool local;
    std::string_view window;
    std::string_view expected;
  };
  // The first row matches the grant in both page and window. Each of the others changes one thing,
  // the window or the kind of page, and that alone must bring the refusal back.
  const Case cases[] = {
      {false, "main", passed},
      {false, "other", refused},
      {true, "main", refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.local ? "local" : "remote") << " page in " << c.window);
    classify_as_local = c.local;
    // Only the window label varies; the web view label stays "main", so the refusal for "other"
    // comes from the window.
    const WebViewLabels labels{std::string(c.window), "main"};
    const auto responses = request(valid_post("plugin%3Awindow%7Ctitle"), labels);
    ASSERT_EQ(responses.size(), 1u);
    expect_json_answer(responses[0], "error", std::string(c.expected));
    const auto scripts = message(message_text("plugin:window|title"), labels);
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], "window.__LINDRA_INTERNALS__.runCallback(22, " +
                              nlohmann::json(std::string(c.expected)).dump() + ")");
  }
}

// A message whose posting document the engine could not name is never classified (so never taken
// for the program's own page) and matches no grant, even the one for the page it may have come from.
TEST_F(GrantingBridgeTest, AMessageFromAnUnnamedSenderMatchesNoGrant) {
  // If the bridge did ask the classifier, it would now be told the page is local. The empty
  // classified list below proves it did not ask.
  classify_as_local = true;
  const auto scripts = message(message_text("plugin:window|title"), {"main", "main"}, std::nullopt);
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0], R"(window.__LINDRA_INTERNALS__.runCallback(22, "Command plugin:window|title not allowed by ACL"))");
  EXPECT_TRUE(classified.empty());
  // Control case: the same command with a sender URL that fits the grant's pattern passes the
  // check and ends as "not found".
  classify_as_local = false;
  const auto named = message(message_text("plugin:window|title"), {"main", "main"}, "https://lms.example/course");
  EXPECT_EQ(named, std::vector<std::string>{R"(window.__LINDRA_INTERNALS__.runCallback(22, "Command plugin:window|title not found"))"})
      << "the same message from a named sender that the grant names passes";
}

// An engine's string longer than any message is refused by its length alone.
TEST(BridgeMessageLength, AStringLongerThanTheCapIsRefusedByItsLength) {
  EXPECT_TRUE(Bridge::may_be_message(Bridge::kMaxMessageBytes));
  EXPECT_FALSE(Bridge::may_be_message(Bridge::kMaxMessageBytes + 1));
  std::vector<std::string> scripts;
  // Takes only a length, so the caller need not convert or copy the long string first. The count
  // is reported in characters while the limit is in bytes.
  Bridge::refuse_long_message(1'000'000'000, [&](MessageReply r) { scripts.push_back(r.script()); });
  EXPECT_EQ(scripts, std::vector<std::string>{"console.error(\"the bridge message is too long (1000000000 characters; "
                                              "at most " + std::to_string(Bridge::kMaxMessageBytes) + " bytes)\")"});
}

}  // namespace
}  // namespace lindra::bridge
