/*
 * Checks how a web runtime install mode turns into an environment variable of the process. Each
 * test passes settings, a folder provider and a setter to apply_web_runtime_install, then looks at
 * the result and at what reached the setter. Most tests use a recording setter, so the process's
 * own environment stays untouched; the last one uses the real folders and the real setter and
 * reads the variable back. Only the fixed runtime mode is expected to call the setter.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "app/web_runtime.hpp"
#include "config/app_config.hpp"

namespace lindra::app {
namespace {

namespace fs = std::filesystem;
namespace wr = config::web_runtime;

// Answers only the executable's path; an empty optional stands for a program that cannot tell
// where it runs from.
class FakeFolders : public paths::FolderProvider {
 public:
  explicit FakeFolders(std::optional<fs::path> executable) : m_executable(std::move(executable)) {}
  std::optional<fs::path> user_folder(paths::UserFolder) const override { return std::nullopt; }
  std::optional<fs::path> temp_folder() const override { return std::nullopt; }
  std::optional<fs::path> executable_path() const override { return m_executable; }

 private:
  std::optional<fs::path> m_executable;
};

// Stands in for the process environment. The call is noted before the failure is returned, so a
// failed attempt is still counted in `calls`.
struct RecordingEnvironment {
  std::vector<std::pair<std::string, fs::path>> calls;
  std::optional<std::string> failure;

  // The returned function holds a pointer to this object, so the object must outlive it and must
  // not be moved meanwhile.
  EnvironmentSetter setter() {
    return [this](std::string_view name, const fs::path& value) -> Result<void> {
      calls.emplace_back(std::string(name), value);
      if (failure) return fail(*failure);
      return {};
    };
  }
};

config::WindowsInstallerSettings with_mode(config::WebRuntimeInstall mode) {
  config::WindowsInstallerSettings settings;
  settings.webRuntimeInstall = std::move(mode);
  return settings;
}

// Relative runtime folders are joined to this path's parent, so "runtime" becomes
// /opt/tarvo/bin/runtime.
const fs::path kExecutable = fs::path("/opt/tarvo") / "bin" / "tarvo-lindra-desktop";

TEST(WebRuntimeInstall, FixedRuntimeSetsTheFolderBesideTheExecutable) {
  struct Case {
    fs::path configured;
    fs::path expected;
  };
  // Paths compare element by element without touching the disk, so the ".." row demands that the
  // joined path is kept as it is: /opt/tarvo/shared-runtime would not match.
  const Case cases[] = {
      {"runtime", fs::path("/opt/tarvo") / "bin" / "runtime"},
      {fs::path("WebView2") / "Fixed 120.0", fs::path("/opt/tarvo") / "bin" / "WebView2" / "Fixed 120.0"},
      {fs::path("..") / "shared-runtime", fs::path("/opt/tarvo") / "bin" / ".." / "shared-runtime"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.configured.string());
    RecordingEnvironment environment;
    const auto applied = apply_web_runtime_install(with_mode(wr::FixedRuntime{c.configured}),
                                                   FakeFolders(kExecutable), environment.setter());
    ASSERT_TRUE(applied) << applied.error().message;
    ASSERT_EQ(environment.calls.size(), 1u);
    EXPECT_EQ(environment.calls[0].first, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
    EXPECT_EQ(environment.calls[0].second, c.expected);
  }
}

// With no executable there is no folder to join to. That counts as success with nothing set, not
// as an error.
TEST(WebRuntimeInstall, FixedRuntimeWithUnknownExecutableSetsNothing) {
  RecordingEnvironment environment;
  const auto applied = apply_web_runtime_install(with_mode(wr::FixedRuntime{"runtime"}), FakeFolders(std::nullopt),
                                                 environment.setter());
  EXPECT_TRUE(applied);
  EXPECT_TRUE(environment.calls.empty());
}

TEST(WebRuntimeInstall, AFailedSetterIsReported) {
  RecordingEnvironment environment;
  environment.failure = "no room in the environment";
  const auto applied = apply_web_runtime_install(with_mode(wr::FixedRuntime{"runtime"}), FakeFolders(kExecutable),
                                                 environment.setter());
  ASSERT_FALSE(applied);
  EXPECT_EQ(applied.error().message, "no room in the environment");
}

TEST(WebRuntimeInstall, EveryOtherModeDoesNothing) {
  auto configured = config::build_app_config("https://lms.example.test/");
  ASSERT_TRUE(configured) << configured.error().message;
  // The first row takes the settings that build_app_config yields, so it also fails if that
  // configuration moves to a fixed runtime.
  const std::pair<const char*, config::WindowsInstallerSettings> cases[] = {
      {"the configured record", configured->bundle.windowsInstaller},
      {"the defaults", config::WindowsInstallerSettings{}},
      {"skip", with_mode(wr::Skip{})},
      {"download, silent", with_mode(wr::DownloadBootstrapper{.silent = true})},
      {"download, with its window", with_mode(wr::DownloadBootstrapper{.silent = false})},
      {"embed, silent", with_mode(wr::EmbedBootstrapper{.silent = true})},
      {"embed, with its window", with_mode(wr::EmbedBootstrapper{.silent = false})},
      {"offline, silent", with_mode(wr::OfflineInstaller{.silent = true})},
      {"offline, with its window", with_mode(wr::OfflineInstaller{.silent = false})},
  };
  for (const auto& [what, settings] : cases) {
    SCOPED_TRACE(what);
    RecordingEnvironment environment;
    EXPECT_TRUE(apply_web_runtime_install(settings, FakeFolders(kExecutable), environment.setter()));
    EXPECT_TRUE(environment.calls.empty());
  }
}

std::optional<std::string> process_variable(const char* name) {
#ifdef _WIN32
  // Windows is asked directly because getenv reads the C runtime's own copy of the environment,
  // which misses changes made through the system call.
  char value[4096];
  const DWORD size = ::GetEnvironmentVariableA(name, value, sizeof value);
  // Zero means missing or empty. When the buffer is too small the result is the size needed,
  // terminator included, so anything from 4096 up means that `value` holds no usable text.
  if (size == 0 || size >= sizeof value) return std::nullopt;
  return std::string(value, size);
#else
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

TEST(WebRuntimeInstall, TheProcessSetterReachesThisProcess) {
  const auto executable = paths::system_folders().executable_path();
  ASSERT_TRUE(executable);
  const auto applied = apply_web_runtime_install(with_mode(wr::FixedRuntime{"fixed-runtime"}), paths::system_folders(),
                                                 set_process_environment);
  ASSERT_TRUE(applied) << applied.error().message;
  EXPECT_EQ(process_variable("WEBVIEW2_BROWSER_EXECUTABLE_FOLDER"),
            (executable->parent_path() / "fixed-runtime").string());
}

}  // namespace
}  // namespace lindra::app
