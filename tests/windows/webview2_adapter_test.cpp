// The WebView2 adapter driven by the real web content host, as the program drives it, over fake
// runtime objects that implement the SDK's interfaces and record every call in order.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "child_window.hpp"
#include "host_setup.hpp"
#include "app/app_context.hpp"
#include "base/win32/error.hpp"
#include "bridge/bridge.hpp"
#include "bridge/message_reply.hpp"
#include "local_data_folder.hpp"
#include "recording_engine.hpp"
#include "shell/ui_thread.hpp"
#include "shell/web_content_host.hpp"
#include "shell/win32/ui_language.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/webview2_backend.hpp"
#include "shell/win32/window.hpp"
#include "webhost_scripts.hpp"
#include "webview2_fakes.hpp"

namespace lindra::shell::win32 {
namespace {

using testing::child_of;

namespace fs = std::filesystem;
using testing::webview2::FakeRuntime;
using testing::webview2::ResourceExchange;
using testing::webview2::narrow;
using testing::webview2::wide;

constexpr std::string_view kKey = testing::kBridgeKey;
constexpr char kSwitches[] =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required";

using LocalFolder = testing::LocalDataFolder;

// The runtime versions a machine may have: the newest interface of each group it offers.
struct Runtime {
  const char* name;
  int environment;
  int controller;
  int settings;
  int web_view;
};

// How the program treats its window: shown before the view is made, and the last one's end
// raises the exit request (WM_QUIT with 0).
struct AsTheProgram {
  bool shown = false;
  bool quit_when_destroyed = false;
};

class Webview2AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    m_root = fs::temp_directory_path() / ("lindra-webview2-test-" + std::to_string(random()));
    m_context.emplace(testing::ui_thread_and_context());
    m_folders.emplace(m_root);
  }

  void TearDown() override {
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    m_host.reset();
    m_environment.reset();
    m_backend.reset();
    m_runtime.drop_pending();
    // Every object the adapter was given or made is released, every handler removed.
    EXPECT_EQ(m_runtime.live_objects, 0);
    EXPECT_EQ(m_runtime.handlers_left, 0);
    EXPECT_EQ(m_runtime.unexpected, std::vector<std::string>{}) << "calls no fake expected";
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
  }

  // A view in a window of its own over a new backend, with no host: the test sets its events.
  Result<WebEngine*> view_without_host() {
    m_backend = make_windowed_backend(make_webview2_backend({"120.0.2210.91", m_runtime.entry()}));
    EngineEnvironmentOptions options;
    options.profile_folder = m_root / "profile";
    auto environment = m_backend->create_environment(options);
    if (!environment) return std::unexpected(environment.error());
    m_environment = *environment;
    auto window = create_window(main_settings(), nullptr, [] {});
    if (!window) return std::unexpected(window.error());
    m_windows.push_back(*window);
    return m_environment->create_view(*window, {});
  }

  // Starts over with a new host over a new backend: the next view gets a new environment.
  void restart() {
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
    m_host.reset();
    m_backend.reset();
    m_runtime.calls.clear();
    m_runtime.scripts.clear();
  }

  void use(const Runtime& runtime) {
    m_runtime.environment_version = runtime.environment;
    m_runtime.controller_version = runtime.controller;
    m_runtime.settings_version = runtime.settings;
    m_runtime.web_view_version = runtime.web_view;
  }

  const config::WindowSettings& main_settings() const { return m_context->config.windows.at(0); }

  Result<WebEngine*> create(const config::WindowSettings& settings, AsTheProgram program = {}) {
    if (!m_host) {
      // The person's answer when the engine is to be started over once more.
      auto ask = [this](HWND owner) {
        m_asked.push_back(owner);
        return m_start_again;
      };
      m_backend = make_windowed_backend(make_webview2_backend({"120.0.2210.91", m_runtime.entry()}, ask));
      m_host.emplace(*m_context, std::string(kKey), *m_backend, *m_folders);
    }
    auto window = create_window(m_context->config.windows.at(0), nullptr, [quit = program.quit_when_destroyed] {
      if (quit) PostQuitMessage(0);
    });
    EXPECT_TRUE(window) << window.error().message;
    m_windows.push_back(window.value_or(nullptr));
    if (program.shown) {
      ShowWindow(m_windows.back(), SW_SHOW);
      UpdateWindow(m_windows.back());
    }
    return m_host->create_web_view(m_windows.back(), settings);
  }
  Result<WebEngine*> create(AsTheProgram program = {}) { return create(main_settings(), program); }

  std::string profile() const { return (m_root / "com.tarvolearn.lindradesktop").string(); }
  // The right and bottom edges of the child window's client area, as the controller's bounds end.
  std::string bounds_end() const {
    RECT client{};
    GetClientRect(child_of(m_windows.back()), &client);
    return " " + std::to_string(client.right) + " " + std::to_string(client.bottom);
  }

  // The calls of a creation on `runtime`, in order.
  std::vector<std::string> creation_calls(const Runtime& runtime) const {
    std::vector<std::string> calls = {
        "CreateCoreWebView2EnvironmentWithOptions browser=null profile=" + profile() + " arguments=" + kSwitches +
            " language=" + user_ui_language() + " extensions=0 scrollbars=0",
        "environment completed"};
    if (runtime.environment >= 10) {
      calls.insert(calls.end(), {"environment.CreateCoreWebView2ControllerOptions",
                                 "controller_options.put_IsInPrivateModeEnabled 0",
                                 "environment.CreateCoreWebView2ControllerWithOptions"});
    } else {
      calls.push_back("environment.CreateCoreWebView2Controller");
    }
    calls.insert(calls.end(), {"controller completed", "controller.get_CoreWebView2", "controller.put_Bounds"});
    if (runtime.controller >= 4) calls.push_back("controller.put_AllowExternalDrop 0");
    calls.insert(calls.end(), {"web_view.get_Settings", "settings.put_IsStatusBarEnabled 0",
                               "settings.put_AreDefaultContextMenusEnabled 1", "settings.put_IsZoomControlEnabled 0",
                               "settings.put_AreDevToolsEnabled 0", "settings.put_IsScriptEnabled 1"});
    if (runtime.settings >= 4) calls.push_back("settings.put_IsGeneralAutofillEnabled 1");
    if (runtime.settings >= 5) calls.push_back("settings.put_IsPinchZoomEnabled 0");
    if (runtime.settings >= 6) calls.push_back("settings.put_IsSwipeNavigationEnabled 0");
    if (runtime.settings >= 9) calls.push_back("settings.put_IsNonClientRegionSupportEnabled 1");
    calls.insert(calls.end(), {"web_view.add_WindowCloseRequested", "web_view.add_ContentLoading",
                               "web_view.add_NavigationCompleted", "web_view.add_NavigationStarting",
                               "web_view.add_NewWindowRequested", "web_view.add_WebMessageReceived"});
    if (runtime.web_view >= 4) calls.push_back("web_view.add_FrameCreated");
    calls.push_back("controller.add_AcceleratorKeyPressed");
    calls.push_back("web_view.add_ProcessFailed");
    calls.push_back("web_view.add_WebResourceRequested");
    for (std::size_t i = 0; i < m_runtime.scripts.size(); ++i) {
      calls.insert(calls.end(), {"web_view.AddScriptToExecuteOnDocumentCreated", "script completed"});
    }
    if (runtime.web_view >= 22) {
      // Requests from every kind of source: frames of any origin, and workers.
      calls.insert(calls.end(),
                   {"web_view.AddWebResourceRequestedFilterWithRequestSourceKinds http://lindra.localhost/* 0 0xffffffff",
                    "web_view.AddWebResourceRequestedFilterWithRequestSourceKinds http://lindra-ipc.localhost/* 0 "
                    "0xffffffff"});
    } else {
      calls.insert(calls.end(), {"web_view.AddWebResourceRequestedFilter http://lindra.localhost/* 0",
                                 "web_view.AddWebResourceRequestedFilter http://lindra-ipc.localhost/* 0"});
    }
    calls.push_back("web_view.Navigate https://lms.example/");
    return calls;
  }

