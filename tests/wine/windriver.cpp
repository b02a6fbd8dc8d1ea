// A stand-in user for the Windows program under Wine: finds its windows,
// reads their texts and state, clicks buttons, presses keys, types into
// entries and waits for windows and for the process to end.
//
//   windriver windows
//   windriver wait-window TITLE TIMEOUT_MS [PROCESS_NAME]
//   windriver click TITLE BUTTON_TEXT [TIMEOUT_MS] [PROCESS_NAME]
//   windriver wait-exit PID|PROCESS_NAME [TIMEOUT_MS]
//   windriver state NUMBER...
//   windriver wait NUMBER visible|hidden|exists|gone TIMEOUT_MS
//   windriver controls NUMBER
//   windriver key NUMBER COMBO
//   windriver type NUMBER CONTROL TEXT
//   windriver press NUMBER CONTROL
//   windriver mouse NUMBER down|move|up X Y
//   windriver menu NUMBER ID
//   windriver input TEXT TIMEOUT_MS
//   windriver profile SECTION KEY VALUE
//   windriver link FILE
//   windriver menu-open TIMEOUT_MS PROCESS_NAME
//   windriver backdrop RRGGBB
//   windriver paint-time NUMBER COMBO TARGET TIMEOUT_MS
//   windriver tray
//   windriver tray-tip [TIMEOUT_MS]
//   windriver tray-click left|double|right|middle
//   windriver keys KEY...
//   windriver fit NUMBER CONTROL
//
// TITLE matches any visible top-level window whose title contains it (an
// empty TITLE matches every titled or untitled visible window); PROCESS_NAME
// limits the search to the windows of processes with that file name, such as
// Tallbell.exe. NUMBER is the program's own number of a window (the window
// property the program sets), CONTROL a control id. Texts are printed as
// UTF-8 lines "title: ...", "pid: ...", "static: ..." and "button: ...".
//
// state prints one line per window:
//   window N visible=0|1 x=X y=Y w=W h=H alpha=A|- topmost=0|1 layered=0|1
//     clickthrough=0|1 toolwindow=0|1 title="..."
// or "window N missing". wait polls every 20 ms until the window is visible,
// hidden (or missing), exists or is gone, then prints its state line and
// "at: HH:MM:SS.mmm" (local time). controls prints one line per child:
//   control ID class=CLASS visible=0|1 enabled=0|1 checked=0|1 focus=0|1 value=N text="..."
// (value: the selected item of a combo box, the selected page of a tab
// control, the position of a track bar; -1 for other controls).
// fit prints "fit: CONTROL width=W room=R text=T start=S \"...\"" for an
// entry: its outer width, the width its client area leaves the text inside
// the margins, the width of the text it shows, and where that text starts
// from the left margin (T > R or S < 0: the text is clipped or scrolled).
// key brings the window to the foreground and presses COMBO (ctrl+a,
// alt+space, return, escape, f1, ctrl+5, apps, alt+f4, ...) with SendInput.
// type replaces the text of an entry as a user does who selects it all and
// types: one WM_CHAR per character. press clicks a button (BM_CLICK).
// mouse moves the pointer to client point X, Y of the window and presses
// (down) or releases (up) the left button there, or only moves it with the
// button as it is (move), with SendInput; it prints "mouse: X Y clip=L,T,R,B"
// with the pointer's screen position and confinement afterwards.
// menu chooses entry ID of the window's menu bar (the command it sends). input
// waits for a visible text input box of Tallbell.exe (a dialog with an entry),
// types TEXT into its entry, presses its OK button and prints "input: TEXT".
// profile writes KEY=VALUE into SECTION of the user's win.ini (as a setup
// program registering a file type would) and prints "profile: KEY=VALUE".
// link loads a shell link file through the shell's link object and prints
// its fields, one line each: "target: ...", "arguments: ...", "folder: ...",
// "description: ...", "icon: FILE,INDEX", "hotkey: N" and "show: N" (the
// show command as the file holds it).
// menu-open waits until a menu of the process is open on screen (a menu bar
// menu or a popup) and prints "menu: open".
// backdrop covers the screen with a window of one colour below every other
// window, as a desktop background, prints "backdrop: ready" once it is shown
// and runs until it is killed.
// paint-time presses COMBO on window NUMBER and measures the time until
// window TARGET is shown (or, when it was shown before, until its tab control
// shows another page) and nothing of it or its visible controls is left to
// paint; prints "painted: MS ms".
// tray prints where the shell's notification area and the program's icon in
// it are ("tray: visible=V x= y= w= h= icon=X,Y"); tray-tip rests the pointer
// on the icon and prints its tooltip ("tip: TEXT"); tray-click presses a
// button on it; keys presses keys into whatever has the keyboard.
// Exit codes: 0 done, 1 timed out or not found, 2 usage error.
#include <windows.h>

