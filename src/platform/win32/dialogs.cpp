// Standard requesters on Windows: message boxes, the file-open dialog and the
// text input box.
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

// An in-memory dialog template, written as 16-bit words.
struct DialogTemplate {
  std::vector<WORD> words;
  void add(WORD w) { words.push_back(w); }
  void add32(DWORD d) {
    add(LOWORD(d));
    add(HIWORD(d));
  }
  void text(const std::wstring& t) {
    for (wchar_t c : t) add(static_cast<WORD>(c));
    add(0);
  }
  void alignDword() {
    if (words.size() % 2) add(0);
  }
  // One control: class atom 0x80 button, 0x81 edit, 0x82 static.
  void item(DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
            const std::wstring& caption) {
    alignDword();
    add32(style | WS_CHILD | WS_VISIBLE);
    add32(0);
    for (short v : {x, y, cx, cy}) add(static_cast<WORD>(v));
    add(id);
    add(0xFFFF);
    add(atom);
    text(caption);
    add(0);
  }
};

constexpr WORD promptId = 100, answerId = 101;

struct InputState {
  std::wstring prompt, text;
};

INT_PTR CALLBACK inputBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InputState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lParam);
      state = reinterpret_cast<InputState*>(lParam);
      SetDlgItemTextW(dialog, promptId, state->prompt.c_str());
      SetDlgItemTextW(dialog, answerId, state->text.c_str());
      SetFocus(GetDlgItem(dialog, answerId));
      SendDlgItemMessageW(dialog, answerId, EM_SETSEL, 0, -1);
      return FALSE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) {
        HWND edit = GetDlgItem(dialog, answerId);
        std::wstring t(static_cast<size_t>(GetWindowTextLengthW(edit)) + 1, L'\0');
        t.resize(static_cast<size_t>(GetWindowTextW(edit, t.data(), static_cast<int>(t.size()))));
        state->text = t;
        EndDialog(dialog, 1);
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, 0);
        return TRUE;
      }
      break;
    default: break;
  }
  return FALSE;
}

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

// A small modal dialog with the prompt, one entry, OK and Cancel, centred on
// the screen; Return confirms and Escape cancels as in every dialog.
int inputBox(int owner, const std::string& title, const std::string& prompt,
             const std::string& initial, std::string& answer) {
  DialogTemplate t;
  t.add32(DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  t.add32(0);
  t.add(4);  // controls
  for (short v : {0, 0, 200, 66}) t.add(static_cast<WORD>(v));
  t.add(0);  // no menu
  t.add(0);  // the standard dialog class
  t.text(widen(title));
  t.add(8);
  t.text(L"MS Shell Dlg");
  t.item(SS_LEFT, 7, 7, 186, 10, promptId, 0x82, L"");
  t.item(ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 20, 186, 12, answerId, 0x81, L"");
  t.item(BS_DEFPUSHBUTTON | WS_TABSTOP, 89, 42, 50, 14, IDOK, 0x80, L"OK");
  t.item(BS_PUSHBUTTON | WS_TABSTOP, 143, 42, 50, 14, IDCANCEL, 0x80, L"Cancel");
  InputState state{widen(prompt), widen(initial)};
  HWND ownerWindow = owner ? win32::findProgramWindow(owner) : nullptr;
  if (!ownerWindow) ownerWindow = programForegroundWindow();
  const INT_PTR r = DialogBoxIndirectParamW(
      GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.words.data()), ownerWindow,
      inputBoxProc, reinterpret_cast<LPARAM>(&state));
  if (r != 1) return 0;
  answer = narrow(state.text);
  return 1;
}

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
