// The web content host against a recording engine: the creation sequence, its failures, and what
// the host answers to the engine's requests and messages. Runs natively and, in the Windows
// build, under Wine.
#include "shell/web_content_host.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "bridge/bridge.hpp"
#include "bridge/bridge_scripts.hpp"
#include "shell/ui_thread.hpp"
#include "host_setup.hpp"
#include "local_data_folder.hpp"
#include "recording_engine.hpp"
#include "url/url.hpp"

namespace lindra::shell {
namespace {

namespace fs = std::filesystem;
using testing::EngineRecord;

// The host under test is built with this key, and bridge_post puts it, or a wrong one, in the
// Lindra-Invoke-Key header.
constexpr std::string_view kKey = testing::kBridgeKey;

using TempFolders = testing::LocalDataFolder;

// Collects what the host answers to one scheme request; destroyed unanswered means dropped.
struct Answers {
  // One Answers may serve many requests; the entries then stand in the order in which the host
  // answered, which need not be the order of asking.
  std::vector<bridge::HttpResponse> responses;
  int dropped = 0;
  std::vector<std::string> replies;  // message replies, as JSON
};

// The host owns the responder and may hold it for as long as the view lives. The destructor writes
// to the Answers, so the Answers must outlive each responder that refers to it; tests that leave
// requests held destroy the view before their local Answers goes.
class CollectingResponder final : public SchemeResponder {
 public:
  explicit CollectingResponder(Answers& answers) : m(answers) {}
  ~CollectingResponder() override {
    if (!m_answered) ++m.dropped;
  }
  void respond(const bridge::HttpResponse& response) override {
    // On a second answer ASSERT returns from respond, so the extra response is reported as a
    // failure and not recorded.
    ASSERT_FALSE(m_answered) << "a request is answered once";
    m_answered = true;
    m.responses.push_back(response);
  }

 private:
  Answers& m;
  bool m_answered = false;
};

// Counts no drops, unlike the responder above: a message without a reply shows up just as a
// missing entry in replies.
class CollectingReplier final : public MessageReplier {
 public:
  explicit CollectingReplier(Answers& answers) : m(answers) {}
  void reply(const bridge::MessageReply& reply) override { m.replies.push_back(reply.json()); }

 private:
  Answers& m;
};

// Builds a complete bridge call. In the address %3A is a colon and %7C a bar, so the command reads
// "plugin:window|start_dragging", the name that the refusals quote. Origin has to stay the last
// header, since one test removes it with pop_back.
bridge::HttpRequest bridge_post(std::string_view key, std::string_view body = "{}") {
  bridge::HttpRequest request;
  request.method = "POST";
  request.url = "lindra-ipc://localhost/plugin%3Awindow%7Cstart_dragging";
  request.headers = {{"Content-Type", "application/json"},
                     {"Lindra-Callback", "11"},
                     {"Lindra-Error", "22"},
                     {"Lindra-Invoke-Key", std::string(key)},
                     {"Origin", "https://lms.example"}};
  request.body.assign(body.begin(), body.end());
  return request;
}

class WebContentHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("lindra-host-test-" + std::to_string(random()));
    m_context.emplace(testing::ui_thread_and_context());
    m_folders.emplace(m_root);
    m_backend.emplace(m_record);
    // Made last, because the host is given the context, the backend and the folders. Their members
    // are declared before it, so they also outlive it when the fixture is destroyed.
    m_host.emplace(*m_context, std::string(kKey), *m_backend, *m_folders,
                   [this](std::string_view line) { m_log.emplace_back(line); });
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // Takes the first window of the real configuration, so the expectations on language, profile
  // folder and start address follow that configuration. The reference points into m_context; a
  // test that changes settings works on a copy.
  const config::WindowSettings& main_settings() const { return m_context->config.windows.at(0); }
  Result<WebEngine*> create(const config::WindowSettings& settings) { return m_host->create_web_view(m_window, settings); }
  Result<WebEngine*> create() { return create(main_settings()); }

  // Plays the engine's part by calling the handler that the host set while creating a view, so
  // create() must have succeeded first. The two empty members mean that there is no body left to
  // fetch: it is already in the request.
  void request(const bridge::HttpRequest& http, Answers& answers, std::string scheme = "lindra-ipc") {
    m_record.events.scheme_request(SchemeRequest{std::move(scheme), http, {}, {}},
                                   std::make_unique<CollectingResponder>(answers));
  }