#include <objbase.h>  // after windows.h, which they rely on
#include <shlobj.h>
#include <shobjidl.h>
#include <tlhelp32.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "linkfile.h"

namespace {

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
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
  HANDLE process =
      pid ? OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid) : nullptr;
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

// --- the program's numbered windows -----------------------------------------

// The window property that carries the program's number of a window (the
// same name as in the program's Win32 backend).
const wchar_t* const windowNumberProperty = L"TallbellWindowNumber";

int windowNumber(HWND window) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(window, windowNumberProperty)));
}

struct NumberSearch {
  int number;
  HWND found;
};

BOOL CALLBACK matchNumber(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<NumberSearch*>(param);
  if (windowNumber(window) != search->number) return TRUE;
  search->found = window;
  return FALSE;
}

// The top-level window (shown or not) that carries this number, or null.
HWND numberedWindow(int number) {
  NumberSearch search{number, nullptr};
  EnumWindows(matchNumber, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : toUtf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    if (c == '\r') {
      out += "\\r";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

void printState(int number) {
  HWND window = numberedWindow(number);
  if (!window) {
    std::printf("window %d missing\n", number);
    std::fflush(stdout);
    return;
  }
  RECT r{};
  GetWindowRect(window, &r);
  const LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
  std::string alpha = "-";
  BYTE value = 0;
  DWORD flags = 0;
  if ((ex & WS_EX_LAYERED) && GetLayeredWindowAttributes(window, nullptr, &value, &flags) &&
      (flags & LWA_ALPHA))
    alpha = std::to_string(value);
  std::printf(
      "window %d visible=%d x=%ld y=%ld w=%ld h=%ld alpha=%s topmost=%d layered=%d "
      "clickthrough=%d toolwindow=%d title=%s\n",
      number, IsWindowVisible(window) ? 1 : 0, r.left, r.top, r.right - r.left, r.bottom - r.top,
      alpha.c_str(), (ex & WS_EX_TOPMOST) ? 1 : 0, (ex & WS_EX_LAYERED) ? 1 : 0,
      (ex & WS_EX_TRANSPARENT) ? 1 : 0, (ex & WS_EX_TOOLWINDOW) ? 1 : 0,
      quoted(windowText(window)).c_str());
  std::fflush(stdout);
}

int commandState(int argc, wchar_t** argv) {
  for (int i = 2; i < argc; ++i) printState(static_cast<int>(std::wcstol(argv[i], nullptr, 10)));
  return 0;
}

int commandWait(int number, const std::wstring& condition, DWORD timeoutMs) {
  if (condition != L"visible" && condition != L"hidden" && condition != L"exists" &&
      condition != L"gone") {
    std::fprintf(stderr, "windriver: unknown condition \"%s\"\n", toUtf8(condition).c_str());
    return 2;
  }
  ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    HWND window = numberedWindow(number);
    const bool visible = window && IsWindowVisible(window);
    const bool met = (condition == L"visible" && visible) || (condition == L"hidden" && !visible) ||
                     (condition == L"exists" && window) || (condition == L"gone" && !window);
    if (met) {
      SYSTEMTIME now;
      GetLocalTime(&now);
      printState(number);
      std::printf("at: %02d:%02d:%02d.%03d\n", now.wHour, now.wMinute, now.wSecond,
                  now.wMilliseconds);
      std::fflush(stdout);
      return 0;
    }
    if (GetTickCount64() >= end) {
      std::fprintf(stderr, "windriver: window %d not %s within %lu ms\n", number,
                   toUtf8(condition).c_str(), static_cast<unsigned long>(timeoutMs));
      printState(number);
      return 1;
    }
    Sleep(20);
  }
}

// The control with the keyboard focus in the window's thread, or null.
HWND focusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

// The selected item, page or position of a list, tab or track bar control; -1 otherwise.
int controlValue(HWND child) {
  const std::wstring kind = className(child);
  UINT message = 0;
  if (_wcsicmp(kind.c_str(), L"ComboBox") == 0) message = CB_GETCURSEL;
  else if (_wcsicmp(kind.c_str(), L"SysTabControl32") == 0) message = 0x130B;  // TCM_GETCURSEL
  else if (_wcsicmp(kind.c_str(), L"msctls_trackbar32") == 0) message = WM_USER;  // TBM_GETPOS
  if (!message) return -1;
  DWORD_PTR value = static_cast<DWORD_PTR>(-1);
  SendMessageTimeoutW(child, message, 0, 0, SMTO_ABORTIFHUNG, 2000, &value);
  return static_cast<int>(static_cast<LRESULT>(value));
}

int commandControls(int number) {
  HWND window = numberedWindow(number);
  if (!window) {
    std::fprintf(stderr, "windriver: no window %d\n", number);
    return 1;
  }
  HWND focus = focusOf(window);
  for (HWND child : children(window)) {
    if (GetParent(child) != window) continue;
    const std::wstring kind = className(child);
    int checked = 0;
    if (_wcsicmp(kind.c_str(), L"Button") == 0) {
      DWORD_PTR state = 0;
      SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &state);
      checked = state == BST_CHECKED;
    }
    std::printf("control %d class=%s visible=%d enabled=%d checked=%d focus=%d value=%d text=%s\n",
                GetDlgCtrlID(child), toUtf8(kind).c_str(), IsWindowVisible(child) ? 1 : 0,
                IsWindowEnabled(child) ? 1 : 0, checked, child == focus ? 1 : 0,
                controlValue(child), quoted(windowText(child)).c_str());
  }
  std::fflush(stdout);
  return 0;
}

HWND childControl(HWND window, int control) {
  for (HWND child : children(window))
    if (GetParent(child) == window && GetDlgCtrlID(child) == control) return child;
  return nullptr;
}

// A control of a numbered window; null, with a message, when there is none.
HWND numberedControl(int number, int control) {
  HWND window = numberedWindow(number);
  HWND child = window ? childControl(window, control) : nullptr;
  if (!child) std::fprintf(stderr, "windriver: no control %d in window %d\n", control, number);
  return child;
}

// The room an entry has for its text, against the width of the text it shows.
int commandFit(int number, int control) {
  HWND entry = numberedControl(number, control);
  if (!entry) return 1;
  RECT outer, client;
  GetWindowRect(entry, &outer);
  GetClientRect(entry, &client);
  DWORD_PTR margins = 0, first = 0;
  SendMessageTimeoutW(entry, EM_GETMARGINS, 0, 0, SMTO_ABORTIFHUNG, 2000, &margins);
  SendMessageTimeoutW(entry, EM_POSFROMCHAR, 0, 0, SMTO_ABORTIFHUNG, 2000, &first);
  const int left = static_cast<short>(LOWORD(first));
  const std::wstring text = windowText(entry);
  // NOTE: a font handle means nothing in another process: the text is
  // measured in the message font, the one the program gives its controls.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  HDC dc = GetDC(entry);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(entry, dc);
  DeleteObject(font);
  const int room = client.right - LOWORD(margins) - HIWORD(margins);
  std::printf("fit: %d width=%ld room=%d text=%ld start=%d %s\n", control,
              outer.right - outer.left, room, size.cx, left - LOWORD(margins), quoted(text).c_str());
  std::fflush(stdout);
  return 0;
}

// Virtual key of a key name (letters and digits stand for themselves).
WORD keyCode(const std::wstring& name) {
  static const struct {
    const wchar_t* name;
    WORD key;
  } keys[] = {{L"return", VK_RETURN}, {L"enter", VK_RETURN}, {L"escape", VK_ESCAPE},
              {L"space", VK_SPACE},   {L"tab", VK_TAB},      {L"apps", VK_APPS},
              {L"f1", VK_F1},         {L"f4", VK_F4},        {L"backspace", VK_BACK},
              {L"up", VK_UP},         {L"down", VK_DOWN},    {L"left", VK_LEFT},
              {L"right", VK_RIGHT}};
  for (const auto& k : keys)
    if (_wcsicmp(name.c_str(), k.name) == 0) return k.key;
  if (name.size() == 1 && std::iswalnum(name[0])) return static_cast<WORD>(std::towupper(name[0]));
  return 0;
}

INPUT keyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// Makes the window the foreground window, as a user's click on it would;
// returns 1 once it is.
int bringToForeground(HWND window) {
  for (int i = 0; i < 50; ++i) {
    if (GetForegroundWindow() == window) return 1;
    SetForegroundWindow(window);
    Sleep(20);
  }
  return GetForegroundWindow() == window;
}

// sentAt, when given, receives the performance counter just before the keys go.
int commandKey(int number, const std::wstring& combo, LARGE_INTEGER* sentAt = nullptr) {
  HWND window = numberedWindow(number);
  if (!window) {
    std::fprintf(stderr, "windriver: no window %d\n", number);
    return 1;
  }
  std::vector<WORD> modifiers;
  WORD key = 0;
  size_t start = 0;
  for (;;) {
    size_t plus = combo.find(L'+', start);
    std::wstring part =
        combo.substr(start, plus == std::wstring::npos ? std::wstring::npos : plus - start);
    if (plus == std::wstring::npos) {
      key = keyCode(part);
      break;
    }
    if (_wcsicmp(part.c_str(), L"ctrl") == 0) modifiers.push_back(VK_CONTROL);
    else if (_wcsicmp(part.c_str(), L"alt") == 0) modifiers.push_back(VK_MENU);
    else if (_wcsicmp(part.c_str(), L"shift") == 0) modifiers.push_back(VK_SHIFT);
    else key = 0;
    start = plus + 1;
  }
  if (!key) {
    std::fprintf(stderr, "windriver: unknown key \"%s\"\n", toUtf8(combo).c_str());
    return 2;
  }
  if (!bringToForeground(window)) {
    std::fprintf(stderr, "windriver: window %d does not come to the foreground\n", number);
    return 1;
  }
  std::vector<INPUT> inputs;
  for (WORD m : modifiers) inputs.push_back(keyInput(m, false));
  inputs.push_back(keyInput(key, false));
  inputs.push_back(keyInput(key, true));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    inputs.push_back(keyInput(*it, true));
  if (sentAt) QueryPerformanceCounter(sentAt);
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) {
    std::fprintf(stderr, "windriver: SendInput sent %u of %u inputs\n", sent,
                 static_cast<unsigned>(inputs.size()));
    return 1;
  }
  std::printf("key: %s\n", toUtf8(combo).c_str());
  std::fflush(stdout);
  return 0;
}

