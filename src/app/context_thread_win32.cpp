#include <windows.h>

#include <string>

#include "app/context_thread.hpp"
#include "base/win32/error.hpp"

namespace lindra::app {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

// SetThreadDescription exists from Windows 10 version 1607 on; the name only helps debuggers,
// so a system without it runs the thread unnamed.
void name_current_thread(const std::string& name) {
  using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set_description =
      reinterpret_cast<SetThreadDescriptionFn>(reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set_description == nullptr) return;
  const std::wstring wide(name.begin(), name.end());  // the name is ASCII
  set_description(GetCurrentThread(), wide.c_str());
}

DWORD WINAPI thread_main(void* raw) {
  auto* start = static_cast<ThreadStart*>(raw);
  name_current_thread(start->name);
  start->body();
  return 0;
}

}  // namespace

Result<void> run_on_thread_and_join(std::size_t stack_bytes, std::string_view name, std::function<void()> body) {
  ThreadStart start{std::string(name), std::move(body)};
  // The size is the stack's reservation, not just its first commit, so the thread really gets
  // that much address space whatever the executable's default says.
  HANDLE thread = CreateThread(nullptr, stack_bytes, thread_main, &start, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return fail(base::win32::last_error_message());
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

}  // namespace lindra::app
