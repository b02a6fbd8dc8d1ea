// Top-level windows on Windows: one window class, the program's numbered
// windows, the window procedure that turns their messages into events, and
// the desktop geometry.
#include <climits>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/gui.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "platform/win32/native.h"

#include <windowsx.h>  // after windows.h, which it relies on

using win32::widen;

namespace {

// Maps the program's window numbers to native windows and turns the messages those windows get
// into queued events. createWindow reserves a record, and while CreateWindowExW runs, windowProc
// fills in the handle and ties the number to the window as a property. Later messages find their
// record through that property, and WM_NCDESTROY drops it again. The plat functions look the
// handle up by number; the ones that must run on the window's own thread go through
// runOnWindowThread. The records are shared between threads under windowsMutex, which windowProc
// takes too.
struct WindowRecord {
  HWND hwnd = nullptr;
  int style = 0;
  // Owned by the record: setWindowColour deletes the one it replaces and WM_NCDESTROY deletes the
  // last. Copies made by readRecord only borrow it.
  HBRUSH brush = nullptr;  // background chosen with setWindowColour
  COLORREF colour = 0;
  // May be out of date, since the child can be destroyed or hidden later; restoreFocus checks it
  // before use.
  HWND focus = nullptr;  // child that had the focus when the window was last deactivated
  int minWidth = 0, minHeight = 0, maxWidth = 0, maxHeight = 0;  // client sizes, 0: none
  int watchTaskbar = 0;
  int buttonHidden = 0;
  // 1 from the posting of hideTabMessage until it is handled, so that at most one is under way.
  int hidePending = 0;
  // 1 between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE, thus during sizing as well as moving.
  int moving = 0;
};

// Not recursive: a thread that holds it must not call windowHandle, readRecord or anything else
// that locks it again.
std::mutex windowsMutex;
std::map<int, WindowRecord> windows;  // guarded by windowsMutex

const wchar_t* const windowClassName = L"TallbellWindow";
std::once_flag classOnce;
// Stays 0 until registerWindowClass has run. The number is assigned at run time, so windowProc
// compares it in the default branch instead of a case label.
UINT taskbarCreated = 0;

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Registers the one window class of the program's windows.
// NOTE: the class carries no icon; titled windows get theirs with
// WM_SETICON, so that a dialog frame can drop it for one window alone
// (a class icon would show in every window of the class).
void registerWindowClass() {
  // Windows may be created from several threads; call_once makes the others wait until the class
  // is registered.
  std::call_once(classOnce, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one. DefWindowProcW erases with this brush when
    // the window has no colour of its own.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = windowClassName;
    RegisterClassExW(&wc);
    taskbarCreated = RegisterWindowMessageW(L"TaskbarCreated");
  });
}

// Copies a window's record out of the registry; returns 0 when it has none.
int readRecord(int window, WindowRecord& out) {
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  if (it == windows.end()) return 0;
  // A snapshot: the caller can go on to call Windows without holding the lock, but does not see
  // later changes.
  out = it->second;
  return 1;
}

// Queues an event for the calling thread, which is the window's own.
void queue(int type, int window, int control = 0, int detail = 0, int x = 0, int y = 0) {
  plat::Event ev{};
  ev.type = type;
  ev.window = window;
  ev.control = control;
  ev.detail = detail;
  ev.x = x;
  ev.y = y;
  ev.time = plat::tickCount();
  win32::queueEvent(ev);
}

// Outer size of a window whose client area is width x height.
SIZE outerSize(HWND hwnd, int width, int height) {
  // With a frame of 8 pixels at the sides and bottom and 31 at the top, a 300 x 200 client area
  // gives {-8, -31, 308, 208}, that is 316 x 239.
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)),
                     GetMenu(hwnd) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)));
  return SIZE{r.right - r.left, r.bottom - r.top};
}

// The tray event of a notification-area callback's mouse message, or 0.
int trayEventOf(LPARAM mouseMessage) {
  // Other mouse messages, such as moves and button releases, give 0, and windowProc then queues
  // nothing.
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONDOWN: return plat::TrayLeftDown;
    case WM_LBUTTONDBLCLK: return plat::TrayLeftDouble;
    case WM_RBUTTONDOWN: return plat::TrayRightDown;
    case WM_MBUTTONDOWN: return plat::TrayMiddleDown;
    case WM_RBUTTONDBLCLK: return plat::TrayRightDouble;
    default: return 0;
  }
}