int commandType(int number, int control, const std::wstring& text) {
  HWND entry = numberedControl(number, control);
  if (!entry) return 1;
  // Posted like the keyboard's characters, so they queue behind whatever
  // the window still has to do; the selection comes first.
  PostMessageW(entry, EM_SETSEL, 0, -1);
  for (wchar_t c : text) PostMessageW(entry, WM_CHAR, c, 1);
  std::printf("typed: %s\n", quoted(text).c_str());
  std::fflush(stdout);
  return 0;
}

int commandPress(int number, int control) {
  HWND button = numberedControl(number, control);
  if (!button) return 1;
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  std::printf("pressed: %d\n", control);
  std::fflush(stdout);
  return 0;
}

// The page a window's tab control shows, -1 without one.
int shownPage(HWND window) {
  for (HWND child : children(window))
    if (GetParent(child) == window && _wcsicmp(className(child).c_str(), L"SysTabControl32") == 0)
      return controlValue(child);
  return -1;
}

// 1 when the window and each of its visible controls have nothing left to paint.
int fullyPainted(HWND window) {
  if (GetUpdateRect(window, nullptr, FALSE)) return 0;
  for (HWND child : children(window))
    if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE)) return 0;
  return 1;
}

int commandPaintTime(int number, const std::wstring& combo, int target, DWORD timeoutMs) {
  HWND before = numberedWindow(target);
  const bool wasShown = before && IsWindowVisible(before);
  const int page = wasShown ? shownPage(before) : -1;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  const int pressed = commandKey(number, combo, &start);
  if (pressed) return pressed;
  for (;;) {
    QueryPerformanceCounter(&now);
    const double ms = 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
                      static_cast<double>(frequency.QuadPart);
    HWND window = numberedWindow(target);
    if (window && IsWindowVisible(window) && (!wasShown || shownPage(window) != page) &&
        fullyPainted(window)) {
      std::printf("painted: %.1f ms\n", ms);
      std::fflush(stdout);
      return 0;
    }
    if (ms > timeoutMs) {
      std::fprintf(stderr, "windriver: window %d not painted within %lu ms\n", target,
                   static_cast<unsigned long>(timeoutMs));
      return 1;
    }
    Sleep(1);
  }
}