  // A request whose body the engine leaves unread until the host asks for it.
  void request_with_unread_body(bridge::HttpRequest http, Answers& answers, int& reads) {
    auto body = std::move(http.body);
    // The body is taken out before the request is passed on, so the host can reach it only through
    // the reader, and can learn its length without reading through the second function.
    http.body.clear();
    const std::size_t size = body.size();
    // The reader holds a reference to the caller's counter, which must therefore outlive a request
    // that the host keeps.
    SchemeRequest request{"lindra-ipc", std::move(http),
                          [&reads, body] {
                            ++reads;
                            return body;
                          },
                          [size] { return size; }};
    m_record.events.scheme_request(std::move(request), std::make_unique<CollectingResponder>(answers));
  }

  EngineRecord m_record;
  // Its address serves as a window handle that is not null and can be recognised in view_windows.
  int m_window_object = 0;
  NativeWindow m_window = &m_window_object;
  fs::path m_root;
  std::vector<std::string> m_log;
  std::optional<app::AppContext> m_context;
  std::optional<TempFolders> m_folders;
  std::optional<testing::RecordingBackend> m_backend;
  std::optional<WebContentHost> m_host;
};

TEST_F(WebContentHostTest, CreatesTheViewStepByStepAndNavigatesToTheLmsRoot) {
  auto created = create();
  ASSERT_TRUE(created) << created.error().message;

  // The order matters: handlers, scripts and scheme filters are in place before the navigation, so
  // the first page already finds the bridge and its requests reach the host.
  std::vector<std::string> expected = {"prepare thread", "environment", "view", "take file drops", "settings",
                                       "events"};
  // Adds one "script" for each script recorded. The list alone would accept any number of them;
  // the count is fixed further down.
  expected.insert(expected.end(), m_record.scripts.size(), "script");
  expected.insert(expected.end(), {"scheme filter lindra", "scheme filter lindra-ipc", "navigate https://lms.example/"});
  EXPECT_EQ(m_record.calls, expected);
  EXPECT_EQ(m_record.view_windows, std::vector<NativeWindow>{m_window});

  ASSERT_EQ(m_record.environments.size(), 1u);
  const auto& options = m_record.environments[0];
  // Ends the test before the folder is dereferenced below if the host passed none.
  ASSERT_TRUE(options.profile_folder);
  EXPECT_EQ(*options.profile_folder, m_root / "com.tarvolearn.lindradesktop");
  // The folder must exist on disk by now, as the engine is given a path and the host has to have
  // created it.
  EXPECT_TRUE(fs::is_directory(*options.profile_folder));
  // Compared as a whole, so the order of the arguments counts. The autoplay choice reaches the
  // engine twice: here and as autoplay_without_gesture on the controller.
  EXPECT_EQ(options.browser_arguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_FALSE(options.proxy_server);
  EXPECT_EQ(options.language, "et-EE");
  EXPECT_FALSE(options.browser_extensions);

  ASSERT_EQ(m_record.controllers.size(), 1u);
  EXPECT_FALSE(m_record.controllers[0].incognito);
  EXPECT_FALSE(m_record.controllers[0].background);
  EXPECT_TRUE(m_record.controllers[0].autoplay_without_gesture);

  const auto& s = m_record.settings;
  EXPECT_FALSE(s.devtools);
  EXPECT_FALSE(s.zoom_control);
  EXPECT_FALSE(s.pinch_zoom);
  EXPECT_FALSE(s.status_bar);
  EXPECT_FALSE(s.swipe_navigation);
  EXPECT_FALSE(s.clipboard_read_without_asking);
  EXPECT_TRUE(s.default_context_menus);
  EXPECT_TRUE(s.scripts);
  EXPECT_TRUE(s.general_autofill);
  EXPECT_TRUE(s.non_client_region_support);
  EXPECT_FALSE(s.user_agent);

  // The engine's posting function first, then the host's own scripts with this run's key in the
  // transport and the engine's form of the bridge address.
  ASSERT_EQ(m_record.scripts.size(), 8u);
  // The scripts are looked up by position, so adding or moving one shifts these indexes. The key
  // is searched for in its JavaScript literal form, quotes included, as it must stand in the
  // transport script.
  EXPECT_EQ(m_record.scripts[0], "/* message channel */");
  EXPECT_NE(m_record.scripts[2].find(std::string(bridge::js_string_literal(kKey))), std::string::npos);
  EXPECT_NE(m_record.scripts[2].find("\"lindra-ipc://localhost/\""), std::string::npos);
  EXPECT_EQ(m_host->view_count(), 1u);
}

TEST_F(WebContentHostTest, EachFailingStepEndsCreationWithItsTextAndLeavesNoView) {
  // These are the steps of a creation in order, without "prepare thread", whose error carries no
  // prefix and has a test of its own.
  for (const std::string step : {"environment", "view", "take file drops", "settings", "events", "script",
                                 "scheme filter lindra", "scheme filter lindra-ipc", "navigate https://lms.example/"}) {
    SCOPED_TRACE(step);
    // A fresh record, backend and host for each step, so no environment or call is left over from
    // the step before. Context and folders are shared, as they do not record anything here.
    EngineRecord record;
    record.fail_at = step;
    testing::RecordingBackend backend(record);
    WebContentHost host(*m_context, std::string(kKey), backend, *m_folders);
    auto created = host.create_web_view(m_window, main_settings());
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message, "failed to create webview: recorded failure at " + step);
    EXPECT_EQ(record.live_views, 0);
    EXPECT_EQ(host.view_count(), 0u);
    // Nothing runs after the failing step but the removal of a view that was made.
    const auto failed = std::find(record.calls.begin(), record.calls.end(), step);
    // The step must have been reached, or the iterator one past it below would be invalid.
    ASSERT_NE(failed, record.calls.end());
    const std::vector<std::string> after(failed + 1, record.calls.end());
    // The first two steps fail before there is a view, so nothing may follow them. A failure at
    // "settings", for example, comes after "view" and must be followed by exactly one "destroy".
    const bool made = step != "environment" && step != "view";
    EXPECT_EQ(after, made ? std::vector<std::string>{"destroy"} : std::vector<std::string>{});
  }
}

// The user closes the window while a step waits for the engine: creation ends with its own error
// (the shell ends the program as after any close), the view's record is gone, and nothing of the
// view is used again (under AddressSanitizer a use would fail the test).
TEST_F(WebContentHostTest, AWindowClosedDuringAWaitEndsCreationWithoutTouchingTheView) {
  struct Case {
    std::string wait;
    // The end of the expected call list. A close during "view" leaves no "destroy", as no view
    // exists yet. A close during "script" does, and the single "script" after "events" shows that
    // the remaining scripts were not added.
    std::vector<std::string> last_calls;
  };
  const Case cases[] = {
      {"view", {"environment", "view"}},
      {"script", {"events", "script", "destroy"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    EngineRecord record;
    // Here close_at is used and not fail_at: the window goes away in the middle of the step, and
    // the host has to notice on return that its view is gone.
    record.close_at = c.wait;
    testing::RecordingBackend backend(record);
    WebContentHost host(*m_context, std::string(kKey), backend, *m_folders);
    auto created = host.create_web_view(m_window, main_settings());
    ASSERT_FALSE(created);
    // The bare constant, without the "failed to create webview: " prefix, so a caller can tell a
    // closed window from an engine failure.
    EXPECT_EQ(created.error().message, kViewGoneError);
    EXPECT_EQ(record.live_views, 0);
    EXPECT_EQ(host.view_count(), 0u);
    // Stepping back from the end by more calls than were recorded would be undefined, so the
    // length is checked first.
    ASSERT_GE(record.calls.size(), c.last_calls.size());
    EXPECT_EQ(std::vector<std::string>(record.calls.end() - static_cast<std::ptrdiff_t>(c.last_calls.size()),
                                       record.calls.end()),
              c.last_calls)
        << "nothing runs after the close";
  }
}

TEST_F(WebContentHostTest, ThreadPreparationFailureEndsCreationBeforeTheEngineStarts) {
  m_record.fail_at = "prepare thread";
  auto created = create();
  ASSERT_FALSE(created);
  // This error comes through as it is, without the prefix that the later steps get.
  EXPECT_EQ(created.error().message, "recorded failure at prepare thread");
  EXPECT_EQ(m_record.calls, std::vector<std::string>{"prepare thread"});
}

TEST_F(WebContentHostTest, WithoutRuntimeTheUserIsToldAndCreationFails) {
  m_record.runtime_version.reset();
  auto created = create();
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, kMissingRuntimeError);
  // The list ends with the report: with no runtime version the host asks for no environment, and
  // the user has already been told when the error reaches the caller.
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"prepare thread", "missing runtime reported"}));
}