  // The calls with the bounds left out of the controller's: where the view sits in the child
  // window is the window side's business.
  static std::vector<std::string> without_bounds(std::vector<std::string> calls) {
    for (auto& call : calls) {
      if (call.starts_with("controller.put_Bounds ")) call = "controller.put_Bounds";
    }
    return calls;
  }

  // Calls recorded since `mark`.
  std::vector<std::string> calls_since(std::size_t mark) const {
    return {m_runtime.calls.begin() + static_cast<std::ptrdiff_t>(mark), m_runtime.calls.end()};
  }

  FakeRuntime m_runtime;  // first in, last out: every fake refers to it
  fs::path m_root;
  std::optional<app::AppContext> m_context;
  std::optional<LocalFolder> m_folders;
  std::unique_ptr<EngineBackend> m_backend;
  std::shared_ptr<EngineEnvironment> m_environment;  // a view_without_host()'s
  std::optional<WebContentHost> m_host;
  std::vector<HWND> m_windows;
  std::vector<HWND> m_asked;  // the owners of the restart questions asked
  bool m_start_again = false;
};

constexpr Runtime kNewest{"newest", 10, 4, 9, 22};

TEST_F(Webview2AdapterTest, CreationCallsTheEngineInOrderWithTheHostsValues) {
  auto created = create();
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(without_bounds(m_runtime.calls), creation_calls(kNewest));
  EXPECT_TRUE(fs::is_directory(profile())) << "the profile folder exists before the engine starts";

  // The page scripts, in the host's order: the engine's message channel first, then the host's
  // (the path module tells pages Windows' separator). As many as the host gives any engine:
  testing::EngineRecord record;
  testing::RecordingBackend recording(record);
  WebContentHost reference(*m_context, std::string(kKey), recording, *m_folders);
  int window_object = 0;
  ASSERT_TRUE(reference.create_web_view(&window_object, main_settings()));
  ASSERT_EQ(m_runtime.scripts.size(), record.scripts.size());
  ASSERT_GE(m_runtime.scripts.size(), 6u);
  EXPECT_EQ(m_runtime.scripts[0], wide(webhost::scripts::kMessageChannelWebview2Js));
  EXPECT_NE(narrow(m_runtime.scripts[2]).find("\"http://lindra-ipc.localhost/\""), std::string::npos)
      << "the bridge is reached in the engine's scheme form";
  EXPECT_NE(narrow(m_runtime.scripts[5]).find("\"\\\\\""), std::string::npos);
}

TEST_F(Webview2AdapterTest, OlderRuntimesGetOnlyWhatTheyOffer) {
  const Runtime runtimes[] = {
      {"first release", 1, 1, 1, 1},
      {"no controller options, settings up to pinch zoom", 9, 3, 5, 3},
      {"controller options, settings up to swipe", 10, 4, 6, 4},
      {"frames, but no filter by request source", 10, 4, 9, 21},
  };
  for (const auto& runtime : runtimes) {
    SCOPED_TRACE(runtime.name);
    restart();
    use(runtime);
    auto created = create();
    ASSERT_TRUE(created) << created.error().message;
    EXPECT_EQ(without_bounds(m_runtime.calls), creation_calls(runtime));
  }
}

TEST_F(Webview2AdapterTest, TheBackgroundColourIsOpaqueOrTransparent) {
  struct Case {
    config::Color colour;
    std::string call;
  };
  const Case cases[] = {
      {{10, 20, 30, 255}, "controller_options.put_DefaultBackgroundColor 255 10 20 30"},
      {{10, 20, 30, 128}, "controller_options.put_DefaultBackgroundColor 0 10 20 30"},
      {{10, 20, 30, 0}, "controller_options.put_DefaultBackgroundColor 0 10 20 30"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    config::WindowSettings settings = main_settings();
    settings.backgroundColor = c.colour;
    const std::size_t mark = m_runtime.calls.size();
    auto created = create(settings);
    ASSERT_TRUE(created) << created.error().message;
    const auto calls = calls_since(mark);
    const auto options = std::find(calls.begin(), calls.end(), "controller_options.put_IsInPrivateModeEnabled 0");
    ASSERT_NE(options, calls.end());
    EXPECT_EQ(*(options + 1), c.call);
    EXPECT_EQ(*(options + 2), "environment.CreateCoreWebView2ControllerWithOptions");
  }
}

// A failed engine call at any step ends creation with the call's result, and leaves nothing.
TEST_F(Webview2AdapterTest, AFailedCallAtAnyStepEndsCreationWithItsResult) {
  struct Step {
    std::string name;
    int web_view_version = kNewest.web_view;
  };
  const Step steps[] = {
      {"CreateCoreWebView2EnvironmentWithOptions"},
      {"environment completion"},
      {"CreateCoreWebView2ControllerOptions"},
      {"put_IsInPrivateModeEnabled"},
      {"CreateCoreWebView2ControllerWithOptions"},
      {"controller completion"},
      {"get_CoreWebView2"},
      {"put_AllowExternalDrop"},
      {"get_Settings"},
      {"put_IsStatusBarEnabled"},
      {"put_AreDefaultContextMenusEnabled"},
      {"put_IsZoomControlEnabled"},
      {"put_AreDevToolsEnabled"},
      {"put_IsScriptEnabled"},
      {"put_IsGeneralAutofillEnabled"},
      {"put_IsPinchZoomEnabled"},
      {"put_IsSwipeNavigationEnabled"},
      {"put_IsNonClientRegionSupportEnabled"},
      {"add_WindowCloseRequested"},
      {"add_ContentLoading"},
      {"add_NavigationCompleted"},
      {"add_NavigationStarting"},
      {"add_NewWindowRequested"},
      {"add_WebMessageReceived"},
      {"add_FrameCreated"},
      {"add_WebResourceRequested"},
      {"AddScriptToExecuteOnDocumentCreated"},
      {"script completion"},
      {"AddWebResourceRequestedFilterWithRequestSourceKinds"},
      {"AddWebResourceRequestedFilter", 21},
      {"Navigate"},
  };
  const std::string expected = "failed to create webview: WebView2 error: " + base::win32::hresult_message(E_FAIL);
  ASSERT_EQ(expected.rfind("failed to create webview: WebView2 error: 0x80004005 (", 0), 0u) << expected;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    m_runtime.fail_at = step.name;
    m_runtime.web_view_version = step.web_view_version;
    const std::size_t mark = m_runtime.calls.size();
    auto created = create();
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message, expected);
    EXPECT_EQ(child_of(m_windows.back()), nullptr) << "the child window goes with the view";
    EXPECT_EQ(m_host->view_count(), 0u);
    const auto calls = calls_since(mark);
    const bool past_controller =
        std::find(calls.begin(), calls.end(), "controller.get_CoreWebView2") != calls.end();
    if (past_controller) {
      EXPECT_EQ(calls.back(), "controller.Close") << "a controller made is closed";
    }
    m_runtime.drop_pending();
  }
}

