// A stand-in user for the Windows program under Wine: finds its windows,
// reads their texts, clicks buttons and waits for the process to end.
//
//   windriver windows
//   windriver wait-window TITLE TIMEOUT_MS [PROCESS_NAME]
//   windriver click TITLE BUTTON_TEXT [TIMEOUT_MS] [PROCESS_NAME]
//   windriver wait-exit PID|PROCESS_NAME [TIMEOUT_MS]
//
// TITLE matches any visible top-level window whose title contains it (an
// empty TITLE matches every titled or untitled visible window); PROCESS_NAME
// limits the search to the windows of processes with that file name, such as
// Tallbell.exe. Texts are printed as UTF-8 lines "title: ...", "pid: ...",
// "static: ..." and "button: ...". Exit codes: 0 done, 1 timed out or not
// found, 2 usage error.
#include <windows.h>

#include <tlhelp32.h>  // after windows.h, which it relies on

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                      nullptr, nullptr);
  return bytes;
}

// Prints one UTF-8 line and flushes it, so a script reading the pipe sees it at once.
void printLine(const char* label, const std::wstring& text) {
  std::printf("%s: %s\n", label, toUtf8(text).c_str());
  std::fflush(stdout);
}

// Window text read through WM_GETTEXT with a time-out, so a hung target
// cannot hang the driver.
std::wstring windowText(HWND window) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 2000, &length))
    return std::wstring();
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, 2000, &copied))
    return std::wstring();
  text.resize(copied);
  return text;
}

std::wstring className(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// File name (without folder) of a process's executable.
std::wstring processName(DWORD pid) {
  std::wstring name;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return name;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == pid) {
      name = entry.szExeFile;
      break;
    }
  CloseHandle(snapshot);
  return name;
}

// Removes mnemonic marks: "&OK" reads "OK", "&&" reads "&".
std::wstring withoutMnemonics(const std::wstring& text) {
  std::wstring plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

struct Search {
  std::wstring title;
  std::wstring process;  // empty: any process
  std::vector<HWND> found;
};

BOOL CALLBACK collectWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!IsWindowVisible(window)) return TRUE;
  if (windowText(window).find(search->title) == std::wstring::npos) return TRUE;
  if (!search->process.empty()) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (_wcsicmp(processName(pid).c_str(), search->process.c_str()) != 0) return TRUE;
  }
  search->found.push_back(window);
  return TRUE;
}

// Visible top-level windows whose title contains title, of the named process if given.
std::vector<HWND> findWindows(const std::wstring& title, const std::wstring& process) {
  Search search{title, process, {}};
  EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls every 50 ms until a matching window exists or the time is up.
HWND waitForWindow(const std::wstring& title, const std::wstring& process, DWORD timeoutMs) {
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    std::vector<HWND> windows = findWindows(title, process);
    if (!windows.empty()) return windows.front();
    if (GetTickCount64() >= end) return nullptr;
    Sleep(50);
  }
}

BOOL CALLBACK collectChild(HWND child, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
  return TRUE;
}

std::vector<HWND> children(HWND window) {
  std::vector<HWND> list;
  EnumChildWindows(window, collectChild, reinterpret_cast<LPARAM>(&list));
  return list;
}

// Prints a window's title, process id and the texts of its labels and buttons.
void describeWindow(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  printLine("title", windowText(window));
  std::printf("pid: %lu\n", static_cast<unsigned long>(pid));
  std::printf("process: %s\n", toUtf8(processName(pid)).c_str());
  for (HWND child : children(window)) {
    std::wstring kind = className(child);
    std::wstring text = windowText(child);
    if (text.empty()) continue;
    if (_wcsicmp(kind.c_str(), L"Static") == 0) printLine("static", text);
    else if (_wcsicmp(kind.c_str(), L"Button") == 0) printLine("button", withoutMnemonics(text));
  }
  std::fflush(stdout);
}

int commandWindows() {
  for (HWND window : findWindows(L"", L"")) {
    describeWindow(window);
    std::printf("\n");
  }
  return 0;
}

int commandWaitWindow(const std::wstring& title, DWORD timeoutMs, const std::wstring& process) {
  HWND window = waitForWindow(title, process, timeoutMs);
  if (!window) {
    std::fprintf(stderr, "windriver: no window \"%s\" within %lu ms\n", toUtf8(title).c_str(),
                 static_cast<unsigned long>(timeoutMs));
    return 1;
  }
  describeWindow(window);
  return 0;
}