TEST_F(WebContentHostTest, RefusedSettingsStopBeforeTheEngineStarts) {
  struct Case {
    const char* name;
    // Applied to a copy of the main window's settings, so one row's change does not reach the next
    // row or the shared configuration.
    std::function<void(config::WindowSettings&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"data URL",
       [](auto& s) { s.url = config::ExternalUrl{url::Url::parse("data:text/html,hi").value()}; },
       "data URLs are not supported"},
      {"proxy of another scheme", [](auto& s) { s.proxyUrl = url::Url::parse("ftp://proxy.example:21").value(); },
       "Invalid proxy url"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    config::WindowSettings settings = main_settings();
    c.change(settings);
    auto created = create(settings);
    ASSERT_FALSE(created);
    EXPECT_NE(created.error().message.find(c.error), std::string::npos) << created.error().message;
    // Not even "prepare thread" may have run, so both settings are judged before the first call to
    // the backend. The record is shared by the rows and must stay empty throughout.
    EXPECT_TRUE(m_record.calls.empty());
  }
}

TEST_F(WebContentHostTest, AboutBlankIsNotNavigated) {
  config::WindowSettings settings = main_settings();
  settings.url = config::ExternalUrl{url::Url::parse("about:blank").value()};
  ASSERT_TRUE(create(settings));
  // The sequence stops after the last filter, where a "navigate" would otherwise follow.
  EXPECT_EQ(m_record.calls.back(), "scheme filter lindra-ipc");
}

TEST_F(WebContentHostTest, AProxyReachesTheEnvironmentAsAServerAddress) {
  config::WindowSettings settings = main_settings();
  settings.proxyUrl = url::Url::parse("socks5://[::1]:1080").value();
  ASSERT_TRUE(create(settings));
  ASSERT_EQ(m_record.environments.size(), 1u);
  // The brackets around an IPv6 host have to survive, or the port could not be told from the
  // address.
  EXPECT_EQ(m_record.environments[0].proxy_server, "socks5://[::1]:1080");
}

TEST_F(WebContentHostTest, SharesOneEnvironmentPerProfileFolder) {
  ASSERT_TRUE(create());
  ASSERT_TRUE(create());
  // Both views use the same settings and so the same profile folder. The second creation must find
  // the environment of the first: two views, one environment.
  EXPECT_EQ(std::count(m_record.calls.begin(), m_record.calls.end(), "environment"), 1);
  EXPECT_EQ(std::count(m_record.calls.begin(), m_record.calls.end(), "view"), 2);
  EXPECT_EQ(m_host->view_count(), 2u);
}

TEST_F(WebContentHostTest, BridgeRequestsGetTheBridgesAnswer) {
  ASSERT_TRUE(create());
  // The same request answered by a bridge of its own, for comparison.
  std::vector<bridge::HttpResponse> direct;
  // Uses the same key and the same authority as the host, so a difference in the answer can come
  // only from what the host does around its bridge.
  bridge::Bridge reference(std::string(kKey), *m_context->authority, nullptr);
  // The labels are those of the main window and its view. A different pair could change what the
  // authority decides, and the comparison would no longer hold.
  reference.handle_request(bridge_post(kKey), bridge::WebViewLabels{"main", "main"},
                           [&](bridge::HttpResponse r) { direct.push_back(std::move(r)); });
  // The bridge has called back before handle_request returns, so the answer can be read here
  // without waiting.
  ASSERT_EQ(direct.size(), 1u);

  Answers answers;
  request(bridge_post(kKey), answers);
  ASSERT_EQ(answers.responses.size(), 1u);
  EXPECT_EQ(answers.responses[0].status, direct[0].status);
  EXPECT_EQ(answers.responses[0].headers, direct[0].headers);
  EXPECT_EQ(answers.responses[0].body, direct[0].body);
  const std::string body(answers.responses[0].body.begin(), answers.responses[0].body.end());
  // The refusal is a JSON string, which is why the quotes are part of the body.
  EXPECT_EQ(body, "\"Command plugin:window|start_dragging not allowed by ACL\"");
}

TEST_F(WebContentHostTest, EveryCommandTheCatalogueKnowsIsRefusedToTheLms) {
  ASSERT_TRUE(create());
  std::size_t asked = 0;
  for (const auto& [key, module] : m_context->authority->catalogue()) {
    // Takes the modules whose key starts with "core:" and cuts those five characters off, so
    // "core:window" becomes the plugin name "window" in the address.
    if (!key.starts_with("core:")) continue;
    const std::string plugin = key.substr(5);
    for (const auto& [identifier, definition] : module.definitions) {
      for (const auto& command : definition.allowed_commands) {
        auto http = bridge_post(kKey);
        http.url = "lindra-ipc://localhost/plugin%3A" + plugin + "%7C" + command;
        // New for each command, so the size check below speaks of this request alone.
        Answers answers;
        request(http, answers);
        ASSERT_EQ(answers.responses.size(), 1u) << command;
        const std::string body(answers.responses[0].body.begin(), answers.responses[0].body.end());
        EXPECT_EQ(body, "\"Command plugin:" + plugin + "|" + command + " not allowed by ACL\"");
        // Counts requests, not distinct commands: one that several definitions allow is asked for
        // once for each of them.
        ++asked;
      }
    }
  }
  EXPECT_GT(asked, 100u);  // the catalogue was really walked
}

TEST_F(WebContentHostTest, WrongKeysAreHeldWithinTheLimitsAndDroppedWithTheView) {
  auto created = create();
  ASSERT_TRUE(created);
  Answers answers;
  const std::size_t extra = 10;
  // Sends ten more than the host may hold. Each new request beyond the count pushes out the
  // oldest, so ten end as dropped and kMaxUnansweredRequests stay held.
  for (std::size_t i = 0; i < WebContentHost::kMaxUnansweredRequests + extra; ++i) {
    request(bridge_post("wrong-key-" + std::to_string(i)), answers);
  }
  EXPECT_TRUE(answers.responses.empty());
  EXPECT_EQ(answers.dropped, static_cast<int>(extra)) << "the oldest beyond the count end as failed loads";
  // What a held request carries counts, headers as much as a body: one over the budget is not
  // held at all.
  auto heavy = bridge_post("wrong");
  // The padding alone is as large as the whole byte budget, so with the other headers and the body
  // the request is over it.
  heavy.headers.emplace_back("X-Padding", std::string(WebContentHost::kMaxUnansweredBytes, 'p'));
  request(heavy, answers);
  // Grows by exactly one: the heavy request itself is turned away, and those already held are not
  // sacrificed to make room for it.
  EXPECT_EQ(answers.dropped, static_cast<int>(extra) + 1);
  // A good call is still answered.
  request(bridge_post(kKey), answers);
  // Held requests do not block the bridge, and this is the first response in the list because a
  // wrong key gets silence and not an error.
  EXPECT_EQ(answers.responses.size(), 1u);

  (*created)->destroy();
  // Destroying the view lets go of the held requests. With the ten pushed out and the heavy one,
  // each wrong-key request is now counted exactly once, and the answered call is not.
  EXPECT_EQ(answers.dropped, static_cast<int>(WebContentHost::kMaxUnansweredRequests + extra + 1));
  EXPECT_EQ(m_host->view_count(), 0u);
}

TEST_F(WebContentHostTest, TheKeyIsCheckedBeforeTheBodyIsRead) {
  auto created = create();
  ASSERT_TRUE(created);
  Answers answers;
  int reads = 0;
  // A wrong key with a body that would not even read: held, its body untouched.
  request_with_unread_body(bridge_post("wrong", "[[[ not JSON"), answers, reads);
  EXPECT_EQ(reads, 0);
  EXPECT_TRUE(answers.responses.empty());
  // The right key: the body is read once and the call answered.
  request_with_unread_body(bridge_post(kKey, R"({"a":1})"), answers, reads);
  // The counter goes from 0 to 1 for the good call and must stay there for the rest of the test.
  EXPECT_EQ(reads, 1);
  ASSERT_EQ(answers.responses.size(), 1u);
  EXPECT_EQ(std::string(answers.responses[0].body.begin(), answers.responses[0].body.end()),
            "\"Command plugin:window|start_dragging not allowed by ACL\"");
  // An unread body counts towards what held requests may hold: one over the budget is dropped
  // at once, still unread.
  request_with_unread_body(bridge_post("wrong", std::string(WebContentHost::kMaxUnansweredBytes, ' ')), answers,
                           reads);
  // The size function was enough to find the request too large, so its body was not fetched just
  // to be thrown away.
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(answers.dropped, 1);
  // A request whose head does not read is answered with the reading error, as before.
  auto no_origin = bridge_post("wrong");
  // Takes off Origin, the last header that bridge_post adds.
  no_origin.headers.pop_back();
  request_with_unread_body(no_origin, answers, reads);
  ASSERT_EQ(answers.responses.size(), 2u);
  // The key is wrong here too, yet there is an answer: the headers are read before the key is
  // compared, so a missing one is reported instead of the request being held.
  EXPECT_EQ(answers.responses[1].status, 500);
  // The held request ends with its view, while `answers` still exists.
  (*created)->destroy();
  // One was the request over the budget, the other the first one, held until now. The request
  // without Origin was answered and does not count.
  EXPECT_EQ(answers.dropped, 2);
}

TEST_F(WebContentHostTest, EmbeddedContentIsServedFromTheEmptyAssetTable) {
  ASSERT_TRUE(create());
  Answers answers;
  bridge::HttpRequest get;
  get.method = "GET";
  get.url = "lindra://localhost/";
  request(get, answers, "lindra");
  get.url = "lindra://localhost/docs/%E2%82%AC.pdf?x=1#top";
  request(get, answers, "lindra");
  ASSERT_EQ(answers.responses.size(), 2u);
  for (const auto& response : answers.responses) EXPECT_EQ(response.status, 500);
  EXPECT_EQ(std::string(answers.responses[0].body.begin(), answers.responses[0].body.end()),
            "asset not found: index.html");
  EXPECT_EQ(std::string(answers.responses[1].body.begin(), answers.responses[1].body.end()),
            "asset not found: docs/\u20ac.pdf");
}

TEST_F(WebContentHostTest, MessageAnswersGoToThePostingDocument) {
  ASSERT_TRUE(create());
  Answers answers;
  // The key is joined in between two raw strings, so the message stays valid JSON as long as the
  // key needs no escaping.
  const std::string good = R"({"cmd":"plugin:window|start_dragging","callback":1,"error":2,"options":{},)"
                           R"("payload":{},"__LINDRA_INVOKE_KEY__":")" + std::string(kKey) + R"("})";
  auto post = [&](std::string text) {
    m_record.events.web_message(WebMessage{std::move(text), "https://lms.example/course", std::nullopt},
                                std::make_unique<CollectingReplier>(answers));
  };
  post(good);
  post(R"({"cmd":1})");
  std::string wrong = good;
  // Replaces the key with one of the same length, so the message still reads well and differs from
  // the good one in nothing else.
  wrong.replace(wrong.find(kKey), kKey.size(), std::string(kKey.size(), 'x'));
  post(wrong);
  // A string the engine found too long to be a message was never copied; the page hears why.
  m_record.events.web_message(WebMessage{{}, std::nullopt, std::size_t{1'000'000'000}},
                              std::make_unique<CollectingReplier>(answers));
  // Four messages, three replies: the one with the wrong key gets none, so the page cannot learn
  // that its key was refused. In the first reply "callback" is 2, the id sent as "error", because
  // a refusal goes to the error callback and not to 1. Messages that cannot be read have no id to
  // answer, so they end in the console.
  EXPECT_EQ(answers.replies,
            (std::vector<std::string>{
                R"({"callback":2,"value":"Command plugin:window|start_dragging not allowed by ACL"})",
                R"({"consoleError":"the bridge message's field \"cmd\" must be a string, not a number"})",
                R"x({"consoleError":"the bridge message is too long (1000000000 characters; at most 134217728 bytes)"})x"}));
  EXPECT_TRUE(m_record.page_runs.empty()) << "answers never go to the top document by another way";
}

TEST_F(WebContentHostTest, NewWindowsOpenNothingAndNavigationsGoAhead) {
  ASSERT_TRUE(create());
  // A copy taken before the request, so the comparison below shows that the host asked the engine
  // for nothing more.
  const auto calls = m_record.calls;
  const auto environments = m_record.environments.size();
  // Handled, so the engine opens nothing of its own; and the host asks for nothing either: no
  // view, no environment, no navigation of the view that is there.
  EXPECT_TRUE(m_record.events.new_window_requested("https://lms.example/popup"));
  EXPECT_EQ(m_record.calls, calls);
  EXPECT_EQ(m_record.environments.size(), environments);
  EXPECT_EQ(m_record.live_views, 1);
  EXPECT_EQ(m_host->view_count(), 1u);
  // For navigations true means go on, and another origin is let through as well, so a sign-in on a
  // different site can work.
  EXPECT_TRUE(m_record.events.navigation_starting("https://elsewhere.example/sso"));
  EXPECT_TRUE(m_record.events.navigation_starting("https://lms.example/course/2"));
}

TEST_F(WebContentHostTest, ACloseRequestRemovesTheView) {
  ASSERT_TRUE(create());
  // The host destroys the view from inside the view's own event, so its handlers must not rely on
  // the view after that call.
  m_record.events.close_requested();
  EXPECT_EQ(m_record.live_views, 0);
  EXPECT_EQ(m_host->view_count(), 0u);
  EXPECT_EQ(m_record.calls.back(), "destroy");
}

TEST_F(WebContentHostTest, FileDropsReachNoPageWithoutAListener) {
  ASSERT_TRUE(create());
  // The page asks, as the event module's page script does, to hear of drops: refused, so no
  // listener is registered and the drag below reaches no page.
  auto listen = bridge_post(kKey, R"({"event":"lindra://drag-drop","target":{"kind":"Any"},"handler":7})");
  listen.url = "lindra-ipc://localhost/plugin%3Aevent%7Clisten";
  Answers answers;
  // Sent with the right key, so the refusal comes from the access rules and not from the key
  // check.
  request(listen, answers);
  ASSERT_EQ(answers.responses.size(), 1u);
  EXPECT_EQ(std::string(answers.responses[0].body.begin(), answers.responses[0].body.end()),
            "\"Command plugin:event|listen not allowed by ACL\"");
  // A whole drag as the engine reports it, with paths on enter and drop but not on over or leave.
  // All four kinds must be handled without a listener.
  const std::vector<FileDrop> drag = {{FileDrop::Kind::enter, {"/home/u/essay.docx"}, {10, 20}},
                                      {FileDrop::Kind::over, {}, {11, 21}},
                                      {FileDrop::Kind::drop, {"/home/u/essay.docx"}, {12, 22}},
                                      {FileDrop::Kind::leave, {}, {}}};
  for (const auto& step : drag) m_record.events.file_drop(step);
  // Listeners are registered through the event module's commands, which are all refused.
  EXPECT_TRUE(m_record.page_runs.empty());
}

TEST_F(WebContentHostTest, TheWindowNamesPagesOfAnotherOrigin) {
  ASSERT_TRUE(create());
  for (const char* url : {"https://lms.example/", "https://sso.example.org/login", "http://files.example.org/x",
                          "https://lms.example/course/7"}) {
    m_record.events.load_started(url);
  }
  // One notice for each load. The program's own origin gives an empty text, which takes the
  // earlier notice away, as the last load shows. Others are named by origin without the path, and
  // plain http gets the warning in front.
  EXPECT_EQ(m_record.notices, (std::vector<std::string>{"", "https://sso.example.org",
                                                        "Not secure \u00b7 http://files.example.org", ""}));
}

TEST_F(WebContentHostTest, PageLoadsReachTheObserver) {
  std::vector<std::string> loads;
  // Set before the view is made, so the observer is in place for the first load.
  m_host->observe_page_loads([&](WebContentHost::PageLoad load, std::string_view url) {
    // The address is copied into a string, since the view is not known to stay valid after the
    // call.
    loads.push_back((load == WebContentHost::PageLoad::started ? "started " : "finished ") + std::string(url));
  });
  ASSERT_TRUE(create());
  m_record.events.load_started("https://lms.example/");
  m_record.events.load_finished("https://lms.example/");
  EXPECT_EQ(loads, (std::vector<std::string>{"started https://lms.example/", "finished https://lms.example/"}));
}

// Settles into a list; destroyed unsettled means refused by the engine's default.
class ListResponder final : public browser::PermissionResponder {
 public:
  // The list must outlive the responder, whose destructor may still write to it. A test's local
  // list goes before the fixture's host, so a prompt has to be settled, or its view closed, before
  // the test ends.
  explicit ListResponder(std::vector<std::string>& answers) : m(answers) {}
  ~ListResponder() override {
    // Tells a request that was let go from one that was refused through settle, which is listed as
    // "blocked".
    if (!m_settled) m.push_back("refused unsettled");
  }
  void settle(browser::SitePermissionAnswer answer) override {
    m_settled = true;
    m.push_back(answer == browser::SitePermissionAnswer::allow ? "allowed" : "blocked");
  }

 private:
  std::vector<std::string>& m;
  bool m_settled = false;
};

TEST_F(WebContentHostTest, AnEngineWithItsOwnBrowserPartsHearsNoneOfTheProgramsFeatures) {
  ASSERT_TRUE(create());
  // An empty handler converts to false, so these checks show that the host left the events unset.
  // The engine can then keep to its own behaviour for permissions, downloads and the rest.
  EXPECT_FALSE(m_record.events.permission_requested);
  EXPECT_FALSE(m_record.events.download_started);
  EXPECT_FALSE(m_record.events.page_committed);
  EXPECT_FALSE(m_record.events.window_activated);
  EXPECT_FALSE(m_record.events.load_failed);
  EXPECT_FALSE(m_record.events.key_pressed);
  EXPECT_FALSE(m_record.events.full_screen_changed);
  EXPECT_FALSE(m_record.events.navigation_requested);
  EXPECT_FALSE(m_record.events.web_process_ended);
  EXPECT_FALSE(m_record.events.responsiveness_changed);
}

// The engine's reports about links for other programs, the window and its web process reach the
// view's features, and a new document takes the question of the old one away.
TEST_F(WebContentHostTest, LinksForOtherProgramsAndTheWebProcessReachTheFeatures) {
  // Has to come before create(), because the handlers are chosen and set while the view is being
  // made.
  m_record.browser_parts = true;
  ASSERT_TRUE(create());
  // Without a program for "mailto" there would be no name to offer in the question.
  m_record.parts.programs = {{"mailto", "Course Mail"}};
  m_record.events.page_committed({"https://lms.example/course/1"});
  // The return value says who handles the link: false leaves the https address to the engine, true
  // keeps the mailto address from it and opens the question checked next.
  EXPECT_FALSE(m_record.events.navigation_requested({"https://lms.example/course/2", true})) << "the engine's to load";
  EXPECT_TRUE(m_record.events.navigation_requested({"mailto:teacher@example.org", true})) << "kept from the engine";
  ASSERT_TRUE(m_record.parts.questions.contains(browser::QuestionSlot::external_link));
  // The window coming back to the front holds Open again.
  m_record.parts.let_time_pass(std::chrono::seconds(1));
  // Index 0 is the Open button. It can be pressed one second after the question appeared, and
  // activating the window makes it wait again, so a click meant to raise the window cannot open
  // the program.
  EXPECT_TRUE(m_record.parts.sensitive.at(browser::QuestionSlot::external_link).at(0));
  m_record.events.window_activated();
  EXPECT_FALSE(m_record.parts.sensitive.at(browser::QuestionSlot::external_link).at(0));
  m_record.events.page_committed({"https://lms.example/next"});
  EXPECT_TRUE(m_record.parts.questions.empty());

  // The error page is shown for the address that the view reports, so it is set here to the
  // document just committed.
  m_record.parts.url = "https://lms.example/next";
  m_record.events.web_process_ended(browser::WebProcessEnd::crashed);
  EXPECT_EQ(m_record.parts.calls.back(), "error page https://lms.example/next");
  m_record.events.responsiveness_changed(false);
  // Neither timer has run out yet, since no time passes after the crash.
  EXPECT_EQ(m_record.parts.timers.size(), 2u);  // the crashed page's quiet time, the hang's notice
}

TEST_F(WebContentHostTest, APromptOpenWhenANewDocumentCommitsIsRefused) {
  m_record.browser_parts = true;
  ASSERT_TRUE(create());
  std::vector<std::string> answers;
  m_record.events.permission_requested({browser::SitePermissionKind::camera, "https://lms.example/", {}},
                                       std::make_unique<ListResponder>(answers));
  // The question names the origin, so the closing slash of the requesting address is gone.
  EXPECT_EQ(m_record.parts.prompt, "https://lms.example wants to use your camera");
  m_record.events.page_committed({"https://lms.example/next"});
  // Settled as "blocked" and not let go unsettled: the old document's question gets a definite
  // answer before the next page is in place.
  EXPECT_EQ(answers, std::vector<std::string>{"blocked"});
  EXPECT_FALSE(m_record.parts.prompt);
}

TEST_F(WebContentHostTest, AnswersAreKeptInTheProfileAndWhatWaitsIsRefusedWithTheView) {
  m_record.browser_parts = true;
  ASSERT_TRUE(create());
  std::vector<std::string> answers;
  m_record.events.permission_requested({browser::SitePermissionKind::notifications, "https://lms.example/", {}},
                                       std::make_unique<ListResponder>(answers));
  m_record.parts.answer(testing::RecordingBrowserView::PromptChoice::allow);
  // The file is there right after the answer, while the view is still open, so the choice does not
  // depend on an orderly shutdown.
  EXPECT_TRUE(fs::exists(m_record.environments.at(0).profile_folder.value() / browser::SitePermissionStore::kFileName));
  m_record.events.permission_requested({browser::SitePermissionKind::geolocation, "https://lms.example/", {}},
                                       std::make_unique<ListResponder>(answers));
  m_record.events.close_requested();
  // The first request was settled by the user. The second was still waiting when the view closed,
  // so its responder was destroyed without an answer, which leaves the refusal to the engine's
  // default.
  EXPECT_EQ(answers, (std::vector<std::string>{"allowed", "refused unsettled"}));
}

}  // namespace
}  // namespace lindra::shell