TEST_F(Webview2AdapterTest, AQuitMessageWhileWaitingEndsCreationAndStaysForTheProgramsLoop) {
  for (const std::string at : {"environment", "controller", "script"}) {
    SCOPED_TRACE(at);
    m_runtime.quit_at = at;
    auto created = create();
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message,
              "failed to create webview: WebView2 error: the program was asked to quit while waiting for the engine");
    EXPECT_EQ(child_of(m_windows.back()), nullptr);
    MSG quit{};
    ASSERT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit message is posted again";
    EXPECT_EQ(quit.wParam, 3u);
  }
}

// The user closes the main window while creation waits for the engine, at every wait, whether
// the engine answers afterwards or never: creation ends, the program's own exit request (WM_QUIT
// with 0, as after any close) is what stays, nothing is left, and the view is not driven on.
TEST_F(Webview2AdapterTest, ClosingTheWindowDuringAnyWaitEndsCreationAndLeavesTheProgramsQuit) {
  const std::string gone(kViewGoneError);
  const std::string quit = "failed to create webview: WebView2 error: the program was asked to quit while waiting "
                           "for the engine";
  struct Case {
    std::string wait;
    bool silent;
    std::string error;
  };
  const Case cases[] = {
      {"environment", false, gone},
      // Without the engine's answer the program's quit ends the wait; the shell knows the window
      // was closed and ends as after any close.
      {"environment", true, quit},
      {"controller", false, gone},
      {"controller", true, gone},
      {"script", false, gone},
      {"script", true, gone},
  };
  // What the engine may still be told once the window is gone: that its objects are let go.
  auto releasing = [](const std::string& call) {
    return call.ends_with(" completed") || call == "controller.Close" || call.starts_with("web_view.remove_") ||
           call.starts_with("controller.remove_");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait + (c.silent ? ", never answered" : ", answered afterwards"));
    restart();
    m_runtime.close_at = c.wait;
    m_runtime.close_silently = c.silent;
    m_runtime.main_window = nullptr;
    // The window is made inside create(); the fake closes this thread's window of the program's class.
    auto created = create(AsTheProgram{.quit_when_destroyed = true});
    ASSERT_FALSE(created);
    EXPECT_EQ(created.error().message, c.error);
    EXPECT_FALSE(IsWindow(m_windows.back()));
    EXPECT_EQ(m_host->view_count(), 0u);
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the program's exit request stays";
    EXPECT_EQ(message.wParam, 0u);
    // An answer that comes after all finds nothing of the view to drive.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    const auto closed = std::find(m_runtime.calls.begin(), m_runtime.calls.end(), "main window closed");
    ASSERT_NE(closed, m_runtime.calls.end());
    const std::vector<std::string> after(closed + 1, m_runtime.calls.end());
    for (const auto& call : after) EXPECT_TRUE(releasing(call)) << call;
    const bool controller_made = c.wait == "script" || (c.wait == "controller" && !c.silent);
    EXPECT_EQ(std::count(after.begin(), after.end(), "controller.Close"), controller_made ? 1 : 0)
        << "a controller made is closed";
    m_runtime.drop_pending();
    m_runtime.close_at.clear();
  }
}

// Keys typed into the window reach the page: the focus moves into the engine's window when the
// view is made in the shown (so activated) window, when the window itself is given the focus, when
// it is activated again and when it is restored.
TEST_F(Webview2AdapterTest, TheFocusGoesIntoTheViewAtStartAndWheneverTheWindowGetsIt) {
  auto engine_window = [](HWND window) {
    return FindWindowExW(child_of(window), nullptr, testing::webview2::kFakeEngineWindowClass, nullptr);
  };
  auto moves_since = [&](std::size_t mark) {
    const auto calls = calls_since(mark);
    return std::count(calls.begin(), calls.end(), "controller.MoveFocus 0");
  };
  auto created = create(AsTheProgram{.shown = true});
  ASSERT_TRUE(created) << created.error().message;
  HWND window = m_windows.back();
  ASSERT_NE(engine_window(window), nullptr);
  EXPECT_EQ(GetForegroundWindow(), window);
  EXPECT_EQ(moves_since(0), 1);
  EXPECT_EQ(GetFocus(), engine_window(window)) << "typing works right after start";

  // A program (or the user's click on the frame) gives the window itself the focus.
  std::size_t mark = m_runtime.calls.size();
  SetFocus(window);
  EXPECT_EQ(moves_since(mark), 1);
  EXPECT_EQ(GetFocus(), engine_window(window));

  // Another window is activated, then this one again, as Alt+Tab does.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  m_windows.push_back(other);
  SetActiveWindow(other);
  ASSERT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), other);
  mark = m_runtime.calls.size();
  static HWND watched = nullptr;
  static int window_focused = 0;  // WM_SETFOCUS to the window itself while the hook is on
  watched = window;
  window_focused = 0;
  HHOOK hook = SetWindowsHookExW(
      WH_CALLWNDPROC,
      [](int code, WPARAM wparam, LPARAM lparam) -> LRESULT {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
        if (code == HC_ACTION && sent->hwnd == watched && sent->message == WM_SETFOCUS) ++window_focused;
        return CallNextHookEx(nullptr, code, wparam, lparam);
      },
      nullptr, GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  SetActiveWindow(window);
  UnhookWindowsHookEx(hook);
  ASSERT_EQ(GetActiveWindow(), window);
  EXPECT_EQ(moves_since(mark), 1);
  EXPECT_EQ(GetFocus(), engine_window(window)) << "typing works after Alt+Tab";
  EXPECT_EQ(window_focused, 0) << "the activation takes the focus into the view, not through the window";


  // Minimised while the user works elsewhere, then restored.
  ShowWindow(window, SW_MINIMIZE);
  SetActiveWindow(other);
  ASSERT_EQ(GetFocus(), other);
  mark = m_runtime.calls.size();
  ShowWindow(window, SW_RESTORE);
  EXPECT_GE(moves_since(mark), 1);
  EXPECT_EQ(GetFocus(), engine_window(window)) << "typing works after a restore";
}