int commandMouse(int number, const std::wstring& action, int x, int y) {
  HWND window = numberedWindow(number);
  if (!window) {
    std::fprintf(stderr, "windriver: no window %d\n", number);
    return 1;
  }
  DWORD flags = 0;
  if (action == L"down") flags = MOUSEEVENTF_LEFTDOWN;
  else if (action == L"up") flags = MOUSEEVENTF_LEFTUP;
  else if (action != L"move") return 2;
  POINT p{x, y};
  ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags ? flags : MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
  // NOTE: sent messages come before input in a thread's queue, so the
  // answer to WM_NULL alone does not prove the input handled; the input is
  // given time to arrive first.
  Sleep(100);
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  POINT at{};
  GetCursorPos(&at);
  RECT clip{};
  GetClipCursor(&clip);
  std::printf("mouse: %ld %ld clip=%ld,%ld,%ld,%ld\n", at.x, at.y, clip.left, clip.top, clip.right,
              clip.bottom);
  std::fflush(stdout);
  return 0;
}

int commandMenu(int number, int id) {
  HWND window = numberedWindow(number);
  if (!window) {
    std::fprintf(stderr, "windriver: no window %d\n", number);
    return 1;
  }
  // A menu entry sends its id with no control handle.
  PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
  std::printf("menu: %d\n", id);
  std::fflush(stdout);
  return 0;
}

