// The program's start-up over a recorded window system and the recording engine: the order in
// which a window appears and gets its view, closing it while the engine starts, and failures.
#include "shell/app_shell.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>

#include "host_setup.hpp"
#include "local_data_folder.hpp"
#include "recording_engine.hpp"
#include "shell/ui_thread.hpp"

namespace lindra::shell {
namespace {

namespace fs = std::filesystem;
using testing::EngineRecord;

// Carries what fail_startup was told out to the test. That call may not return, so an exception is
// the way back, with the message in what() and the title beside it.
struct StartupFailed : std::runtime_error {
  StartupFailed(const std::string& message, std::string title) : std::runtime_error(message), dialog(std::move(title)) {}
  std::string dialog;  // the message box's title, "(none)" for none
};

// Windows as markers; every call goes into the engine's record, so the order across both shows.
class RecordedWindows final : public WindowSystem {
 public:
  explicit RecordedWindows(EngineRecord& record) : m(record) {}

  // Keeps the shell's callback for the later close. The handle is just the address of m_window, a
  // marker with no real window behind it.
  Result<NativeWindow> create_window(const config::WindowSettings& settings, const config::WindowIcon*,
                                     std::function<void()> destroyed) override {
    m.calls.push_back("create window " + settings.label);
    m_destroyed = std::move(destroyed);
    return NativeWindow{&m_window};
  }
  void show_window(NativeWindow, const config::WindowSettings&) override { m.calls.push_back("show window"); }
  void destroy_window(NativeWindow) override {
    m.calls.push_back("destroy window");
    // The exchange empties the member before the call, so the callback runs at most once, even if
    // it leads to another destroy_window.
    if (auto destroyed = std::exchange(m_destroyed, {})) destroyed();
  }
  void quit(int exit_code) override { m.calls.push_back("quit " + std::to_string(exit_code)); }
  // Returns at once, so a test that wants something to happen during a wait uses the engine
  // record's during_step instead.
  int run_loop(std::function<void()>) override { return 0; }
  [[noreturn]] void fail_startup(const std::string& message, const std::optional<std::string>& dialog_title) override {
    throw StartupFailed(message, dialog_title.value_or("(none)"));
  }

  // The user closes the window.
  void close() { destroy_window(&m_window); }

 private:
  EngineRecord& m;
  int m_window = 0;
  std::function<void()> m_destroyed;
};

class AppShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random suffix keeps runs at the same time from sharing, and then deleting, one folder.
    m_root = fs::temp_directory_path() / ("lindra-shell-test-" + std::to_string(random()));
    m_folders.emplace(m_root);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that was never made is no
    // failure.
    fs::remove_all(m_root, ignored);
  }
  // Builds the shell on demand, so a test can set fail_at, during_step or runtime_version first.
  // The backend is handed over, but it goes on writing to the fixture's m_record.
  AppShell& make() {
    auto builder = make_default_builder();
    EXPECT_TRUE(builder);
    m_shell.emplace(std::move(*builder), testing::ui_thread_and_context(), m_windows,
                    std::make_unique<testing::RecordingBackend>(m_record), *m_folders);
    return *m_shell;
  }
  // Gives the index of the first equal call, or calls.size() if there is none. With the calls
  // "create window main" and "show window", "show window" is at 1 and "quit 0" at 2, so "less than
  // size" means that the call was made.
  std::size_t position(const std::string& call) const {
    return static_cast<std::size_t>(std::find(m_record.calls.begin(), m_record.calls.end(), call) - m_record.calls.begin());
  }

  // Declared first and so destroyed last: the shell and the windows hold references to it and may
  // still write to it while they go.
  EngineRecord m_record;
  RecordedWindows m_windows{m_record};
  fs::path m_root;
  std::optional<testing::LocalDataFolder> m_folders;
  std::optional<AppShell> m_shell;
};

TEST_F(AppShellTest, TheWindowIsShownBeforeTheEngineStartsAndGetsItsView) {
  make().open_windows();
  const auto shown = position("show window");
  ASSERT_LT(shown, m_record.calls.size());
  EXPECT_LT(position("create window main"), shown);
  EXPECT_LT(shown, position("environment"));
  EXPECT_LT(position("view"), position("navigate https://lms.example/"));
  EXPECT_EQ(m_record.live_views, 1);
}

// Each wait for the engine runs the message loop, where the user may close the window.
class ClosedDuringWait : public AppShellTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosedDuringWait, EndsTheProgramAsAnyClose) {
  const std::string wait = GetParam();
  // The close happens inside the named step, while open_windows is still on the stack, as it would
  // from a message loop run during the wait.
  m_record.during_step = [this, wait](const std::string& call) {
    if (call == wait) m_windows.close();
  };
  m_record.fail_at = wait;  // what the engine's wait comes to once its window is gone
  EXPECT_NO_THROW(make().open_windows());
  // A close by the user counts as a normal end, with exit code 0. Going through fail_startup would
  // throw StartupFailed and break the check above.
  EXPECT_LT(position("quit 0"), m_record.calls.size());
  EXPECT_EQ(m_record.live_views, 0);
  EXPECT_EQ(m_shell->web().view_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, ClosedDuringWait, ::testing::Values("environment", "view", "script"));

TEST_F(AppShellTest, AFailureAfterTheWindowAppearedIsShownInADialog) {
  m_record.fail_at = "environment";
  try {
    make().open_windows();
    FAIL() << "start-up went on";
  } catch (const StartupFailed& failed) {
    // The text is built in layers: the shell's prefix, then the web content host's, then the
    // engine's own error.
    EXPECT_EQ(std::string(failed.what()), "Failed to setup app: failed to create webview: recorded failure at environment");
    EXPECT_EQ(failed.dialog, "Tarvo Lindra LMS");
  }
  // The window was already on screen when the engine failed, so it has to be taken down too.
  EXPECT_LT(position("destroy window"), m_record.calls.size());
}

TEST_F(AppShellTest, AMissingRuntimeHasHadItsOwnDialog) {
  m_record.runtime_version.reset();
  try {
    make().open_windows();
    FAIL() << "start-up went on";
  } catch (const StartupFailed& failed) {
    // No title means no second message box: the engine's side has already reported the missing
    // runtime, as the recorded call below shows.
    EXPECT_EQ(failed.dialog, "(none)");
  }
  EXPECT_LT(position("missing runtime reported"), m_record.calls.size());
}

}  // namespace
}  // namespace lindra::shell