// A window that is not the focus when its view is made (it was never shown) leaves the focus
// where it is.
TEST_F(Webview2AdapterTest, AViewMadeInAWindowWithoutTheFocusTakesNone) {
  HWND elsewhere = CreateWindowExW(0, L"STATIC", L"elsewhere", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                                   nullptr, nullptr, nullptr);
  ASSERT_NE(elsewhere, nullptr);
  SetActiveWindow(elsewhere);
  ASSERT_EQ(GetFocus(), elsewhere);
  auto created = create();
  ASSERT_TRUE(created) << created.error().message;
  m_windows.push_back(elsewhere);
  EXPECT_EQ(std::count(m_runtime.calls.begin(), m_runtime.calls.end(), "controller.MoveFocus 0"), 0);
  EXPECT_EQ(GetFocus(), elsewhere);
}

// The window moved to a monitor of another DPI: it takes the rectangle the system suggests, and
// the engine's view the new client area.
TEST_F(Webview2AdapterTest, ADpiChangeMovesTheWindowToTheSuggestedRectangleAndResizesTheView) {
  ASSERT_TRUE(create());
  HWND window = m_windows.back();
  const std::size_t mark = m_runtime.calls.size();
  RECT suggested{100, 50, 100 + 1700, 50 + 1000};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  RECT now{};
  GetWindowRect(window, &now);
  EXPECT_EQ((std::vector<LONG>{now.left, now.top, now.right, now.bottom}),
            (std::vector<LONG>{suggested.left, suggested.top, suggested.right, suggested.bottom}));
  RECT client{};
  GetClientRect(window, &client);
  const auto calls = calls_since(mark);
  const std::string bounds = "controller.put_Bounds 0 0 " + std::to_string(client.right) + " " +
                             std::to_string(client.bottom);
  EXPECT_NE(std::find(calls.begin(), calls.end(), bounds), calls.end()) << bounds;
}

// A created view over the newest runtime, for the event tests.
class Webview2EventTest : public Webview2AdapterTest {
 protected:
  void SetUp() override {
    Webview2AdapterTest::SetUp();
    auto created = create();
    ASSERT_TRUE(created) << created.error().message;
    ASSERT_NE(m_runtime.web_view, nullptr);
    m_view = *created;
    m_mark = m_runtime.calls.size();
  }
  testing::webview2::FakeWebView& web_view() { return *m_runtime.web_view; }
  std::vector<std::string> new_calls() { return calls_since(m_mark); }

  WebEngine* m_view = nullptr;
  std::size_t m_mark = 0;
};

std::shared_ptr<ResourceExchange> bridge_post(std::string_view key) {
  auto exchange = std::make_shared<ResourceExchange>();
  exchange->method = L"POST";
  exchange->uri = L"http://lindra-ipc.localhost/plugin%3Awindow%7Cstart_dragging";
  exchange->headers = {{L"Content-Type", L"application/json"},
                       {L"Lindra-Callback", L"11"},
                       {L"Lindra-Error", L"22"},
                       {L"Lindra-Invoke-Key", wide(key)},
                       {L"Origin", L"https://lms.example"}};
  exchange->body = "{}";
  return exchange;
}

TEST_F(Webview2EventTest, ABridgeRequestIsAnsweredWithTheBridgesResponse) {
  // The same request answered by a bridge of its own, for comparison.
  bridge::HttpRequest same;
  same.method = "POST";
  same.url = "http://lindra-ipc.localhost/plugin%3Awindow%7Cstart_dragging";
  const auto exchange = bridge_post(kKey);
  for (const auto& [name, value] : exchange->headers) same.headers.emplace_back(narrow(name), narrow(value));
  same.body = {'{', '}'};
  std::vector<bridge::HttpResponse> direct;
  bridge::Bridge reference(std::string(kKey), *m_context->authority, nullptr);
  reference.handle_request(same, bridge::WebViewLabels{"main", "main"},
                           [&](bridge::HttpResponse r) { direct.push_back(std::move(r)); });
  ASSERT_EQ(direct.size(), 1u);
  std::string headers;
  for (const auto& [name, value] : direct[0].headers) headers += name + ": " + value + "\r\n";

  web_view().resource_requested(exchange);
  EXPECT_EQ(exchange->status, direct[0].status);
  EXPECT_EQ(narrow(exchange->response_headers), headers);
  EXPECT_EQ(exchange->response_body, std::string(direct[0].body.begin(), direct[0].body.end()));
  EXPECT_EQ(exchange->response_body, "\"Command plugin:window|start_dragging not allowed by ACL\"");
  EXPECT_TRUE(exchange->deferral_completed);
  EXPECT_EQ(new_calls(), (std::vector<std::string>{"args.GetDeferral",
                                                   "environment.CreateWebResourceResponse " +
                                                       std::to_string(direct[0].status),
                                                   "args.put_Response " + std::to_string(direct[0].status),
                                                   "deferral.Complete"}));
}

