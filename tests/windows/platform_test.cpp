// The small Win32 services: random bytes, the context thread, the UI language, the dialog text.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <algorithm>
#include <string>

#include "app/context_thread.hpp"
#include "bridge/random_source.hpp"
#include "bridge/random_source_win32.hpp"
#include "config/runtime_download.hpp"
#include "shell/win32/runtime_dialog.hpp"
#include "shell/win32/ui_language.hpp"

namespace lindra {
namespace {

using Bytes = std::array<std::uint8_t, 16>;

// Two draws of 16 bytes are equal, or all zero, with probability 2^-128: a failure is a fault.
void expect_random(const Bytes& first, const Bytes& second) {
  // Callers start with zeroed arrays, so a generator that reports success without writing fails
  // both checks.
  EXPECT_NE(first, second);
  EXPECT_FALSE(std::all_of(first.begin(), first.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(RandomSource, FillsSixteenBytes) {
  Bytes first{}, second{};
  ASSERT_TRUE(bridge::fill_random(first));
  ASSERT_TRUE(bridge::fill_random(second));
  expect_random(first, second);
}

TEST(RandomSource, SystemPreferredGeneratorFillsSixteenBytes) {
  Bytes first{}, second{};
  ASSERT_TRUE(bridge::win32::fill_from_system_rng(first));
  ASSERT_TRUE(bridge::win32::fill_from_system_rng(second));
  expect_random(first, second);
}

TEST(RandomSource, ProcessPrngWhereTheSystemHasIt) {
  Bytes first{}, second{};
  // Where the function is absent, the direct call has to report failure. GTEST_SKIP then returns
  // from the test, so the draws below do not run.
  if (!bridge::win32::has_process_prng()) {
    EXPECT_FALSE(bridge::win32::fill_from_process_prng(first));
    GTEST_SKIP() << "this system has no ProcessPrng; fill_random uses BCryptGenRandom";
  }
  ASSERT_TRUE(bridge::win32::fill_from_process_prng(first));
  ASSERT_TRUE(bridge::win32::fill_from_process_prng(second));
  expect_random(first, second);
}

TEST(ContextThread, RunsWithAnEightMegabyteStackAndItsName) {
  // The worker writes these through reference captures, and they are read after the join, so no
  // lock is needed.
  ULONG_PTR low = 0, high = 0;
  DWORD thread_id = 0;
  std::wstring name;
  auto ran = app::run_on_thread_and_join(app::kContextThreadStack, app::kContextThreadName, [&] {
    GetCurrentThreadStackLimits(&low, &high);
    thread_id = GetCurrentThreadId();
    using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // Looked up at run time because older Windows versions do not export it; the name then stays
    // empty.
    const auto get = reinterpret_cast<GetDescription>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (get != nullptr && SUCCEEDED(get(GetCurrentThread(), &description)) && description != nullptr) {
      // Copied before the release, since the system allocates the description and the caller has
      // to free it with LocalFree.
      name = description;
      LocalFree(description);
    }
  });
  ASSERT_TRUE(ran) << ran.error().message;
  EXPECT_NE(thread_id, GetCurrentThreadId());
  // The limits span the whole reserved stack. With 8 MiB asked for, the size must be from 8 MiB up
  // to, but not including, 16 MiB, which leaves room for rounding but rejects a much smaller
  // default stack.
  EXPECT_GE(high - low, app::kContextThreadStack);
  EXPECT_LT(high - low, 2 * app::kContextThreadStack);
  if (!name.empty()) {
    EXPECT_EQ(name, L"context-builder");
  }
}

TEST(ContextThread, JoinsBeforeReturning) {
  int value = 0;
  ASSERT_TRUE(app::run_on_thread_and_join(64 * 1024, "short", [&] {
    // The delay makes a missing join show: a call that returned early would most likely leave
    // value at 0 for the check below.
    Sleep(50);
    value = 42;
  }));
  EXPECT_EQ(value, 42);
}

TEST(UiLanguage, IsTheLocaleNameOfTheUsersUiLanguage) {
  const std::string name = shell::win32::user_ui_language();
  ASSERT_FALSE(name.empty());
  EXPECT_LT(name.size(), 32u);
  // Widening char by char is enough because locale names are ASCII.
  const std::wstring wide(name.begin(), name.end());
  // Compares the language without its region, so a neutral name passes too: "en" is 0x0009 and
  // "en-US" 0x0409, and both have primary language 0x09. An unknown name converts to 0 and fails.
  EXPECT_EQ(PRIMARYLANGID(LANGIDFROMLCID(LocaleNameToLCID(wide.c_str(), LOCALE_ALLOW_NEUTRAL_NAMES))),
            PRIMARYLANGID(GetUserDefaultUILanguage()))
      << name;
}

TEST(MissingRuntimeDialog, HasThreeParagraphsAndTheLinkWhoseTextIsItsAddress) {
  const std::wstring url(config::kWebViewRuntimeDownloadUrl.begin(), config::kWebViewRuntimeDownloadUrl.end());
  EXPECT_EQ(shell::win32::missing_runtime_content(url),
            L"Could not find the WebView2 Runtime.\n\n"
            L"Make sure it is installed or download it from <a href=\"" + url + L"\">" + url + L"</a>\n\n"
            L"You may have it installed on another user account, but it is not available for this one.");
  EXPECT_TRUE(config::kWebViewRuntimeDownloadUrl.starts_with("https://"));
  // The address goes unescaped into both the href attribute and the link text, so a quote or angle
  // bracket in it would break the markup.
  EXPECT_EQ(config::kWebViewRuntimeDownloadUrl.find_first_of("\"<> "), std::string_view::npos);
}

}  // namespace
}  // namespace lindra