// Gives the focus back to the child that had it before the window was
// deactivated, as dialogs do; returns 1 when it did.
int restoreFocus(int number, HWND hwnd) {
  WindowRecord rec;
  if (!readRecord(number, rec) || !rec.focus) return 0;
  if (!IsWindow(rec.focus) || !IsChild(hwnd, rec.focus) || !IsWindowVisible(rec.focus) ||
      !IsWindowEnabled(rec.focus))
    return 0;
  SetFocus(rec.focus);
  return 1;
}

// Messages of the program's windows.
LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // The pointer leads to a local variable of createWindow and is good only during creation, so
    // the number itself is kept in the property.
    const int number = *static_cast<const int*>(cs->lpCreateParams);
    SetPropW(hwnd, win32::windowNumberProperty,
             reinterpret_cast<HANDLE>(static_cast<INT_PTR>(number)));
    std::lock_guard<std::mutex> g(windowsMutex);
    // Stored before CreateWindowExW returns, so windowHandle already works for the messages sent
    // during the rest of the creation. The style reserved by createWindow is kept.
    windows[number].hwnd = hwnd;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  // Gives 0 for messages that arrive before WM_NCCREATE; createWindow refuses the number 0, so
  // they match no record.
  const int number =
      static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(hwnd, win32::windowNumberProperty)));
  switch (message) {
    // The function object belongs to the thread waiting in runOnWindowThread; it stays alive
    // because SendMessageW returns only after this call.
    case win32::callMessage: (*reinterpret_cast<const std::function<void()>*>(lParam))(); return 0;
    case WM_CLOSE:
      // The program decides what a close request means; the window stays.
      queue(plat::EventClose, number);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // The focus is still on the child at this point. When it is on the window itself or
        // nowhere, the child noted earlier is kept.
        HWND focus = GetFocus();
        if (focus && IsChild(hwnd, focus)) win32::noteFocusChild(number, focus);
        queue(plat::EventOtherActivated, number);
      } else if (!HIWORD(wParam) && restoreFocus(number, hwnd)) {
        // DefWindowProcW would set the focus to the window itself and so take it from the child
        // again. A minimized window (high word not 0) is left to it.
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      queue(plat::EventLeftDown, number, 0, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_LBUTTONDBLCLK:
      queue(plat::EventLeftDouble, number, 0, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_RBUTTONDOWN:
      queue(plat::EventRightDown, number, 0, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_MBUTTONDOWN:
      queue(plat::EventMiddleDown, number, 0, 0, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      break;
    case WM_MOUSEWHEEL: {
      // The wheel message carries screen coordinates.
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Converted so that wheel events carry client coordinates like the clicks. The coordinates
      // are signed: on a monitor left of the primary one, 0xFFF6 means -10, not 65526.
      ScreenToClient(hwnd, &p);
      // The detail is the signed wheel turn, 120 for one notch, positive when turned away from the
      // user.
      queue(plat::EventWheel, number, 0, GET_WHEEL_DELTA_WPARAM(wParam), p.x, p.y);
      return 0;
    }
    case WM_TIMER: queue(plat::EventTimer, number, static_cast<int>(wParam)); return 0;
    case WM_COMMAND:
      // Menus (and accelerators) send no control handle.
      if (lParam == 0) {
        // The low word is the command number; the high word, which tells menus from accelerators,
        // is dropped.
        queue(plat::EventMenu, number, LOWORD(wParam));
        return 0;
      }
      if (win32::controlNotification(hwnd, number, message, wParam, lParam)) return 0;
      break;
    case WM_NOTIFY:
    case WM_HSCROLL:
    case WM_VSCROLL:
      if (win32::controlNotification(hwnd, number, message, wParam, lParam)) return 0;
      break;
    case win32::trayMessage: {
      const int kind = trayEventOf(lParam);
      // wParam is the icon number that addTrayIcon passed as uID.
      if (kind) queue(plat::EventTray, number, static_cast<int>(wParam), kind);
      return 0;
    }
    case WM_DISPLAYCHANGE: queue(plat::EventDisplayChanged, number); return 0;
    case WM_GETMINMAXINFO: {
      WindowRecord rec;
      if (!readRecord(number, rec)) break;
      auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
      if (rec.minWidth > 0 || rec.minHeight > 0) {
        // The limits are client sizes but Windows wants outer ones. Each axis counts alone: with
        // minWidth 300 and minHeight 0 only x is written, and y keeps the value Windows put there.
        const SIZE s = outerSize(hwnd, rec.minWidth, rec.minHeight);
        if (rec.minWidth > 0) info->ptMinTrackSize.x = s.cx;
        if (rec.minHeight > 0) info->ptMinTrackSize.y = s.cy;
      }
      if (rec.maxWidth > 0 || rec.maxHeight > 0) {
        const SIZE s = outerSize(hwnd, rec.maxWidth, rec.maxHeight);
        // ptMaxTrackSize limits dragging, ptMaxSize the maximized window; both are needed for the
        // limit to hold in either case.
        if (rec.maxWidth > 0) info->ptMaxTrackSize.x = info->ptMaxSize.x = s.cx;
        if (rec.maxHeight > 0) info->ptMaxTrackSize.y = info->ptMaxSize.y = s.cy;
      }
      return 0;
    }
    case WM_SIZE:
      // A minimized window reports a client area of 0 x 0, and the anchored controls must not be
      // laid out for that.
      if (wParam != SIZE_MINIMIZED) win32::applyAnchors(number, LOWORD(lParam), HIWORD(lParam));
      break;
    case WM_ERASEBKGND: {
      WindowRecord rec;
      if (!readRecord(number, rec) || !rec.brush) break;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, rec.brush);
      // Tells Windows that the background is done; otherwise DefWindowProcW would paint the class
      // brush over it.
      return 1;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
      // Labels and buttons take the window's own background when it has one.
      WindowRecord rec;
      if (!readRecord(number, rec) || !rec.brush) break;
      // The colour fills the cells behind the text and the returned brush the rest of the control,
      // so the two must match.
      SetBkColor(reinterpret_cast<HDC>(wParam), rec.colour);
      return reinterpret_cast<LRESULT>(rec.brush);
    }
    case WM_GETICON: {
      // NOTE: the shell asks a window for its icon when it (re)creates its
      // taskbar button, so a removed button comes back; it is removed
      // again from the window's own loop, once per burst of questions.
      int post = 0;
      {
        std::lock_guard<std::mutex> g(windowsMutex);
        auto it = windows.find(number);
        // Tested and set under one lock, so a burst of questions posts a single message.
        if (it != windows.end() && it->second.buttonHidden && !it->second.hidePending) {
          it->second.hidePending = 1;
          post = 1;
        }
      }
      if (post) PostMessageW(hwnd, win32::hideTabMessage, 0, 0);
      break;
    }
    case win32::hideTabMessage: {
      int hidden = 0;
      {
        std::lock_guard<std::mutex> g(windowsMutex);
        auto it = windows.find(number);
        if (it != windows.end()) {
          // Cleared before the button is removed, so a question that comes during or after the
          // removal can post again. buttonHidden is read afresh because it may have changed since
          // the posting.
          it->second.hidePending = 0;
          hidden = it->second.buttonHidden;
        }
      }
      // Called after the lock is released, so that a call back into the registry does not block on
      // this thread's own lock.
      if (hidden) plat::setTaskbarButton(number, 1);
      return 0;
    }
    case WM_ENTERSIZEMOVE:
    case WM_EXITSIZEMOVE: {
      std::lock_guard<std::mutex> g(windowsMutex);
      auto it = windows.find(number);
      if (it != windows.end()) it->second.moving = message == WM_ENTERSIZEMOVE;
      break;
    }
    case WM_MOVING:
    case WM_SETCURSOR: {
      // A borderless window being dragged shows the four-way move arrow.
      WindowRecord rec;
      // The style is the one given to createWindow, not the window's current native style.
      if (readRecord(number, rec) && rec.moving && (rec.style & plat::WinBorderless)) {
        SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
        // TRUE ends the handling here; DefWindowProcW would otherwise put the normal arrow back.
        // WM_MOVING goes on to it as usual.
        if (message == WM_SETCURSOR) return TRUE;
      }
      break;
    }
    // The last message of a window, sent however it was destroyed, so the per-window state is
    // dropped here and not in destroyWindow.
    case WM_NCDESTROY: {
      HBRUSH brush = nullptr;
      {
        std::lock_guard<std::mutex> g(windowsMutex);
        auto it = windows.find(number);
        // The handle is compared so that a window can remove only its own record.
        if (it != windows.end() && it->second.hwnd == hwnd) {
          brush = it->second.brush;
          windows.erase(it);
        }
      }
      if (brush) DeleteObject(brush);
      win32::forgetControls(number);
      win32::forgetShortcuts(number);
      RemovePropW(hwnd, win32::windowNumberProperty);
      break;
    }
    default:
      // Without the test for 0, WM_NULL (message 0) would match while the message is not yet
      // registered.
      if (message == taskbarCreated && taskbarCreated != 0) {
        WindowRecord rec;
        if (readRecord(number, rec) && rec.watchTaskbar) queue(plat::EventTaskbarCreated, number);
        return 0;
      }
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Runs fn on the thread of the window with this number; nothing when it does not exist.
void onWindowThread(int window, const std::function<void()>& fn) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) win32::runOnWindowThread(hwnd, fn);
}

}  // namespace

namespace win32 {

HWND windowHandle(int window) {
  // Null for an unknown number, and also for a record that createWindow has reserved but whose
  // window has not reached WM_NCCREATE.
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.hwnd;
}

int windowNumberOf(HWND hwnd) {
  if (!hwnd) return 0;
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  // Another running copy of the program sets the same property on its own windows; the process
  // check keeps its numbers out.
  if (process != GetCurrentProcessId()) return 0;
  // A control leads to the number of its top-level window. GA_ROOT follows parents, not owners, so
  // an owned window keeps its own number.
  HWND root = GetAncestor(hwnd, GA_ROOT);
  if (!root) root = hwnd;
  return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(root, windowNumberProperty)));
}

