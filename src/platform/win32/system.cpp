// Process-wide services of Windows: start and end of the process, the
// single-instance object, the user's language and a few system settings.
#include "platform/system.h"

#include <cstring>
#include <vector>

#include "platform/win32/native.h"

#include <commctrl.h>  // after windows.h, which it relies on

using win32::narrow;
using win32::widen;

namespace plat {

// Registers the common control classes the windows use.
int initPlatform() {
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                   ICC_UPDOWN_CLASS | ICC_BAR_CLASSES;
  return InitCommonControlsEx(&controls) ? 1 : 0;
}

// Ends the process with the exit code.
void endProcess(int code) { ExitProcess(static_cast<UINT>(code)); }

// Creates the named semaphore (initial count 0, maximum 1); returns 1 when it
// already existed, that is when another instance holds the name. The handle
// is deliberately never closed: it marks this instance until the process ends.
int acquireSingleInstance(const std::string& name) {
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, widen(name).c_str());
  if (!semaphore) return 0;
  return GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
}

int userLanguageId() { return GetUserDefaultLangID(); }

namespace {

// One GetProfileStringW call with a buffer that grows until the answer fits.
// NOTE: a truncated answer comes back as size - 1 characters for one value
// and size - 2 for a list of keys (which ends in two zeros).
std::wstring profileString(const wchar_t* section, const wchar_t* key, const wchar_t* fallback) {
  std::vector<wchar_t> buffer(1024);
  for (;;) {
    DWORD size = static_cast<DWORD>(buffer.size());
    DWORD length = GetProfileStringW(section, key, fallback, buffer.data(), size);
    DWORD full = key ? size - 1 : size - 2;
    if (length < full || buffer.size() >= (1u << 20)) return std::wstring(buffer.data(), length);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

// The "mci extensions" section of win.ini: every key with its value, in order.
std::vector<std::pair<std::string, std::string>> mediaExtensions(int& found) {
  std::vector<std::pair<std::string, std::string>> list;
  const wchar_t* section = L"mci extensions";
  // The fallback cannot be a key name, so getting it back means the section is missing.
  const wchar_t* missing = L"\x01";
  std::wstring keys = profileString(section, nullptr, missing);
  if (keys == missing) {
    found = 0;
    return list;
  }
  found = 1;
  // The keys come as zero-terminated names one after the other.
  size_t start = 0;
  while (start < keys.size()) {
    size_t end = keys.find(L'\0', start);
    if (end == std::wstring::npos) end = keys.size();
    if (end > start) {
      std::wstring key = keys.substr(start, end - start);
      list.emplace_back(narrow(key), narrow(profileString(section, key.c_str(), L"")));
    }
    start = end + 1;
  }
  return list;
}

// Reads the user's message-font setting (a LOGFONTW stored as a binary value
// under HKCU\Control Panel\Desktop\WindowMetrics); returns 1 when found.
int readMessageFontSetting(const std::string& name, FontSpec& font) {
  HKEY key;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop\\WindowMetrics", 0, KEY_READ,
                    &key) != ERROR_SUCCESS)
    return 0;
  std::wstring valueName = widen(name);
  DWORD type = 0;
  DWORD size = 0;
  int ok = 0;
  if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      size >= sizeof(LOGFONTW)) {
    std::vector<BYTE> value(size);
    if (RegQueryValueExW(key, valueName.c_str(), nullptr, &type, value.data(), &size) ==
            ERROR_SUCCESS &&
        size >= sizeof(LOGFONTW)) {
      LOGFONTW record;
      std::memcpy(&record, value.data(), sizeof record);
      // The stored face name need not end in a zero.
      record.lfFaceName[LF_FACESIZE - 1] = L'\0';
      font.face = narrow(record.lfFaceName);
      font.height = record.lfHeight;
      font.weight = record.lfWeight;
      font.italic = record.lfItalic ? 1 : 0;
      font.underline = record.lfUnderline ? 1 : 0;
      font.strikeOut = record.lfStrikeOut ? 1 : 0;
      font.charSet = record.lfCharSet;
      font.quality = record.lfQuality;
      ok = 1;
    }
  }
  RegCloseKey(key);
  return ok;
}

// Asks every top-level window to turn the monitors on.
// NOTE: a plain SendMessageW broadcast waits for each window in turn, so one
// hung window (or one of this program's own threads busy without pumping)
// would block the caller for good; the time-out version skips hung windows
// and gives each of the others at most 200 ms.
void wakeMonitors() {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, static_cast<LPARAM>(-1),
                      SMTO_ABORTIFHUNG | SMTO_NORMAL, 200, &result);
}

void notice(const std::string&) {}

}  // namespace plat
