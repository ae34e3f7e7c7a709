// window_probe TITLE OUTPUT: waits up to 60 s for a visible top-level window titled TITLE on this
// process's desktop (the program places its window before it shows it, so a visible one has its
// place) and writes where it lies to the file OUTPUT (a Wine program's standard output
// does not reach the test when it runs inside a Wine desktop), as one line of integers:
//
//   window LEFT TOP RIGHT BOTTOM client WIDTH HEIGHT work LEFT TOP RIGHT BOTTOM screen WIDTH HEIGHT dpi DPI
//
// All in physical pixels: the probe declares itself per-monitor aware, as the program does. Exit
// code 1 when no such window appeared, 2 on bad arguments or an unwritable OUTPUT.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring wide(const char* text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, result.data(), length);
  result.resize(result.size() - 1);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: window_probe TITLE OUTPUT\n");
    return 2;
  }
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  const std::wstring title = wide(argv[1]);
  HWND window = nullptr;
  for (int tries = 0; tries < 600; ++tries) {
    window = FindWindowW(nullptr, title.c_str());
    if (window != nullptr && IsWindowVisible(window)) break;
    window = nullptr;
    Sleep(100);
  }
  if (window == nullptr) {
    std::fprintf(stderr, "window_probe: no visible window titled %s\n", argv[1]);
    return 1;
  }
  RECT frame{};
  RECT client{};
  RECT work{};
  GetWindowRect(window, &frame);
  GetClientRect(window, &client);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const UINT dpi = GetDpiForWindow(window);
  std::FILE* out = std::fopen(argv[2], "w");
  if (out == nullptr) {
    std::fprintf(stderr, "window_probe: cannot write %s\n", argv[2]);
    return 2;
  }
  std::fprintf(out, "window %ld %ld %ld %ld client %ld %ld work %ld %ld %ld %ld screen %d %d dpi %u\n", frame.left,
               frame.top, frame.right, frame.bottom, client.right, client.bottom, work.left, work.top, work.right,
               work.bottom, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), dpi);
  return std::fclose(out) == 0 ? 0 : 2;
}