void runOnWindowThread(HWND hwnd, const std::function<void()>& fn) {
  if (!hwnd) return;
  if (GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId()) {
    fn();
    return;
  }
  // Blocks until the window's thread has run fn, so that thread must be handling messages. The
  // caller must not hold windowsMutex, since the functions passed in look the handle up again.
  SendMessageW(hwnd, callMessage, 0, reinterpret_cast<LPARAM>(&fn));
}

HICON programIcon() {
  // Loaded once, on first use. LoadIconW returns shared icons, so callers must not destroy the
  // result.
  static HICON icon = [] {
    HICON own = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    return own ? own : LoadIconW(nullptr, IDI_APPLICATION);
  }();
  return icon;
}

// Only records the state for the WM_GETICON handling; the button itself is not touched here.
void noteTaskbarButtonHidden(int window, int hidden) {
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  if (it != windows.end()) it->second.buttonHidden = hidden;
}

void noteFocusChild(int window, HWND child) {
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  if (it != windows.end()) it->second.focus = child;
}

}  // namespace win32

namespace plat {

// The window starts hidden, as no WS_VISIBLE is set, and belongs to the calling thread, which has
// to run its message loop. Returns 0 for the number 0, a number in use or a failed creation.
int createWindow(const WindowDesc& desc) {
  registerWindowClass();
  if (desc.id == 0) return 0;
  {
    std::lock_guard<std::mutex> g(windowsMutex);
    if (windows.count(desc.id)) return 0;
    // Check and reservation share one lock, so two threads cannot both create the same number.
    windows[desc.id].style = desc.style;
  }
  DWORD style = WS_CLIPCHILDREN;
  DWORD ex = 0;
  // Borderless wins over titled when both are set; with neither, the window gets a thin border and
  // no caption.
  if (desc.style & WinBorderless) style |= WS_POPUP;
  else if (desc.style & WinTitled) style |= WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  else style |= WS_POPUP | WS_BORDER;
  if (desc.style & WinResizable) style |= WS_THICKFRAME;
  if (desc.style & (WinTool | WinNoTaskbar)) ex |= WS_EX_TOOLWINDOW;
  if (desc.style & WinLayered) ex |= WS_EX_LAYERED;
  if (desc.style & WinClickThrough) ex |= WS_EX_TRANSPARENT;
  if (desc.style & WinDialogFrame) ex |= WS_EX_DLGMODALFRAME;

  RECT r{0, 0, desc.width, desc.height};
  AdjustWindowRectEx(&r, style, FALSE, ex);
  const int width = r.right - r.left, height = r.bottom - r.top;
  int x = desc.x, y = desc.y;
  // Both must be INT32_MIN to centre the window; one alone is taken as it is. An outer width of
  // 316 on a screen of 1920 gives x = 802.
  if (x == INT32_MIN && y == INT32_MIN) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  int number = desc.id;
  // An owner number without a window gives a null handle, and the new window then has no owner.
  HWND hwnd =
      CreateWindowExW(ex, windowClassName, widen(desc.title).c_str(), style, x, y, width, height,
                      win32::windowHandle(desc.owner), nullptr, GetModuleHandleW(nullptr), &number);
  if (!hwnd) {
    std::lock_guard<std::mutex> g(windowsMutex);
    // Frees the reserved number for another try; harmless when WM_NCDESTROY has already removed
    // the record.
    windows.erase(desc.id);
    return 0;
  }
  if ((desc.style & WinTitled) && !(desc.style & WinDialogFrame)) {
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(win32::programIcon()));
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(win32::programIcon()));
  }
  return 1;
}