// The entry of a visible dialog of Tallbell.exe, or null.
HWND findInputEntry(HWND& dialog) {
  for (HWND window : findWindows(L"", L"Tallbell.exe")) {
    if (className(window) != L"#32770") continue;
    for (HWND child : children(window))
      if (_wcsicmp(className(child).c_str(), L"Edit") == 0) {
        dialog = window;
        return child;
      }
  }
  return nullptr;
}

int commandInput(const std::wstring& text, DWORD timeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  HWND dialog = nullptr, entry = nullptr;
  while (!(entry = findInputEntry(dialog)) && GetTickCount64() < end) Sleep(50);
  if (!entry) {
    std::fprintf(stderr, "windriver: no input box within %lu ms\n",
                 static_cast<unsigned long>(timeoutMs));
    return 1;
  }
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(entry, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()),
                      SMTO_ABORTIFHUNG, 2000, &ignored);
  SetForegroundWindow(dialog);
  HWND ok = GetDlgItem(dialog, IDOK);
  if (ok) SendMessageTimeoutW(ok, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 2000, &ignored);
  // A dialog that is not active can ignore the click: the command follows.
  for (int i = 0; i < 20 && IsWindow(dialog) && IsWindowVisible(dialog); ++i) Sleep(50);
  if (IsWindow(dialog) && IsWindowVisible(dialog))
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
  printLine("input", text);
  return 0;
}

