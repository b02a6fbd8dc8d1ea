// The Win32 event loop: every window-owning thread pumps its own message
// queue; the window procedures, which run on the window's thread even for
// messages sent from other threads, turn messages into events in a queue of
// that thread, and waitEvent hands them out. Posted custom events go to a
// hidden window of the main thread.
#include <atomic>
#include <cstdint>
#include <cwctype>
#include <deque>

#include "platform/gui.h"
#include "platform/win32/native.h"

namespace {

// Events of the calling thread's windows, in the order they happened.
thread_local std::deque<plat::Event> events;
// Set when a shortcut took an Alt combination, until Alt is released.
thread_local int altTaken = 0;

// Message-only window of the main thread that receives posted custom events.
// NOTE: a thread message (PostThreadMessageW) is dropped by any modal loop
// that runs on the thread (message box, popup menu, window move or size),
// since those loops dispatch messages only to windows; a message posted to a
// window is dispatched by every loop and so reaches the queue.
std::atomic<HWND> mainEventWindow{nullptr};

LRESULT CALLBACK mainEventProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == win32::customEventMessage) {
    plat::Event ev{};
    ev.type = plat::EventCustom;
    ev.detail = static_cast<int>(wParam);
    ev.control = static_cast<int>(static_cast<int64_t>(lParam) >> 32);
    ev.value = static_cast<int>(static_cast<int64_t>(lParam) & 0xFFFFFFFF);
    events.push_back(ev);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// The direct child of root that holds hwnd (hwnd itself when it is one).
HWND topChild(HWND root, HWND hwnd) {
  while (hwnd && GetParent(hwnd) != root) hwnd = GetParent(hwnd);
  return hwnd;
}

// Tab and Shift+Tab move the focus between the controls of a window, as in a
// dialog, in the order the program created them; returns 1 when it took the key.
// NOTE: the dialog manager's own order (GetNextDlgTabItem) is the z-order,
// and tab controls and frames sit at the bottom of it so that they paint
// below their pages; it serves only children the backend did not create.
int takeTabKey(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return 0;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return 0;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || !win32::windowNumberOf(root) || !GetWindow(root, GW_CHILD)) return 0;
  HWND from = msg.hwnd == root ? nullptr : topChild(root, msg.hwnd);
  const int backwards = GetKeyState(VK_SHIFT) < 0;
  HWND next = win32::nextTabStop(win32::windowNumberOf(root), from, backwards);
  if (!next) next = GetNextDlgTabItem(root, from, backwards);
  if (next) {
    SetFocus(next);
    wchar_t name[16] = {};
    GetClassNameW(next, name, 16);
    if (lstrcmpiW(name, L"Edit") == 0) SendMessageW(next, EM_SETSEL, 0, -1);
  }
  return 1;
}

// The upper-case mnemonic letter of a text ("&S" in "&Start"), 0 without one.
wchar_t mnemonicOf(const wchar_t* text) {
  for (; text[0] && text[1]; ++text) {
    if (text[0] != L'&') continue;
    if (text[1] == L'&') {
      ++text;
      continue;
    }
    return static_cast<wchar_t>(std::towupper(static_cast<wint_t>(text[1])));
  }
  return 0;
}

struct MnemonicSearch {
  HWND root;
  wchar_t key;
  HWND found;
};

BOOL CALLBACK matchMnemonic(HWND child, LPARAM param) {
  auto* search = reinterpret_cast<MnemonicSearch*>(param);
  wchar_t name[16] = {}, text[256] = {};
  GetClassNameW(child, name, 16);
  if (lstrcmpiW(name, L"Button") != 0 || !IsWindowVisible(child) || !IsWindowEnabled(child))
    return TRUE;
  GetWindowTextW(child, text, 256);
  if (mnemonicOf(text) != search->key) return TRUE;
  search->found = child;
  return FALSE;
}

// Alt and a button's mnemonic letter focus and click it, as in a dialog;
// returns 1 when a button took the key.
int takeMnemonic(const MSG& msg) {
  if (msg.message != WM_SYSKEYDOWN || !std::iswalnum(static_cast<wint_t>(msg.wParam))) return 0;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  if (!root || !win32::windowNumberOf(root)) return 0;
  MnemonicSearch search{root, static_cast<wchar_t>(msg.wParam), nullptr};
  EnumChildWindows(root, matchMnemonic, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return 0;
  SetFocus(search.found);
  SendMessageW(search.found, BM_CLICK, 0, 0);
  return 1;
}

// Handles one message of the thread's queue.
void handleMessage(MSG& msg) {
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    if (win32::takeShortcut(msg)) {
      // NOTE: the default handling never sees the taken key, so it would take
      // the release of Alt for a lone Alt press and open the window's menu.
      if (msg.message == WM_SYSKEYDOWN) altTaken = 1;
      return;
    }
    if (takeTabKey(msg)) return;
    if (takeMnemonic(msg)) {
      altTaken = 1;
      return;
    }
  } else if ((msg.message == WM_SYSKEYUP || msg.message == WM_KEYUP) && msg.wParam == VK_MENU &&
             altTaken) {
    altTaken = 0;
    return;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

namespace win32 {

void queueEvent(const plat::Event& ev) { events.push_back(ev); }

void markMainThread() {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = mainEventProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"TallbellMainEvents";
  RegisterClassExW(&wc);
  mainEventWindow = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                    wc.hInstance, nullptr);
}

}  // namespace win32

namespace plat {

int waitEvent(Event& ev, int ms) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    MSG msg;
    // One message at a time, so the program sees each event before the
    // messages behind it are handled (a press before its release).
    while (events.empty() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message != WM_QUIT) handleMessage(msg);
    }
    if (!events.empty()) {
      ev = events.front();
      events.pop_front();
      return 1;
    }
    DWORD wait = INFINITE;
    if (ms >= 0) {
      const ULONGLONG passed = GetTickCount64() - start;
      if (passed >= static_cast<ULONGLONG>(ms)) {
        ev = Event{};
        ev.type = EventTimeout;
        return 0;
      }
      wait = static_cast<DWORD>(static_cast<ULONGLONG>(ms) - passed);
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

void postMainEvent(int number, int control, int value) {
  const LPARAM packed =
      static_cast<LPARAM>((static_cast<int64_t>(control) << 32) | static_cast<uint32_t>(value));
  HWND target = mainEventWindow;
  if (target) PostMessageW(target, win32::customEventMessage, static_cast<WPARAM>(number), packed);
}

void startWindowTimer(int window, int timer, int ms) {
  HWND hwnd = win32::windowHandle(window);
  // NOTE: SetTimer and KillTimer accept only windows of the calling thread.
  win32::runOnWindowThread(hwnd, [hwnd, timer, ms] {
    SetTimer(hwnd, static_cast<UINT_PTR>(timer), static_cast<UINT>(ms > 0 ? ms : 1), nullptr);
  });
}

void stopWindowTimer(int window, int timer) {
  HWND hwnd = win32::windowHandle(window);
  win32::runOnWindowThread(hwnd, [hwnd, timer] { KillTimer(hwnd, static_cast<UINT_PTR>(timer)); });
}

}  // namespace plat
