// Helpers shared by the Win32 backend's files; never included by the program.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "platform/clock.h"
#include "platform/gui.h"

namespace win32 {

// UTF-8 to UTF-16 for the wide Win32 calls (invalid bytes become U+FFFD).
std::wstring widen(const std::string& text);
// UTF-16 from a Win32 call to UTF-8; length -1 reads up to the terminating zero.
std::string narrow(const wchar_t* text, int length = -1);
inline std::string narrow(const std::wstring& text) {
  return narrow(text.c_str(), static_cast<int>(text.size()));
}

// Window property that carries the program's number of a native window, so
// any part of the backend can map a number back to its window.
inline constexpr const wchar_t* windowNumberProperty = L"TallbellWindowNumber";
// The program's top-level window with this number, or null.
HWND findProgramWindow(int number);
// The manual-reset event behind a signal of clock.h.
HANDLE signalEvent(plat::Signal* s);
// Notes the calling thread as the program's main thread (posted events go
// there) and creates the hidden window that receives them.
void markMainThread();

// Private window messages of the backend.
enum : UINT {
  callMessage = WM_APP + 1,         // lParam: std::function<void()>* run on the window's thread
  trayMessage = WM_APP + 2,         // tray icon callbacks: wParam icon, lParam mouse message
  customEventMessage = WM_APP + 3,  // posted custom event (message-only window of the main thread)
  hideTabMessage = WM_APP + 4,      // removes the taskbar button again (posted to itself)
};

// --- windows.cpp ---------------------------------------------------------
// Native handle of the program's window with this number (any thread), or null.
HWND windowHandle(int window);
// The program's number of a native window or of the top-level window that
// holds it; 0 for windows that are not the program's.
int windowNumberOf(HWND hwnd);
// Runs fn on the thread that owns hwnd: at once on that thread, otherwise
// through a sent message, so the caller waits until it has run.
void runOnWindowThread(HWND hwnd, const std::function<void()>& fn);
// The program's default icon (its icon resource, or the system's application icon).
HICON programIcon();
// Notes that the window's taskbar button is hidden, so that it is removed
// again when the shell re-adds it.
void noteTaskbarButtonHidden(int window, int hidden);
// Notes the child that has the window's focus, so that activating the window
// gives the focus back to it (null: to the window itself).
void noteFocusChild(int window, HWND child);

// --- gui.cpp -------------------------------------------------------------
// Queues an event for the calling thread's waitEvent.
void queueEvent(const plat::Event& ev);

// --- controls.cpp --------------------------------------------------------
// Control notifications of a window procedure (WM_COMMAND from a control,
// WM_NOTIFY, WM_HSCROLL); returns 1 when handled.
int controlNotification(HWND window, int number, UINT message, WPARAM wParam, LPARAM lParam);
// Moves anchored controls after the window's client area changed size.
void applyAnchors(int window, int width, int height);
// 1 when the child window is a control placed on a page of a tab control.
int onTabPage(int window, HWND child);
// The control Tab (Shift+Tab when backwards) moves the focus to from the
// window's direct child from (null: none): the next tab stop that is shown
// and enabled in creation order, round the end. Null when the window has no
// such control.
HWND nextTabStop(int window, HWND from, int backwards);
// Forgets the controls of a destroyed window.
void forgetControls(int window);
// Font for controls that the program gives none.
HFONT defaultFont();

// --- menus.cpp -----------------------------------------------------------
// Checks a key message against the shortcuts of its top-level window; on a
// match queues the EventMenu and returns 1 (the message is then consumed).
int takeShortcut(const MSG& msg);
// Forgets the shortcuts of a destroyed window.
void forgetShortcuts(int window);

// --- image.cpp -----------------------------------------------------------
// The GDI font behind a font number, or null.
HFONT fontHandle(int font);
// An icon for an image number; the default icon for numbers without one.
HICON imageIcon(int image);
// A new icon of the image's pixels as they are now (the caller destroys it);
// null for an image that does not exist.
HICON makeImageIcon(int image);

}  // namespace win32
