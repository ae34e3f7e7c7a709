/*
 * Turns engine result codes into errors and waits in a nested message loop, whose dispatched
 * handlers may set the caller's flags.
 */
#include "shell/win32/webview2_wait.hpp"

#include "base/win32/error.hpp"

namespace lindra::shell::win32 {

Error webview2_error(HRESULT result) { return Error{"WebView2 error: " + base::win32::hresult_message(result)}; }

Result<void> pump_messages_until(const bool& done) {
  constexpr bool kNever = false;
  return pump_messages_until(done, kNever);
}

Result<void> pump_messages_until(const bool& done, const bool& abandoned) {
  MSG message{};
  // Both flags are references, reread after each dispatch; one set without a message leaves
  // GetMessageW blocked.
  while (!done && !abandoned) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // -1 is nonzero too, so a plain truth test would dispatch an invalid message.
    if (got == -1) {
      return fail("WebView2 error: the message loop failed while waiting for the engine: " +
                  base::win32::last_error_message());
    }
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return fail("WebView2 error: the program was asked to quit while waiting for the engine");
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace lindra::shell::win32
