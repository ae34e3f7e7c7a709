/* Stands in, under Wine, for the programs the installers run to bring the WebView2 runtime:
 * curl.exe, powershell.exe and the bootstrapper MicrosoftEdgeWebview2Setup.exe, chosen by its own
 * file name. Each start appends "<name> <arguments>" to C:\lindra-fake\calls.txt. A file
 * C:\lindra-fake\<name>.fail makes that program fail. Otherwise a "download" (curl's --output
 * path, or the path in LINDRA_WEBVIEW2_SETUP for PowerShell) gets a copy of
 * C:\lindra-fake\download.exe, which the tests make from this program (signed, unsigned, altered),
 * or of this program when there is none, so the bootstrapper the installer may then run is this
 * program too. PowerShell's script file (-File) is kept as C:\lindra-fake\powershell.ps1, since the
 * installer deletes its own copy. */
#include <windows.h>

#include <wchar.h>

static const wchar_t kFolder[] = L"C:\\lindra-fake";

static void log_call(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls\\calls.txt", kFolder);
  HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  /* The whole command line after the program's own name, in UTF-8. */
  const wchar_t* line = GetCommandLineW();
  if (*line == L'"') {
    line = wcschr(line + 1, L'"');
    line = line ? line + 1 : L"";
  } else {
    while (*line && *line != L' ') ++line;
  }
  char buffer[65536];
  int size = WideCharToMultiByte(CP_UTF8, 0, name, -1, buffer, sizeof buffer, NULL, NULL) - 1;
  size += WideCharToMultiByte(CP_UTF8, 0, line, -1, buffer + size, (int)sizeof buffer - size, NULL, NULL) - 1;
  buffer[size++] = '\n';
  DWORD written;
  WriteFile(file, buffer, (DWORD)size, &written, NULL);
  CloseHandle(file);
}

static BOOL should_fail(const wchar_t* name) {
  wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls\\%ls.fail", kFolder, name);
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

static BOOL download_to(const wchar_t* target) {
  wchar_t source[MAX_PATH];
  swprintf(source, MAX_PATH, L"%ls\\download.exe", kFolder);
  if (GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES && !GetModuleFileNameW(NULL, source, MAX_PATH)) return FALSE;
  return CopyFileW(source, target, FALSE);
}

int wmain(int argc, wchar_t** argv) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(NULL, self, MAX_PATH);
  const wchar_t* name = wcsrchr(self, L'\\');
  name = name ? name + 1 : self;
  log_call(name);
  if (should_fail(name)) return _wcsicmp(name, L"curl.exe") == 0 ? 7 : 1;

  if (_wcsicmp(name, L"curl.exe") == 0) {
    for (int i = 1; i + 1 < argc; ++i) {
      if (wcscmp(argv[i], L"--output") == 0) return download_to(argv[i + 1]) ? 0 : 23;
    }
    return 2;
  }
  if (_wcsicmp(name, L"powershell.exe") == 0) {
    for (int i = 1; i + 1 < argc; ++i) {
      wchar_t kept[MAX_PATH];
      swprintf(kept, MAX_PATH, L"%ls\\powershell.ps1", kFolder);
      if (_wcsicmp(argv[i], L"-File") == 0 && !CopyFileW(argv[i + 1], kept, FALSE)) return 1;
    }
    wchar_t target[MAX_PATH];
    if (GetEnvironmentVariableW(L"LINDRA_WEBVIEW2_SETUP", target, MAX_PATH)) return download_to(target) ? 0 : 1;
    return 0;
  }
  return 0;  /* the bootstrapper: the runtime counts as installed */
}
