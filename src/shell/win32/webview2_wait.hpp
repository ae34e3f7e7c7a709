#pragma once

#include <memory>
#include <string>

#include "base/error.hpp"
#include "base/win32/webview2_sdk.hpp"
#include "shell/win32/com_callback.hpp"
#include "shell/win32/com_ptr.hpp"

namespace lindra::shell::win32 {

// A failed engine call, as the host reports it: "WebView2 error: 0x80004005 (Unspecified error)".
Error webview2_error(HRESULT result);

// An engine call's result as the host's: nothing, or its failure as webview2_error says it.
inline Result<void> checked(HRESULT result) {
  if (FAILED(result)) return std::unexpected(webview2_error(result));
  return {};
}

// Runs the thread's message loop (get, translate, dispatch) until `*done` holds. The engine
// completes its asynchronous creations through window messages of this thread, so waiting any
// other way would wait forever. A failing loop, or a quit message, ends the wait with an error;
// the quit message is posted again so that the program's own loop ends as asked.
Result<void> pump_messages_until(const bool& done);
// The same, also ending (without an error) once `abandoned` holds: the thing waited for went away
// in a message handled meanwhile (the window was closed), and its completion no longer matters.
Result<void> pump_messages_until(const bool& done, const bool& abandoned);

// Starts one asynchronous creation of the engine and waits for its completion handler
// (`Handler`, whose Invoke takes the result code and the created `T*`). `start` gets the
// handler and returns the starting call's HRESULT.
template <class Handler, class T, class Start>
Result<com_ptr<T>> wait_for_creation(Start start) {
  struct Outcome {
    bool done = false;
    HRESULT result = E_PENDING;
    com_ptr<T> object;
  };
  // Shared with the handler, which the engine may still call after an abandoned wait.
  auto outcome = std::make_shared<Outcome>();
  auto handler = make_callback<Handler>([outcome](HRESULT result, T* object) -> HRESULT {
    outcome->done = true;
    outcome->result = result;
    outcome->object = com_ptr<T>::ref(object);
    return S_OK;
  });
  if (!handler) return std::unexpected(webview2_error(E_OUTOFMEMORY));
  if (const HRESULT started = start(handler.get()); FAILED(started)) return std::unexpected(webview2_error(started));
  handler.reset();
  if (auto waited = pump_messages_until(outcome->done); !waited) return std::unexpected(waited.error());
  if (FAILED(outcome->result)) return std::unexpected(webview2_error(outcome->result));
  if (!outcome->object) return std::unexpected(webview2_error(E_POINTER));
  return std::move(outcome->object);
}

}  // namespace lindra::shell::win32