// Clicks the button the way a dialog sees a click: the button is activated
// and sent BM_CLICK; a dialog that is not active can ignore that, so the
// command notification the click would have produced follows if the window
// is still there.
int commandClick(const std::wstring& title, const std::wstring& buttonText, DWORD timeoutMs,
                 const std::wstring& process) {
  HWND window = waitForWindow(title, process, timeoutMs);
  if (!window) {
    std::fprintf(stderr, "windriver: no window \"%s\"\n", toUtf8(title).c_str());
    return 1;
  }
  HWND button = nullptr;
  for (HWND child : children(window))
    if (_wcsicmp(className(child).c_str(), L"Button") == 0 &&
        _wcsicmp(withoutMnemonics(windowText(child)).c_str(), buttonText.c_str()) == 0) {
      button = child;
      break;
    }
  if (!button) {
    std::fprintf(stderr, "windriver: no button \"%s\"\n", toUtf8(buttonText).c_str());
    return 1;
  }
  SetForegroundWindow(window);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  for (int i = 0; i < 20 && IsWindow(window) && IsWindowVisible(window); ++i) Sleep(50);
  if (IsWindow(window) && IsWindowVisible(window)) {
    int id = GetDlgCtrlID(button);
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    std::printf("clicked: %s (command)\n", toUtf8(buttonText).c_str());
  } else {
    std::printf("clicked: %s\n", toUtf8(buttonText).c_str());
  }
  std::fflush(stdout);
  return 0;
}

// Waits for a process (by id or file name) to end and prints its exit code.
int commandWaitExit(const std::wstring& target, DWORD timeoutMs) {
  DWORD pid = 0;
  if (!target.empty() && target.find_first_not_of(L"0123456789") == std::wstring::npos) {
    pid = static_cast<DWORD>(std::wcstoul(target.c_str(), nullptr, 10));
  } else {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
      PROCESSENTRY32W entry;
      entry.dwSize = sizeof entry;
      for (BOOL more = Process32FirstW(snapshot, &entry); more;
           more = Process32NextW(snapshot, &entry))
        if (_wcsicmp(entry.szExeFile, target.c_str()) == 0) {
          pid = entry.th32ProcessID;
          break;
        }
      CloseHandle(snapshot);
    }
  }
  HANDLE process = pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)
                       : nullptr;
  if (!process) {
    std::fprintf(stderr, "windriver: no process \"%s\"\n", toUtf8(target).c_str());
    return 1;
  }
  DWORD waited = WaitForSingleObject(process, timeoutMs);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  if (waited != WAIT_OBJECT_0) {
    std::fprintf(stderr, "windriver: process \"%s\" still running after %lu ms\n",
                 toUtf8(target).c_str(), static_cast<unsigned long>(timeoutMs));
    return 1;
  }
  std::printf("exit: %lu\n", static_cast<unsigned long>(code));
  std::fflush(stdout);
  return 0;
}

DWORD readTimeout(int argc, wchar_t** argv, int index, DWORD fallback) {
  return index < argc ? static_cast<DWORD>(std::wcstoul(argv[index], nullptr, 10)) : fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Plain "\n" line ends for the scripts that read the output.
  _setmode(_fileno(stdout), _O_BINARY);
  std::wstring command = argc > 1 ? argv[1] : L"";
  if (command == L"windows" && argc == 2) return commandWindows();
  if (command == L"wait-window" && argc >= 4 && argc <= 5)
    return commandWaitWindow(argv[2], readTimeout(argc, argv, 3, 0), argc > 4 ? argv[4] : L"");
  if (command == L"click" && argc >= 4 && argc <= 6)
    return commandClick(argv[2], argv[3], readTimeout(argc, argv, 4, 5000),
                        argc > 5 ? argv[5] : L"");
  if (command == L"wait-exit" && argc >= 3 && argc <= 4)
    return commandWaitExit(argv[2], readTimeout(argc, argv, 3, 30000));
  std::fprintf(stderr,
               "usage: windriver windows\n"
               "       windriver wait-window TITLE TIMEOUT_MS [PROCESS_NAME]\n"
               "       windriver click TITLE BUTTON_TEXT [TIMEOUT_MS] [PROCESS_NAME]\n"
               "       windriver wait-exit PID|PROCESS_NAME [TIMEOUT_MS]\n");
  return 2;
}