// A page can post a body of any length: the adapter reads one byte past the bridge's limit at
// most, and only for a request whose key is right, and the bridge refuses such a body.
TEST_F(Webview2EventTest, ABodyOverTheLimitIsRefusedWithoutBeingReadWhole) {
  constexpr std::size_t kLimit = std::size_t{128} << 20;
  const struct {
    const char* name;
    std::string_view key;
    std::size_t body_bytes;
    std::optional<int> status;  // none: not answered by the bridge
    std::size_t bytes_read;
  } cases[] = {
      {"over the limit", kKey, kLimit + (std::size_t{64} << 20), 413, kLimit + 1},
      {"one byte over", kKey, kLimit + 1, 413, kLimit + 1},
      {"at the limit", kKey, kLimit, 0, kLimit},  // any answer but 413
      {"wrong key", "wrong-key", kLimit + (std::size_t{64} << 20), std::nullopt, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto exchange = bridge_post(c.key);
    exchange->body.clear();
    exchange->generated_body_bytes = c.body_bytes;
    web_view().resource_requested(exchange);
    EXPECT_EQ(exchange->body_bytes_read, c.bytes_read);
    if (c.status == 413) {
      EXPECT_EQ(exchange->status, 413);
      EXPECT_EQ(exchange->reason, L"Content Too Large");
      EXPECT_EQ(exchange->response_body, "the request body is longer than 134217728 bytes");
    } else if (c.status) {
      EXPECT_NE(exchange->status, 413) << "a body at the limit is the bridge's to judge";
    } else {
      // Held unanswered, counted at its whole size: more than the host holds, so it ends at once
      // with the empty answer, unread.
      EXPECT_EQ(exchange->status, 503);
      EXPECT_EQ(exchange->response_body, "");
    }
  }
}

TEST_F(Webview2EventTest, EmbeddedContentIsAnsweredFromTheAssetTable) {
  auto exchange = std::make_shared<ResourceExchange>();
  exchange->method = L"GET";
  exchange->uri = L"http://lindra.localhost/";
  web_view().resource_requested(exchange);
  EXPECT_EQ(exchange->status, 500);
  EXPECT_EQ(exchange->reason, L"Internal Server Error");
  EXPECT_EQ(exchange->response_body, "asset not found: index.html");
  EXPECT_TRUE(exchange->deferral_completed);
}

// A request with the wrong key is held, unanswered, and ends with an answer of its own when the
// host lets it go; it never goes on to the network (a request left without a response would).
TEST_F(Webview2EventTest, AWrongKeyIsHeldThenEndsWithAnEmptyAnswer) {
  auto held = bridge_post("wrong-key");
  web_view().resource_requested(held);
  EXPECT_FALSE(held->deferral_completed);
  EXPECT_FALSE(held->status);
  EXPECT_EQ(new_calls(), std::vector<std::string>{"args.GetDeferral"});

  // The host keeps the newest few; older ones end.
  std::vector<std::shared_ptr<ResourceExchange>> more;
  for (std::size_t i = 0; i < WebContentHost::kMaxUnansweredRequests; ++i) {
    more.push_back(bridge_post("wrong-key-" + std::to_string(i)));
    web_view().resource_requested(more.back());
  }
  EXPECT_TRUE(held->deferral_completed);
  EXPECT_EQ(held->status, 503);
  EXPECT_EQ(held->response_headers, L"") << "no CORS header: the page's fetch fails as on a network error";
  EXPECT_EQ(held->response_body, "");
  EXPECT_FALSE(more.back()->deferral_completed);

  // The rest end with the view.
  PostMessageW(m_windows.back(), WM_CLOSE, 0, 0);
  DestroyWindow(m_windows.back());
  for (const auto& exchange : more) {
    EXPECT_TRUE(exchange->deferral_completed);
    EXPECT_EQ(exchange->status, 503);
  }
}

TEST_F(Webview2EventTest, MessageAnswersArePostedToThePostingDocument) {
  const std::string good = R"({"cmd":"plugin:window|start_dragging","callback":1,"error":2,"options":{},)"
                           R"("payload":{},"__LINDRA_INVOKE_KEY__":")" + std::string(kKey) + R"("})";
  const std::string answer = R"({"callback":2,"value":"Command plugin:window|start_dragging not allowed by ACL"})";
  web_view().message(wide(good));
  web_view().message(wide(good), /*json=*/true);  // a value posted by other code of the page
  auto frame = web_view().frame_created("frame1");
  frame->post(wide(good));
  frame->post(wide(R"({"cmd":1})"));
  auto nested = frame->child_created("frame2");  // an iframe inside the iframe
  nested->post(wide(good));
  EXPECT_EQ(new_calls(),
            (std::vector<std::string>{
                "web_view.PostWebMessageAsString " + answer,
                "frame1.add_WebMessageReceived",
                "frame1.add_Destroyed",
                "frame1.add_ContentLoading",
                "frame1.add_FrameCreated",
                "frame1.PostWebMessageAsString " + answer,
                R"(frame1.PostWebMessageAsString {"consoleError":"the bridge message's field \"cmd\" must be a string, not a number"})",
                "frame2.add_WebMessageReceived",
                "frame2.add_Destroyed",
                "frame2.add_ContentLoading",
                "frame2.add_FrameCreated",
                "frame2.PostWebMessageAsString " + answer,
            }));

  // A frame that goes takes its subscriptions with it; the others stay until the view goes.
  const std::size_t mark = m_runtime.calls.size();
  frame->destroy();
  EXPECT_EQ(calls_since(mark), (std::vector<std::string>{"frame1.remove_WebMessageReceived", "frame1.remove_Destroyed",
                                                         "frame1.remove_ContentLoading", "frame1.remove_FrameCreated"}));
  EXPECT_EQ(frame->handler_count(), 0u);
  EXPECT_EQ(nested->handler_count(), 4u);
}

// An answer goes only to the document that asked: a frame, or the top, that has committed another
// document since gets nothing (the engine would hand it to whatever document is there now).
TEST_F(Webview2AdapterTest, AnAnswerReachesOnlyTheDocumentThatAsked) {
  auto view = view_without_host();
  ASSERT_TRUE(view) << view.error().message;
  std::vector<std::unique_ptr<MessageReplier>> repliers;
  EngineEvents events;
  events.web_message = [&](WebMessage, std::unique_ptr<MessageReplier> replier) { repliers.push_back(std::move(replier)); };
  ASSERT_TRUE((*view)->set_events(std::move(events)));

  auto frame = m_runtime.web_view->frame_created("frame1");
  frame->post(L"from the frame's first document");
  frame->post(L"from the frame's first document, again");
  m_runtime.web_view->message(L"from the top's first document");
  m_runtime.web_view->message(L"from the top's first document, again");
  ASSERT_EQ(repliers.size(), 4u);
  const std::size_t mark = m_runtime.calls.size();
  const auto reply = bridge::MessageReply::console_error("answered");
  repliers[0]->reply(reply);  // still the document that asked
  frame->content_loading();   // the frame holds another document now
  repliers[1]->reply(reply);
  repliers[2]->reply(reply);
  m_runtime.web_view->content_loading();  // and so does the top
  repliers[3]->reply(reply);
  const auto calls = calls_since(mark);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].starts_with("frame1.PostWebMessageAsString ")) << calls[0];
  EXPECT_TRUE(calls[1].starts_with("web_view.PostWebMessageAsString ")) << calls[1];
}

