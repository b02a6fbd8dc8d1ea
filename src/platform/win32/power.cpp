// Power management on Windows: the shutdown privilege, standby and
// hibernation, shutting down, and the waitable timer that wakes the computer.
//
// Test switch: when the environment variable TALLBELL_POWER_LOG names a file,
// the privilege and power calls append one line each to that file ("privilege
// shutdown", "power standby", "power hibernate", "power shutdown") and report
// success without touching the system; with TALLBELL_POWER_REFUSE=1 as well,
// the power calls append "power refused" and report a refusal. So no test run
// ever suspends or shuts down the machine it runs on.
#include "platform/power.h"

#include "platform/win32/native.h"

namespace {

std::wstring environmentValue(const wchar_t* name) {
  const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::wstring();
  std::wstring value(size, L'\0');
  const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
  value.resize(length < size ? length : 0);
  return value;
}

// Appends a line to the power log file.
void appendLine(const std::wstring& file, const char* line) {
  HANDLE h = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  const std::string text = std::string(line) + "\n";
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(h);
}

// With the test switch on, logs the request instead of making it and sets
// result; returns 0 when the system is to be asked.
int loggedInstead(const char* line, int& result) {
  const std::wstring file = environmentValue(L"TALLBELL_POWER_LOG");
  if (file.empty()) return 0;
  const int refuse = environmentValue(L"TALLBELL_POWER_REFUSE") == L"1";
  appendLine(file, refuse ? "power refused" : line);
  result = refuse ? 0 : 1;
  return 1;
}

}  // namespace

namespace plat {

struct WakeTimer {
  HANDLE handle;
};

void enableShutdownPrivilege() {
  const std::wstring file = environmentValue(L"TALLBELL_POWER_LOG");
  if (!file.empty()) {
    appendLine(file, "privilege shutdown");
    return;
  }
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

int suspendSystem(int hibernate) {
  int result = 0;
  if (loggedInstead(hibernate ? "power hibernate" : "power standby", result)) return result;
  HMODULE library = LoadLibraryW(L"powrprof.dll");
  if (!library) return 0;
  using SuspendFn = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
  // NOTE: GetProcAddress hands out a generic function pointer; the cast
  // through void* keeps GCC's -Wcast-function-type quiet.
  auto suspend = reinterpret_cast<SuspendFn>(
      reinterpret_cast<void*>(GetProcAddress(library, "SetSuspendState")));
  if (suspend) result = suspend(hibernate ? TRUE : FALSE, TRUE, FALSE) ? 1 : 0;
  FreeLibrary(library);
  return result;
}

int shutDownSystem() {
  int result = 0;
  if (loggedInstead("power shutdown", result)) return result;
  // SHTDN_REASON_FLAG_PLANNED
  return ExitWindowsEx(EWX_SHUTDOWN | EWX_FORCE, 0x80000000) ? 1 : 0;
}

WakeTimer* createWakeTimer(const std::string& name) {
  HANDLE handle = CreateWaitableTimerW(nullptr, FALSE, win32::widen(name).c_str());
  return handle ? new WakeTimer{handle} : nullptr;
}

// The due time is local wall-clock time, converted to UTC with the bias in
// effect now.
int setWakeTimer(WakeTimer* t, const LocalTime& due) {
  if (!t) return 0;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(due.year);
  local.wMonth = static_cast<WORD>(due.month);
  local.wDay = static_cast<WORD>(due.day);
  local.wHour = static_cast<WORD>(due.hour);
  local.wMinute = static_cast<WORD>(due.minute);
  local.wSecond = static_cast<WORD>(due.second);
  FILETIME localFile, utcFile;
  if (!SystemTimeToFileTime(&local, &localFile) || !LocalFileTimeToFileTime(&localFile, &utcFile))
    return 0;
  LARGE_INTEGER when;
  when.LowPart = utcFile.dwLowDateTime;
  when.HighPart = static_cast<LONG>(utcFile.dwHighDateTime);
  SetLastError(0);
  if (!SetWaitableTimer(t->handle, &when, 0, nullptr, nullptr, TRUE)) return 0;
  // NOTE: the timer is armed even when the system cannot wake for it; it
  // says so only through the last error.
  return GetLastError() == ERROR_NOT_SUPPORTED ? -1 : 1;
}

int waitWakeTimerOrSignal(WakeTimer* t, Signal* s, int ms) {
  if (!t) return -1;
  // The timer first: when both are signalled the wait reports the lower index.
  const HANDLE handles[2] = {t->handle, win32::signalEvent(s)};
  switch (WaitForMultipleObjects(handles[1] ? 2 : 1, handles, FALSE,
                                 ms < 0 ? INFINITE : static_cast<DWORD>(ms))) {
    case WAIT_OBJECT_0: return 1;
    case WAIT_FAILED: return -1;
    default: return 0;
  }
}

int waitWakeTimer(WakeTimer* t, int ms) { return waitWakeTimerOrSignal(t, nullptr, ms); }

void cancelWakeTimer(WakeTimer* t) {
  if (t) CancelWaitableTimer(t->handle);
}

void closeWakeTimer(WakeTimer* t) {
  if (!t) return;
  CloseHandle(t->handle);
  delete t;
}

}  // namespace plat
