// The Windows shell: starting programs, opening documents, shortcut files
// and the taskbar button of a window.
#include "platform/shell.h"

#include <vector>

#include "platform/win32/native.h"

#include <objbase.h>  // after windows.h, which they rely on
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

using win32::widen;

namespace {

// COM for the calling thread for the length of one piece of work.
struct ComScope {
  int initialised;  // this scope owes the thread a CoUninitialize
  int usable;       // COM works on the thread, in one mode or the other
  ComScope() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_FALSE: already initialised on this thread, which still wants its
    // own CoUninitialize; RPC_E_CHANGED_MODE: usable, but not ours to end.
    initialised = hr == S_OK || hr == S_FALSE;
    usable = initialised || hr == RPC_E_CHANGED_MODE;
  }
  ~ComScope() {
    if (initialised) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
};

}  // namespace

namespace plat {

struct Taskbar {
  ITaskbarList3* list;
  HWND hwnd;
  int comInitialised;
};

// Starts the process and lets it run on its own.
int runProgram(const std::string& commandLine, const std::string& folder) {
  // NOTE: CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = widen(commandLine);
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  const std::wstring dir = widen(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      dir.empty() ? nullptr : dir.c_str(), &startup, &process))
    return 0;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return 1;
}

int openDocument(const std::string& path, const std::string& arguments, const std::string& folder) {
  ComScope com;
  const std::wstring file = widen(path), args = widen(arguments), dir = widen(folder);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  // NOTE: without SEE_MASK_NOASYNC the shell may finish the request after
  // this call returns, on a thread that has already ended.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = file.c_str();
  info.lpParameters = args.empty() ? nullptr : args.c_str();
  info.lpDirectory = dir.empty() ? nullptr : dir.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) ? 1 : 0;
}

// A shell link saved through IPersistFile under a temporary name beside the
// link file, which then replaces it in one step.
int writeShortcut(const ShortcutSpec& shortcut) {
  const std::wstring linkFile = widen(shortcut.linkFile);
  if (linkFile.empty()) return 0;
  ComScope com;
  if (!com.usable) return 0;
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link))) ||
      !link)
    return 0;
  link->SetPath(widen(shortcut.target).c_str());
  link->SetArguments(widen(shortcut.arguments).c_str());
  link->SetWorkingDirectory(widen(shortcut.workingFolder).c_str());
  link->SetDescription(widen(shortcut.description).c_str());
  if (shortcut.showCommand) link->SetShowCmd(shortcut.showCommand);
  link->SetHotkey(static_cast<WORD>(shortcut.hotKey));
  if (!shortcut.iconFile.empty())
    link->SetIconLocation(widen(shortcut.iconFile).c_str(), shortcut.iconIndex);
  int ok = 0;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) && file) {
    const std::wstring temp = linkFile + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    ok = SUCCEEDED(file->Save(temp.c_str(), TRUE)) &&
         MoveFileExW(temp.c_str(), linkFile.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok) DeleteFileW(temp.c_str());
    file->Release();
  }
  link->Release();
  return ok ? 1 : 0;
}

std::string shortcutFileExtension() { return ".lnk"; }

// The taskbar's progress for a window's button, created on the calling
// thread, which also uses and closes it.
Taskbar* openTaskbar(int window) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return nullptr;
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const int initialised = hr == S_OK || hr == S_FALSE;
  ITaskbarList3* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(&list))) ||
      !list) {
    if (initialised) CoUninitialize();
    return nullptr;
  }
  list->HrInit();
  return new Taskbar{list, hwnd, initialised};
}

void setTaskbarValue(Taskbar* t, uint64_t completed, uint64_t total) {
  if (t) t->list->SetProgressValue(t->hwnd, completed, total);
}

void setTaskbarState(Taskbar* t, int state) {
  if (t) t->list->SetProgressState(t->hwnd, static_cast<TBPFLAG>(state));
}

void closeTaskbar(Taskbar* t) {
  if (!t) return;
  t->list->Release();
  if (t->comInitialised) CoUninitialize();
  delete t;
}

// Returns the result of DeleteTab or AddTab, or 0 when COM or the taskbar
// object is not available.
int setTaskbarButton(int window, int hide) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return 0;
  win32::noteTaskbarButtonHidden(window, hide);
  ComScope com;
  if (!com.initialised) return 0;
  ITaskbarList* list = nullptr;
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                              reinterpret_cast<void**>(&list))) ||
      !list)
    return 0;
  HRESULT hr = list->HrInit();
  if (SUCCEEDED(hr)) hr = hide ? list->DeleteTab(hwnd) : list->AddTab(hwnd);
  list->Release();
  return static_cast<int>(hr);
}

}  // namespace plat