// Each message names the document that posted it, as the runtime's event reports it: the top
// document (not the address the view is heading for), a cross-origin frame, a frame inside it.
TEST_F(Webview2AdapterTest, EachMessageNamesTheDocumentThatPostedIt) {
  auto view = view_without_host();
  ASSERT_TRUE(view) << view.error().message;
  std::vector<std::pair<std::optional<std::string>, std::string>> seen;
  EngineEvents events;
  events.web_message = [&](WebMessage message, std::unique_ptr<MessageReplier>) {
    seen.emplace_back(message.sender_url, message.text);
  };
  ASSERT_TRUE((*view)->set_events(std::move(events)));

  m_runtime.source = L"https://elsewhere.example/next";
  m_runtime.document_source = L"https://lms.example/course";
  m_runtime.web_view->message(L"top");
  auto frame = m_runtime.web_view->frame_created("frame1");
  frame->source = L"https://other.example/embed";
  frame->post(L"cross-origin frame");
  auto nested = frame->child_created("frame2");
  nested->source = L"about:srcdoc";
  nested->post(L"nested frame");
  using Seen = std::pair<std::optional<std::string>, std::string>;
  EXPECT_EQ(seen, (std::vector<Seen>{{"https://lms.example/course", "top"},
                                     {"https://other.example/embed", "cross-origin frame"},
                                     {"about:srcdoc", "nested frame"}}));
}

// A runtime whose frames cannot report their own child frames still answers its iframes.
TEST_F(Webview2AdapterTest, FramesWithoutChildFrameEventsAreAnsweredToo) {
  m_runtime.frame_version = 2;
  ASSERT_TRUE(create());
  auto frame = m_runtime.web_view->frame_created("frame1");
  const std::size_t mark = m_runtime.calls.size();
  frame->post(wide(R"({"cmd":1})"));
  EXPECT_EQ(calls_since(mark),
            (std::vector<std::string>{
                R"(frame1.PostWebMessageAsString {"consoleError":"the bridge message's field \"cmd\" must be a string, not a number"})"}));
  EXPECT_EQ(frame->handler_count(), 3u);
}

TEST_F(Webview2EventTest, NavigationsGoAheadAndNewWindowsAreHandled) {
  std::vector<std::string> loads;
  m_host->observe_page_loads([&](WebContentHost::PageLoad load, std::string_view url) {
    loads.push_back((load == WebContentHost::PageLoad::started ? "started " : "finished ") + std::string(url));
  });
  EXPECT_TRUE(web_view().navigation_starting(L"https://elsewhere.example/sso"));
  m_runtime.source = L"https://lms.example/course";
  web_view().content_loading();
  web_view().navigation_completed();
  EXPECT_TRUE(web_view().new_window_requested(L"https://lms.example/popup"));
  EXPECT_EQ(loads, (std::vector<std::string>{"started https://lms.example/course", "finished https://lms.example/course"}));
  auto calls = without_bounds(new_calls());
  std::erase(calls, "controller.put_Bounds");
  EXPECT_EQ(calls, std::vector<std::string>{"new_window.put_Handled 1"});
}

// A page of another origin gets the origin bar. A host made to pass for the LMS's, too long for
// the bar, keeps its registrable domain and port in sight as the window narrows; the subdomains
// give way from their start, so the host's beginning never shows.
TEST_F(Webview2EventTest, TheOriginBarKeepsTheRegistrableDomainInSightOnANarrowWindow) {
  HWND window = m_windows.back();
  const std::string subdomains = "lms.tarvolearn.com." + std::string(170, 'a') + ".";
  m_runtime.source = base::win32::to_wide("http://" + subdomains + "attacker.example:8443/sign-in");
  web_view().content_loading();
  HWND bar = FindWindowExW(child_of(window), nullptr, L"STATIC", nullptr);
  ASSERT_NE(bar, nullptr) << "the origin bar";
  auto shown = [&] { return (GetWindowLongW(bar, GWL_STYLE) & WS_VISIBLE) != 0; };
  EXPECT_TRUE(shown());
  auto bar_text = [&] {
    wchar_t text[512] = {};
    GetWindowTextW(bar, text, 512);
    return base::win32::to_utf8(text);
  };
  // Wide enough for all of it, then too narrow.
  SetWindowPos(window, nullptr, 0, 0, 2400, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(bar_text(), "  Not secure \u00b7 http://" + subdomains + "attacker.example:8443");
  for (const int width : {900, 500}) {
    SCOPED_TRACE(width);
    SetWindowPos(window, nullptr, 0, 0, width, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const std::string text = bar_text();
    EXPECT_EQ(text, "  Not secure \u00b7 http://\u2026attacker.example:8443") << "cut from the start";
    // It fits the bar.
    RECT area{};
    GetClientRect(bar, &area);
    HDC dc = GetDC(bar);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
    const std::wstring wide = base::win32::to_wide(text);
    SIZE size{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(bar, dc);
    EXPECT_LE(size.cx, area.right) << text;
  }
  // The LMS's own page has none.
  m_runtime.source = L"https://lms.example/course";
  web_view().content_loading();
  EXPECT_FALSE(shown());
}

// Scripts the host runs in the page (listener deliveries) are not waited for.
TEST_F(Webview2EventTest, HostScriptsRunInThePageWithoutWaiting) {
  m_view->run_script("window.__listeners?.run(\"\u00e9\")");
  EXPECT_EQ(new_calls(), std::vector<std::string>{"web_view.ExecuteScript window.__listeners?.run(\"\u00e9\")"});
}

TEST_F(Webview2EventTest, TheChildWindowDrivesTheController) {
  HWND window = m_windows.back();
  HWND child = child_of(window);
  ASSERT_NE(child, nullptr);
  SetWindowPos(window, nullptr, 0, 0, 1700, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(child, WM_SETFOCUS, 0, 0);
  const auto calls = new_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_TRUE(calls.front().starts_with("controller.put_Bounds ") && calls.front().ends_with(bounds_end()))
      << calls.front() << " for a child window ending at" << bounds_end();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "controller.NotifyParentWindowPositionChanged"), calls.end());
  EXPECT_EQ(calls.back(), "controller.MoveFocus 0");  // programmatic
}

// A page closing its window takes the web view away from inside the engine's own event; the
// window stays.
// Alt+F4 with the focus in the page: the engine reports the system key, and the window closes as
// through its system menu, by the window's own message handling. Other keys stay the page's.
TEST_F(Webview2EventTest, AltF4InThePageClosesTheWindow) {
  HWND window = m_windows.back();
  ASSERT_NE(m_runtime.controller, nullptr);
  auto pump = [] {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  };
  const struct {
    COREWEBVIEW2_KEY_EVENT_KIND kind;
    UINT key;
  } kept[] = {{COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN, VK_F4},
              {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, VK_F4},
              {COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F5}};
  for (const auto& c : kept) {
    EXPECT_FALSE(m_runtime.controller->accelerator_key(c.kind, c.key));
    pump();
    EXPECT_TRUE(IsWindow(window));
  }
  EXPECT_TRUE(m_runtime.controller->accelerator_key(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN, VK_F4));
  pump();
  EXPECT_FALSE(IsWindow(window)) << "closed";
  EXPECT_EQ(m_host->view_count(), 0u);
}

TEST_F(Webview2EventTest, ACloseRequestDestroysTheChildWindowAndReleasesTheView) {
  HWND child = child_of(m_windows.back());
  web_view().close_requested();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(m_windows.back()));
  EXPECT_EQ(m_host->view_count(), 0u);
  const auto calls = new_calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "controller.Close");
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.starts_with("web_view.remove_"); }),
            9);
  EXPECT_EQ(m_runtime.web_view, nullptr) << "the web view is released";
}