void destroyWindow(int window) {
  // Windows lets only the creating thread destroy a window. WM_NCDESTROY runs inside the call, so
  // the record is gone when it returns.
  onWindowThread(window, [window] { DestroyWindow(win32::windowHandle(window)); });
}

int windowExists(int window) { return win32::windowHandle(window) != nullptr; }

void showWindow(int window, int show, int activate) {
  onWindowThread(window, [window, show, activate] {
    HWND hwnd = win32::windowHandle(window);
    if (!show) {
      ShowWindow(hwnd, SW_HIDE);
    } else if (activate) {
      ShowWindow(hwnd, SW_SHOW);
      SetForegroundWindow(hwnd);
    } else {
      ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    }
  });
}

// NOTE: AnimateWindow refuses to show a visible window or to hide a hidden
// one, and some systems cannot animate at all; the window is then shown or
// hidden at once.
void animateWindow(int window, int show, int ms) {
  onWindowThread(window, [window, show, ms] {
    HWND hwnd = win32::windowHandle(window);
    // AW_CENTER grows the window from its centre, or with AW_HIDE shrinks it towards the centre.
    const DWORD flags = AW_CENTER | (show ? AW_ACTIVATE : AW_HIDE);
    if (!AnimateWindow(hwnd, static_cast<DWORD>(ms), flags))
      ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
  });
}