int commandProfile(const std::wstring& section, const std::wstring& key, const std::wstring& value) {
  if (!WriteProfileStringW(section.c_str(), key.c_str(), value.c_str())) {
    std::fprintf(stderr, "windriver: cannot write [%s] %s\n", toUtf8(section).c_str(),
                 toUtf8(key).c_str());
    return 1;
  }
  std::printf("profile: %s=%s\n", toUtf8(key).c_str(), toUtf8(value).c_str());
  std::fflush(stdout);
  return 0;
}

int commandLink(const std::wstring& file) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IShellLinkW* link = nullptr;
  IPersistFile* persist = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))) ||
      FAILED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&persist))) ||
      FAILED(persist->Load(file.c_str(), STGM_READ))) {
    std::fprintf(stderr, "windriver: cannot load the link %s\n", toUtf8(file).c_str());
    return 1;
  }
  std::vector<wchar_t> text(32768);
  const int size = static_cast<int>(text.size());
  text[0] = 0;
  link->GetPath(text.data(), size, nullptr, SLGP_RAWPATH);
  printLine("target", text.data());
  text[0] = 0;
  link->GetArguments(text.data(), size);
  printLine("arguments", text.data());
  text[0] = 0;
  link->GetWorkingDirectory(text.data(), size);
  printLine("folder", text.data());
  text[0] = 0;
  link->GetDescription(text.data(), size);
  printLine("description", text.data());
  text[0] = 0;
  int index = 0;
  link->GetIconLocation(text.data(), size, &index);
  printLine("icon", std::wstring(text.data()) + L"," + std::to_wstring(index));
  WORD hotKey = 0;
  link->GetHotkey(&hotKey);
  std::printf("hotkey: %u\n", static_cast<unsigned>(hotKey));
  persist->Release();
  link->Release();
  const int show = linkFileShowCommand(file.c_str());
  if (show >= 0) std::printf("show: %d\n", show);
  std::fflush(stdout);
  return 0;
}

// A menu on screen is a visible top-level window of the menu class.
int commandMenuOpen(DWORD timeoutMs, const std::wstring& process) {
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (;;) {
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); w;
         w = FindWindowExW(nullptr, w, L"#32768", nullptr)) {
      DWORD pid = 0;
      GetWindowThreadProcessId(w, &pid);
      if (IsWindowVisible(w) && _wcsicmp(processName(pid).c_str(), process.c_str()) == 0) {
        std::printf("menu: open\n");
        std::fflush(stdout);
        return 0;
      }
    }
    if (GetTickCount64() >= end) return 1;
    Sleep(20);
  }
}

// Keeps the backdrop window below all others.
LRESULT CALLBACK backdropProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_WINDOWPOSCHANGING) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
    pos->hwndInsertAfter = HWND_BOTTOM;
    pos->flags &= ~static_cast<UINT>(SWP_NOZORDER);
  }
  if (message == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return DefWindowProcW(window, message, wParam, lParam);
}