// Runs the thread's messages until `done` holds, for at most ten seconds; false if it never did.
bool pump_until(const std::function<bool()>& done) {
  const ULONGLONG end = GetTickCount64() + 10000;
  MSG message{};
  while (!done()) {
    if (GetTickCount64() > end) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  return true;
}

// Runs the thread's messages until a timer of the test's own, started now, has fired: what the
// adapter put off to the loop (its own timers are due sooner) has run by then.
bool pump_a_moment() {
  static bool fired = false;
  fired = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    fired = true;
  });
  return timer != 0 && pump_until([] { return fired; });
}

std::size_t count_of(const std::vector<std::string>& calls, std::string_view prefix) {
  return static_cast<std::size_t>(
      std::count_if(calls.begin(), calls.end(), [&](const std::string& call) { return call.starts_with(prefix); }));
}

HWND notice_bar_of(HWND window) { return FindWindowExW(child_of(window), nullptr, L"LindraNoticeBar", nullptr); }

// The document request the engine makes for `url` as it loads it.
std::shared_ptr<ResourceExchange> document_request(std::wstring url) {
  auto exchange = std::make_shared<ResourceExchange>();
  exchange->method = L"GET";
  exchange->uri = std::move(url);
  return exchange;
}

// What each kind of process failure has the program ask of the engine: the page's process ending
// puts the crashed page up in its place, the page not answering is probed, the browser process
// ending makes the engine anew through the same calls as the first time; the others need nothing.
TEST_F(Webview2AdapterTest, EachProcessFailureKindAsksTheEngineForWhatItNeeds) {
  using Calls = std::vector<std::string>;
  const Calls crashed_page = {"web_view.AddWebResourceRequestedFilter https://lms.example/ 1",
                              "web_view.Navigate https://lms.example/"};
  const struct {
    const char* name;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    COREWEBVIEW2_PROCESS_FAILED_REASON reason;
    Calls calls;            // asked of the engine once the loop has run
    const char* headline;   // of the page served in place of the address, if one is
  } cases[] = {
      {"page crashed", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, crashed_page, "Page Stopped"},
      {"page out of memory", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY, crashed_page, "Page Ran Out of Memory"},
      {"page not answering", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE, {"web_view.ExecuteScript 0 (awaited)"}, nullptr},
      {"browser process", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, {}, nullptr},
      {"a frame's process", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, {}, nullptr},
      {"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, {}, nullptr},
      {"sandbox helper", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, {}, nullptr},
      {"GPU", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED, COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED, {},
       nullptr},
      {"plug-in", COREWEBVIEW2_PROCESS_FAILED_KIND_PPAPI_PLUGIN_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, {}, nullptr},
      {"unknown", COREWEBVIEW2_PROCESS_FAILED_KIND_UNKNOWN_PROCESS_EXITED,
       COREWEBVIEW2_PROCESS_FAILED_REASON_UNEXPECTED, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    auto created = create(AsTheProgram{.shown = true});
    ASSERT_TRUE(created) << created.error().message;
    const auto first = without_bounds(m_runtime.calls);
    const std::size_t mark = m_runtime.calls.size();
    m_runtime.web_view->process_failed(c.kind, c.reason);
    if (c.kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) {
      ASSERT_TRUE(pump_until([&] { return count_of(calls_since(mark), "web_view.Navigate ") == 1; }))
          << "the engine is made anew and loads the LMS";
      // The old engine's handlers go and its controller is closed, then the same calls as at the
      // first creation follow, in the same order, with the host's values.
      // The focus, which the first view took as it was made in the active window, goes into
      // the new one once it is made.
      auto calls = without_bounds(calls_since(mark));
      EXPECT_EQ(calls.back(), "controller.MoveFocus 0");
      auto unfocused = [](std::vector<std::string> list) {
        std::erase(list, "controller.MoveFocus 0");
        return list;
      };
      calls = unfocused(calls);
      const auto closed = std::find(calls.begin(), calls.end(), "controller.Close");
      ASSERT_NE(closed, calls.end());
      EXPECT_EQ(count_of({calls.begin(), closed}, "web_view.remove_"), 9u);
      EXPECT_EQ(std::vector<std::string>(closed + 1, calls.end()), unfocused(first));
      EXPECT_EQ(m_asked.size(), 0u);
      continue;
    }
    ASSERT_TRUE(pump_a_moment());
    EXPECT_EQ(calls_since(mark), c.calls);
    if (c.headline == nullptr) continue;
    // The engine's request for the address gets the crashed page, once; the filter goes with it.
    auto exchange = document_request(L"https://lms.example/");
    m_runtime.web_view->resource_requested(exchange);
    EXPECT_EQ(exchange->status, 200);
    EXPECT_NE(exchange->response_body.find(std::string("<h1>") + c.headline + "</h1>"), std::string::npos);
    EXPECT_NE(exchange->response_body.find(">Reload</button>"), std::string::npos);
    EXPECT_NE(exchange->response_body.find("<p class=\"address\">https://lms.example/</p>"), std::string::npos);
    EXPECT_EQ(count_of(m_runtime.calls, "web_view.RemoveWebResourceRequestedFilter https://lms.example/ 1"), 1u);
  }
}

// The crashed page is put up at most once in the quiet time: a page that crashes again at once
// is not loaded over and over. The engine's own error page is no page of the site, and ours is
// told by having answered the request, so neither ends the quiet time; a page of the site does.
TEST_F(Webview2EventTest, ACrashedPageIsPutUpAtMostOnceInTheQuietTime) {
  auto crash = [&] {
    web_view().process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                              COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
    return count_of(new_calls(), "web_view.Navigate https://lms.example/");
  };
  EXPECT_EQ(crash(), 1u);
  web_view().content_loading(/*error_page=*/true);  // the engine's own page, before ours
  m_runtime.web_view->resource_requested(document_request(L"https://lms.example/"));  // ours answers
  web_view().content_loading();                                                      // and commits
  EXPECT_EQ(crash(), 1u) << "again at once: nothing more";
  web_view().content_loading();  // a page of the site: nothing of ours answered its request
  web_view().process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_CRASHED);
  EXPECT_EQ(count_of(new_calls(), "web_view.Navigate https://lms.example/"), 2u)
      << "a page of the site ends the quiet time: the next crash is shown at once";
}

// A page that stops answering gets the Wait/Reload notice above it (the page moves down for
// it); its buttons take no input for a moment after it appears and after the window comes back
// to the front; Reload reloads and takes it away, and a page that answers again takes it away by
// itself.
TEST_F(Webview2EventTest, AHungPageGetsTheNoticeWithWaitAndReload) {
  HWND window = m_windows.back();
  const int bar = MulDiv(36, static_cast<int>(GetDpiForWindow(child_of(window))), 96);
  auto last_bounds = [&] {
    const auto calls = new_calls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->starts_with("controller.put_Bounds ")) return *it;
    }
    return std::string();
  };
  auto shown = [&] {
    HWND notice = notice_bar_of(window);
    // Its own style: the test's window itself is not shown.
    return notice != nullptr && (GetWindowLongPtrW(notice, GWL_STYLE) & WS_VISIBLE) != 0;
  };
  web_view().process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
  EXPECT_FALSE(shown()) << "not at once: the page may only be slow";
  ASSERT_TRUE(pump_until(shown)) << "the notice appears";
  EXPECT_TRUE(last_bounds().starts_with("controller.put_Bounds 0 " + std::to_string(bar) + " ")) << last_bounds();
  HWND notice = notice_bar_of(window);
  HWND wait = FindWindowExW(notice, nullptr, L"BUTTON", L"&Wait");
  HWND reload = FindWindowExW(notice, nullptr, L"BUTTON", L"&Reload");
  ASSERT_NE(wait, nullptr);
  ASSERT_NE(reload, nullptr);
  RECT wait_rect{}, reload_rect{};
  GetWindowRect(wait, &wait_rect);
  GetWindowRect(reload, &reload_rect);
  EXPECT_GT(wait_rect.left, reload_rect.left) << "Wait at the right end, Reload before it";
  EXPECT_NE(GetFocus(), wait);
  EXPECT_NE(GetFocus(), reload);

  EXPECT_FALSE(IsWindowEnabled(reload)) << "held as it appears";
  EXPECT_FALSE(IsWindowEnabled(wait));
  SendMessageW(reload, BM_CLICK, 0, 0);
  SendMessageW(notice, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(reload));
  EXPECT_EQ(count_of(new_calls(), "web_view.Reload"), 0u) << "a click on a held button answers nothing";
  ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(reload) != FALSE; })) << "the guard lets go";
  EXPECT_TRUE(IsWindowEnabled(wait));
  SendMessageW(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
  EXPECT_FALSE(IsWindowEnabled(reload)) << "held again as the window comes back to the front";
  ASSERT_TRUE(pump_until([&] { return IsWindowEnabled(reload) != FALSE; })) << "the guard lets go again";

  SendMessageW(reload, BM_CLICK, 0, 0);
  EXPECT_EQ(count_of(new_calls(), "web_view.Reload"), 1u);
  EXPECT_FALSE(shown());
  EXPECT_TRUE(last_bounds().starts_with("controller.put_Bounds 0 0 ")) << last_bounds();

  // Stuck again; then the page's answer to the probe comes.
  web_view().process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE,
                            COREWEBVIEW2_PROCESS_FAILED_REASON_UNRESPONSIVE);
  ASSERT_TRUE(pump_until(shown));
  EXPECT_EQ(web_view().answer_scripts(), 1u);
  EXPECT_FALSE(shown()) << "the page answers again";
  EXPECT_EQ(count_of(new_calls(), "web_view.Reload"), 1u);
}