void activateWindow(int window) {
  onWindowThread(window, [window] {
    HWND hwnd = win32::windowHandle(window);
    // Windows may refuse the foreground to a program in the background. SetActiveWindow works only
    // for windows of the calling thread, hence the switch to the window's own.
    if (!SetForegroundWindow(hwnd)) SetActiveWindow(hwnd);
  });
}

// 0 when the foreground window belongs to another process or there is none.
int foregroundWindow() { return win32::windowNumberOf(GetForegroundWindow()); }

void enableWindow(int window, int on) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) EnableWindow(hwnd, on ? TRUE : FALSE);
}

void setWindowTitle(int window, const std::string& title) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) SetWindowTextW(hwnd, widen(title).c_str());
}

// The outer rectangle in screen coordinates; r is left unchanged when 0 is returned.
int windowRect(int window, Rect& r) {
  HWND hwnd = win32::windowHandle(window);
  RECT wr;
  if (!hwnd || !GetWindowRect(hwnd, &wr)) return 0;
  r = Rect{wr.left, wr.top, wr.right, wr.bottom};
  return 1;
}

void moveWindow(int window, int x, int y) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Gives the window a client area of width x height.
void resizeWindow(int window, int width, int height) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return;
  const SIZE s = outerSize(hwnd, width, height);
  SetWindowPos(hwnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Limits of the client area while the user sizes the window (0: no limit).
void setSizeLimits(int window, int minWidth, int minHeight, int maxWidth, int maxHeight) {
  // Only stores the limits; they apply from the next WM_GETMINMAXINFO on, and the present size is
  // not changed.
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  if (it == windows.end()) return;
  it->second.minWidth = minWidth;
  it->second.minHeight = minHeight;
  it->second.maxWidth = maxWidth;
  it->second.maxHeight = maxHeight;
}

void setTopmost(int window, int on) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return;
  // Topmost is a place in the window order, so SWP_NOZORDER must not be among the flags.
  SetWindowPos(hwnd, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  BringWindowToTop(hwnd);
}

void flashWindow(int window, int invert) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) FlashWindow(hwnd, invert ? TRUE : FALSE);
}

