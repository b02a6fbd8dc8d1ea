// Standard requesters on Windows: message boxes and the file-open dialog.
#include "platform/dialogs.h"

#include <vector>

#include "platform/win32/native.h"

#include <commdlg.h>  // after windows.h, which it relies on

using win32::narrow;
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

namespace {

// The dialog's filter from "description|patterns|...": each piece ends in a
// zero and the list in a second one.
// NOTE: an empty piece would end the list early, so a pair whose pattern
// list is empty is left out.
std::vector<wchar_t> dialogFilter(const std::string& filter) {
  std::vector<std::wstring> pieces;
  size_t start = 0;
  for (;;) {
    const size_t bar = filter.find('|', start);
    pieces.push_back(widen(filter.substr(start, bar == std::string::npos ? bar : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::vector<wchar_t> out;
  for (size_t i = 0; i + 1 < pieces.size(); i += 2) {
    if (pieces[i + 1].empty()) continue;
    for (size_t j = i; j <= i + 1; ++j) {
      out.insert(out.end(), pieces[j].begin(), pieces[j].end());
      out.push_back(L'\0');
    }
  }
  out.push_back(L'\0');
  out.push_back(L'\0');
  return out;
}

}  // namespace

// The common file-open dialog for one existing file. The current folder is
// left as it was: relative paths of the settings resolve against it.
std::string openFileDialog(int owner, const std::string& title, const std::string& filter,
                           int filterIndex) {
  const std::vector<wchar_t> filterText = dialogFilter(filter);
  const std::wstring caption = widen(title);
  std::vector<wchar_t> file(32768, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner ? win32::findProgramWindow(owner) : nullptr;
  if (!dialog.hwndOwner) dialog.hwndOwner = programForegroundWindow();
  dialog.lpstrFilter = filterText.data();
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
  dialog.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY |
                 OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  if (!GetOpenFileNameW(&dialog)) return std::string();
  return narrow(std::wstring(file.data()));
}

}  // namespace plat