// The browser process ending is met by making the engine anew once; ending again soon after,
// the person is asked, and the engine is not started over and over: Close closes the window,
// Start Again starts it once more.
TEST_F(Webview2EventTest, ABrowserProcessEndingAgainSoonAsksInsteadOfLooping) {
  for (const bool start_again : {false, true}) {
    SCOPED_TRACE(start_again ? "start again" : "close");
    if (start_again) {
      restart();
      auto created = create(AsTheProgram{.shown = true});
      ASSERT_TRUE(created);
    }
    m_asked.clear();
    m_start_again = start_again;
    HWND window = m_windows.back();
    const std::size_t mark = m_runtime.calls.size();
    auto environments = [&] { return count_of(calls_since(mark), "CreateCoreWebView2EnvironmentWithOptions "); };
    auto navigations = [&] { return count_of(calls_since(mark), "web_view.Navigate https://lms.example/"); };
    m_runtime.web_view->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    ASSERT_TRUE(pump_until([&] { return navigations() == 1; })) << "started over by itself";
    m_runtime.web_view->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    ASSERT_TRUE(pump_until([&] { return !m_asked.empty(); })) << "asked";
    EXPECT_EQ(m_asked, std::vector<HWND>{window});
    if (!start_again) {
      ASSERT_TRUE(pump_until([&] { return !IsWindow(window); })) << "the window closes";
      EXPECT_EQ(environments(), 1u);
      EXPECT_EQ(m_host->view_count(), 0u);
      continue;
    }
    ASSERT_TRUE(pump_until([&] { return navigations() == 2; }));
    EXPECT_EQ(environments(), 2u);
    EXPECT_TRUE(IsWindow(window));
    // The person's start over counts as one: ending once more asks again.
    m_runtime.web_view->process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED);
    ASSERT_TRUE(pump_until([&] { return m_asked.size() == 2; }));
    ASSERT_TRUE(pump_until([&] { return navigations() == 3; }));
  }
}

}  // namespace
}  // namespace lindra::shell::win32
