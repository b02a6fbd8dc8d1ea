// Standard requesters on Windows: message boxes.
#include "platform/dialogs.h"

#include "platform/win32/native.h"

using win32::widen;

namespace win32 {

namespace {

struct WindowSearch {
  int number;
  DWORD process;
  HWND found;
};

BOOL CALLBACK matchWindowNumber(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != search->process) return TRUE;
  if (reinterpret_cast<INT_PTR>(GetPropW(window, windowNumberProperty)) != search->number)
    return TRUE;
  search->found = window;
  return FALSE;
}

}  // namespace

// The program's top-level window with this number, or null.
HWND findProgramWindow(int number) {
  if (number == 0) return nullptr;
  WindowSearch search{number, GetCurrentProcessId(), nullptr};
  EnumWindows(matchWindowNumber, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace win32

namespace plat {

namespace {

// The foreground window when it is one of this process's windows, else null.
HWND programForegroundWindow() {
  HWND window = GetForegroundWindow();
  if (!window) return nullptr;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process == GetCurrentProcessId() ? window : nullptr;
}

}  // namespace

// Shows a standard message box and waits for the answer. Without an owner
// (or when the owner window is gone) the box belongs to the program's
// foreground window, if the foreground is the program's at all.
int messageBox(int owner, int kind, int buttons, int style, const std::string& title,
               const std::string& text) {
  UINT flags = buttons == ButtonsYesNo ? MB_YESNO : MB_OK;
  switch (kind) {
    case BoxQuestion: flags |= MB_ICONQUESTION; break;
    case BoxWarning: flags |= MB_ICONWARNING; break;
    case BoxError: flags |= MB_ICONERROR; break;
    default: flags |= MB_ICONINFORMATION; break;
  }
  if (style & BoxTaskModal) flags |= MB_TASKMODAL;
  if (style & BoxTopmost) flags |= MB_TOPMOST;
  HWND ownerWindow = owner ? win32::findProgramWindow(owner) : nullptr;
  if (!ownerWindow) ownerWindow = programForegroundWindow();
  int answer = MessageBoxW(ownerWindow, widen(text).c_str(), widen(title).c_str(), flags);
  switch (answer) {
    case IDYES: return AnswerYes;
    case IDNO: return AnswerNo;
    case IDOK: return AnswerOk;
    // The box could not be shown: a question counts as declined.
    default: return buttons == ButtonsYesNo ? AnswerNo : AnswerOk;
  }
}

}  // namespace plat
