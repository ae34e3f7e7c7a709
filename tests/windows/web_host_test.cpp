// The web content host on Win32 with a recording engine in place of WebView2: the order of the
// host's steps, the environment shared per profile folder, and the web view window's housekeeping.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_context.hpp"
#include "shell/win32/web_host.hpp"
#include "shell/win32/web_view_window.hpp"
#include "shell/win32/window.hpp"

namespace lindra::shell::win32 {
namespace {

struct Record {
  std::vector<std::string> calls;
  std::vector<PixelRect> bounds;
  std::vector<EngineEnvironmentOptions> environments;
  EngineSettings settings;
  EngineEvents events;
};

class RecordingEngine final : public WebEngine {
 public:
  explicit RecordingEngine(Record& record) : m(record) {}
  Result<void> apply_settings(const EngineSettings& settings) override {
    m.calls.push_back("settings");
    m.settings = settings;
    return {};
  }
  Result<void> disallow_external_drop() override {
    m.calls.push_back("no external drop");
    return {};
  }
  Result<void> set_events(EngineEvents events) override {
    m.calls.push_back("events");
    m.events = std::move(events);
    return {};
  }
  Result<void> add_document_script(std::string_view) override { return {}; }
  Result<void> add_scheme_filter(std::string_view) override { return {}; }
  Result<void> navigate(std::string_view url) override {
    m.calls.push_back("navigate " + std::string(url));
    return {};
  }
  void set_bounds(PixelRect client) override { m.bounds.push_back(client); }
  void notify_parent_moved() override { m.calls.push_back("parent moved"); }
  void move_focus() override { m.calls.push_back("focus"); }
  void close() override { m.calls.push_back("close"); }

 private:
  Record& m;
};

class RecordingEnvironment final : public EngineEnvironment {
 public:
  explicit RecordingEnvironment(Record& record) : m(record) {}
  Result<std::unique_ptr<WebEngine>> create_controller(NativeWindow host, const EngineControllerOptions&) override {
    m.calls.push_back(IsWindow(static_cast<HWND>(host)) ? "controller" : "controller without window");
    return std::make_unique<RecordingEngine>(m);
  }

 private:
  Record& m;
};

class RecordingBackend final : public EngineBackend {
 public:
  explicit RecordingBackend(Record& record) : m(record) {}
  std::optional<std::string> runtime_version() const override { return "120.0.0.0"; }
  Result<std::shared_ptr<EngineEnvironment>> create_environment(const EngineEnvironmentOptions& options) override {
    m.calls.push_back("environment");
    m.environments.push_back(options);
    return std::make_shared<RecordingEnvironment>(m);
  }

 private:
  Record& m;
};

HWND child_of(HWND parent) { return FindWindowExW(parent, nullptr, L"LindraWebView", nullptr); }

class WebHostTest : public testing::Test {
 protected:
  void SetUp() override {
    auto context = app::build_app_context({}, "https://lms.example/");
    ASSERT_TRUE(context) << context.error().message;
    m_context.emplace(std::move(*context));
    m_host.emplace(*m_context, std::make_unique<RecordingBackend>(m_record));
  }
  void TearDown() override {
    for (HWND window : m_windows) {
      if (IsWindow(window)) DestroyWindow(window);
    }
  }
  HWND new_window() {
    auto window = create_window(m_context->config.windows.at(0), nullptr, [] {});
    EXPECT_TRUE(window) << window.error().message;
    m_windows.push_back(window.value_or(nullptr));
    return m_windows.back();
  }

  Record m_record;
  std::optional<app::AppContext> m_context;
  std::optional<WebHost> m_host;
  std::vector<HWND> m_windows;
};

TEST_F(WebHostTest, CreatesTheWebViewStepByStepAndNavigatesToTheRoot) {
  HWND window = new_window();
  auto created = m_host->create_web_view(window, m_context->config.windows.at(0));
  ASSERT_TRUE(created) << created.error().message;
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"environment", "controller", "no external drop", "settings",
                                                      "events", "navigate https://lms.example/"}));
  ASSERT_EQ(m_record.environments.size(), 1u);
  const auto& options = m_record.environments[0];
  ASSERT_TRUE(options.profile_folder);
  EXPECT_EQ(options.profile_folder->filename(), "com.tarvolearn.lindradesktop");
  EXPECT_TRUE(std::filesystem::is_directory(*options.profile_folder));
  EXPECT_EQ(options.browser_arguments,
            "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection --autoplay-policy=no-user-gesture-required");
  EXPECT_FALSE(options.language.empty());
  EXPECT_FALSE(m_record.settings.devtools);
  EXPECT_FALSE(m_record.settings.zoom_control);
  EXPECT_FALSE(m_record.settings.pinch_zoom);
  EXPECT_FALSE(m_record.settings.status_bar);
  EXPECT_TRUE(m_record.settings.non_client_region_support);
}

TEST_F(WebHostTest, SharesOneEnvironmentPerProfileFolder) {
  const auto& settings = m_context->config.windows.at(0);
  ASSERT_TRUE(m_host->create_web_view(new_window(), settings));
  ASSERT_TRUE(m_host->create_web_view(new_window(), settings));
  EXPECT_EQ(std::count(m_record.calls.begin(), m_record.calls.end(), "environment"), 1);
  EXPECT_EQ(std::count(m_record.calls.begin(), m_record.calls.end(), "controller"), 2);
}

TEST_F(WebHostTest, WebViewWindowFollowsTheWindowAndReleasesTheEngine) {
  HWND window = new_window();
  ASSERT_TRUE(m_host->create_web_view(window, m_context->config.windows.at(0)));
  HWND child = child_of(window);
  ASSERT_NE(child, nullptr);

  RECT client{};
  GetClientRect(window, &client);
  ASSERT_FALSE(m_record.bounds.empty());
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, 0, client.right, client.bottom}));

  // The user makes the window bigger: the child fills the new client area, the engine follows.
  SetWindowPos(window, nullptr, 0, 0, 1700, 1000, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(window, &client);
  RECT child_rect{};
  GetClientRect(child, &child_rect);
  EXPECT_EQ(child_rect.right, client.right);
  EXPECT_EQ(child_rect.bottom, client.bottom);
  EXPECT_EQ(m_record.bounds.back(), (PixelRect{0, 0, client.right, client.bottom}));

  m_record.calls.clear();
  SetWindowPos(window, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SendMessageW(window, WM_ENTERSIZEMOVE, 0, 0);
  SendMessageW(child, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"parent moved", "focus", "focus"}));

  // A page closing its window takes the web view away; the window stays.
  m_record.calls.clear();
  ASSERT_TRUE(m_record.events.close_requested);
  m_record.events.close_requested();
  EXPECT_FALSE(IsWindow(child));
  EXPECT_TRUE(IsWindow(window));
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"close"}));
  // The window's own handling goes on without the child.
  SetWindowPos(window, nullptr, 0, 0, 1500, 900, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(m_record.calls, (std::vector<std::string>{"close"}));
}

TEST_F(WebHostTest, DataUrlsAreRefusedBeforeTheEngineStarts) {
  config::WindowSettings settings = m_context->config.windows.at(0);
  settings.url = config::ExternalUrl{url::Url::parse("data:text/html,hi").value()};
  auto created = m_host->create_web_view(new_window(), settings);
  ASSERT_FALSE(created);
  EXPECT_NE(created.error().message.find("data URLs are not supported"), std::string::npos);
  EXPECT_TRUE(m_record.calls.empty());
}

}  // namespace
}  // namespace lindra::shell::win32