void setLayered(int window, int on) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return;
  LONG ex = GetWindowLongW(hwnd, GWL_EXSTYLE);
  ex = on ? (ex | WS_EX_LAYERED) : (ex & ~WS_EX_LAYERED);
  // A window that has just become layered is not drawn until its attributes are set, so
  // setLayeredAlpha has to follow.
  SetWindowLongW(hwnd, GWL_EXSTYLE, ex);
  if (!on) {
    // What was drawn while the window was layered does not carry over, so the frame, the
    // background and the children are painted anew.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

// Works only while the window is layered. The value is clamped first: 300 becomes 255, where a
// bare cast to a byte would give 44.
void setLayeredAlpha(int window, int alpha) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd)
    SetLayeredWindowAttributes(hwnd, 0,
                               static_cast<BYTE>(alpha < 0     ? 0
                                                 : alpha > 255 ? 255
                                                               : alpha),
                               LWA_ALPHA);
}

void setDialogFrame(int window) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return;
  SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
  SendMessageW(hwnd, WM_SETICON, ICON_SMALL, 0);
  SetWindowLongW(hwnd, GWL_EXSTYLE, GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_DLGMODALFRAME);
  // Windows keeps the frame it computed earlier; SWP_FRAMECHANGED makes it apply the new extended
  // style.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Background colour 0xAABBGGRR; the alpha byte is ignored.
void setWindowColour(int window, uint32_t colour) {
  // For example 0xFF102030 becomes 0x102030: blue 0x10, green 0x20, red 0x30.
  const COLORREF rgb = colour & 0xFFFFFF;
  HBRUSH brush = CreateSolidBrush(rgb);
  HBRUSH old = nullptr;
  HWND hwnd = nullptr;
  {
    std::lock_guard<std::mutex> g(windowsMutex);
    auto it = windows.find(window);
    if (it == windows.end()) {
      // No window takes the new brush, so it goes the way of an old one and is deleted below.
      old = brush;
    } else {
      old = it->second.brush;
      it->second.brush = brush;
      it->second.colour = rgb;
      hwnd = it->second.hwnd;
    }
  }
  if (old) DeleteObject(old);
  // TRUE asks for an erase, so WM_ERASEBKGND comes and paints with the new brush.
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

void beginSystemDrag(int window) {
  onWindowThread(window, [window] {
    HWND hwnd = win32::windowHandle(window);
    POINT p;
    GetCursorPos(&p);
    // The press that started the drag may have captured the mouse; the move loop needs it free.
    ReleaseCapture();
    // Makes Windows believe the title bar was pressed, which works without a title bar too. The
    // call returns only when the drag has ended.
    SendMessageW(hwnd, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
  });
}

// The move runs from the window's own loop, so the call returns at once.
void beginKeyboardMove(int window) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) PostMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE, 0);
}

int windowVisible(int window) {
  HWND hwnd = win32::windowHandle(window);
  return hwnd && IsWindowVisible(hwnd) ? 1 : 0;
}

void repaintWindow(int window) {
  HWND hwnd = win32::windowHandle(window);
  if (hwnd) {
    // RDW_UPDATENOW paints before the call returns instead of waiting for the message loop.
    RedrawWindow(hwnd, nullptr, nullptr,
                 RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void screenSize(int& width, int& height) {
  width = GetSystemMetrics(SM_CXSCREEN);
  height = GetSystemMetrics(SM_CYSCREEN);
}

Rect workArea() {
  // The primary monitor without the taskbar; when the query fails, the whole screen stands in.
  RECT r{};
  if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0)) {
    r = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  return Rect{r.left, r.top, r.right, r.bottom};
}

int screenDpiY() {
  HDC dc = GetDC(nullptr);
  // 96 is the Windows value for 100 % scaling.
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi;
}

void cursorPos(int& x, int& y) {
  POINT p{};
  GetCursorPos(&p);
  x = p.x;
  y = p.y;
}

// Windows keeps a counter, not a switch: after two calls with 0 it takes two with 1 to bring the
// cursor back.
void showCursor(int on) { ShowCursor(on ? TRUE : FALSE); }

void clipCursor(const Rect* r) {
  if (!r) {
    ClipCursor(nullptr);
    return;
  }
  const RECT c{r->left, r->top, r->right, r->bottom};
  ClipCursor(&c);
}

// The window gets EventTaskbarCreated when the shell restarts.
void watchTaskbarRestart(int window) {
  registerWindowClass();
  std::lock_guard<std::mutex> g(windowsMutex);
  auto it = windows.find(window);
  // The shell's broadcast reaches the other top-level windows as well; only those marked here
  // queue the event.
  if (it != windows.end()) it->second.watchTaskbar = 1;
}

}  // namespace plat