int commandBackdrop(const std::wstring& colour) {
  wchar_t* end = nullptr;
  const unsigned long rgb = std::wcstoul(colour.c_str(), &end, 16);
  if (colour.size() != 6 || *end != L'\0') return 2;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = backdropProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"WindriverBackdrop";
  windowClass.hbrBackground =
      CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  if (!RegisterClassW(&windowClass)) return 1;
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, windowClass.lpszClassName,
                                L"", WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                windowClass.hInstance, nullptr);
  if (!window) return 1;
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  UpdateWindow(window);
  std::printf("backdrop: ready\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

// The shell's notification area: Wine's explorer draws the icons into its
// taskbar window from the right end, one small-icon cell (plus a 2-pixel
// border on each side) per icon, and relays mouse messages at a cell to the
// icon's window. The program's icon is the only one, so it is the last cell.
HWND trayWindow() { return FindWindowW(L"Shell_TrayWnd", nullptr); }

POINT trayIconPoint(HWND tray) {
  RECT r{};
  GetClientRect(tray, &r);
  const int cell = GetSystemMetrics(SM_CXSMICON) + 4;
  return POINT{r.right - cell / 2, (GetSystemMetrics(SM_CYSMICON) + 4) / 2};
}

int commandTray() {
  HWND tray = trayWindow();
  if (!tray) {
    std::printf("tray: none\n");
    return 1;
  }
  RECT r{};
  GetWindowRect(tray, &r);
  const POINT at = trayIconPoint(tray);
  std::printf("tray: visible=%d x=%ld y=%ld w=%ld h=%ld icon=%ld,%ld\n", IsWindowVisible(tray) ? 1 : 0,
              r.left, r.top, r.right - r.left, r.bottom - r.top, r.left + at.x, r.top + at.y);
  return 0;
}

// The tooltip windows the notification area made for its icons.
std::vector<HWND> trayTooltips(HWND tray) {
  std::vector<HWND> tips;
  HWND w = nullptr;
  while ((w = FindWindowExW(nullptr, w, L"tooltips_class32", nullptr)) != nullptr) {
    DWORD pid = 0, trayPid = 0;
    GetWindowThreadProcessId(w, &pid);
    GetWindowThreadProcessId(tray, &trayPid);
    if (pid == trayPid) tips.push_back(w);
  }
  return tips;
}

// Rests the pointer on the icon until its tooltip shows, and prints the
// tooltip's text (which a tooltip gives as its window text while shown).
int commandTrayTip(DWORD timeoutMs) {
  HWND tray = trayWindow();
  if (!tray) return 1;
  const POINT at = trayIconPoint(tray);
  // A tooltip shows only while the pointer really is over its tool.
  POINT screen = at;
  ClientToScreen(tray, &screen);
  const ULONGLONG end = GetTickCount64() + timeoutMs;
  for (int round = 0; GetTickCount64() < end; ++round) {
    // The pointer comes onto the icon and rests there; every two seconds
    // without a tooltip it leaves and comes back, as a user's hand does.
    // NOTE: a tooltip restarts its show delay on every move it hears of, so
    // the move is told once and the pointer then stays put.
    if (round % 20 == 0) {
      SetCursorPos(screen.x - 40, screen.y);
      PostMessageW(tray, WM_MOUSEMOVE, 0, MAKELPARAM(at.x - 40, at.y));
      Sleep(50);
      SetCursorPos(screen.x, screen.y);
      PostMessageW(tray, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
    }
    Sleep(100);
    for (HWND tip : trayTooltips(tray)) {
      wchar_t text[512] = {0};
      if (IsWindowVisible(tip) && SendMessageW(tip, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text)) > 0) {
        std::printf("tip: %s\n", toUtf8(text).c_str());
        return 0;
      }
    }
  }
  std::printf("tip: none\n");
  return 1;
}

// A press (and release) of a mouse button on the icon; "double" is the
// second press of a left double-click.
int commandTrayClick(const std::wstring& button) {
  HWND tray = trayWindow();
  if (!tray) return 1;
  const POINT at = trayIconPoint(tray);
  const LPARAM where = MAKELPARAM(at.x, at.y);
  POINT screen = at;
  ClientToScreen(tray, &screen);
  SetCursorPos(screen.x, screen.y);
  UINT down = 0, up = 0;
  if (button == L"left") down = WM_LBUTTONDOWN, up = WM_LBUTTONUP;
  else if (button == L"double") down = WM_LBUTTONDBLCLK, up = WM_LBUTTONUP;
  else if (button == L"right") down = WM_RBUTTONDOWN, up = WM_RBUTTONUP;
  else if (button == L"middle") down = WM_MBUTTONDOWN, up = WM_MBUTTONUP;
  else return 2;
  PostMessageW(tray, WM_MOUSEMOVE, 0, where);
  PostMessageW(tray, down, 0, where);
  PostMessageW(tray, up, 0, where);
  std::printf("tray-click: %s\n", toUtf8(button).c_str());
  return 0;
}

// Presses keys one after another into whatever has the keyboard (an open
// popup menu, say), without bringing a window forward first.
int commandKeys(int argc, wchar_t** argv) {
  for (int i = 2; i < argc; ++i) {
    const WORD key = keyCode(argv[i]);
    if (!key) return 2;
    INPUT inputs[2] = {keyInput(key, false), keyInput(key, true)};
    if (SendInput(2, inputs, sizeof(INPUT)) != 2) return 1;
    Sleep(60);
  }
  std::printf("keys: sent\n");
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
  auto number = [argv](int i) { return static_cast<int>(std::wcstol(argv[i], nullptr, 10)); };
  if (command == L"state" && argc >= 3) return commandState(argc, argv);
  if (command == L"wait" && argc == 5)
    return commandWait(number(2), argv[3], readTimeout(argc, argv, 4, 0));
  if (command == L"controls" && argc == 3) return commandControls(number(2));
  if (command == L"fit" && argc == 4) return commandFit(number(2), number(3));
  if (command == L"key" && argc == 4) return commandKey(number(2), argv[3]);
  if (command == L"type" && argc == 5) return commandType(number(2), number(3), argv[4]);
  if (command == L"press" && argc == 4) return commandPress(number(2), number(3));
  if (command == L"paint-time" && argc == 6)
    return commandPaintTime(number(2), argv[3], number(4), readTimeout(argc, argv, 5, 5000));
  if (command == L"mouse" && argc == 6) {
    const int result = commandMouse(number(2), argv[3], number(4), number(5));
    if (result != 2) return result;
  }
  if (command == L"menu" && argc == 4) return commandMenu(number(2), number(3));
  if (command == L"input" && argc == 4) return commandInput(argv[2], readTimeout(argc, argv, 3, 0));
  if (command == L"profile" && argc == 5) return commandProfile(argv[2], argv[3], argv[4]);
  if (command == L"tray" && argc == 2) return commandTray();
  if (command == L"tray-tip" && argc <= 3) return commandTrayTip(readTimeout(argc, argv, 2, 5000));
  if (command == L"tray-click" && argc == 3) return commandTrayClick(argv[2]);
  if (command == L"keys" && argc >= 3) return commandKeys(argc, argv);
  if (command == L"link" && argc == 3) return commandLink(argv[2]);
  if (command == L"menu-open" && argc == 4) return commandMenuOpen(readTimeout(argc, argv, 2, 0), argv[3]);
  if (command == L"backdrop" && argc == 3) {
    const int result = commandBackdrop(argv[2]);
    if (result != 2) return result;
  }
  std::fprintf(stderr,
               "usage: windriver windows\n"
               "       windriver wait-window TITLE TIMEOUT_MS [PROCESS_NAME]\n"
               "       windriver click TITLE BUTTON_TEXT [TIMEOUT_MS] [PROCESS_NAME]\n"
               "       windriver wait-exit PID|PROCESS_NAME [TIMEOUT_MS]\n"
               "       windriver state NUMBER...\n"
               "       windriver wait NUMBER visible|hidden|exists|gone TIMEOUT_MS\n"
               "       windriver controls NUMBER\n"
               "       windriver key NUMBER COMBO\n"
               "       windriver type NUMBER CONTROL TEXT\n"
               "       windriver press NUMBER CONTROL\n"
               "       windriver mouse NUMBER down|move|up X Y\n"
               "       windriver menu NUMBER ID\n"
               "       windriver input TEXT TIMEOUT_MS\n"
               "       windriver profile SECTION KEY VALUE\n"
               "       windriver backdrop RRGGBB\n"
               "       windriver paint-time NUMBER COMBO TARGET TIMEOUT_MS\n"
               "       windriver tray\n"
               "       windriver tray-tip [TIMEOUT_MS]\n"
               "       windriver tray-click left|double|right|middle\n"
               "       windriver keys KEY...\n"
               "       windriver link FILE\n"
               "       windriver menu-open TIMEOUT_MS PROCESS_NAME\n");
  return 2;
}
