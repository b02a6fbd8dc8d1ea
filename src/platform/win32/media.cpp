// The text-command media interface of Windows (winmm's command strings).
#include "platform/media.h"

#include "platform/win32/native.h"

#include <mmsystem.h>  // after windows.h, which it relies on

namespace plat {

// Sends the command with no notification window; a reply buffer of 260
// characters is passed only when the caller asks for the reply. Returns the
// command's error value (0 for success).
int mediaCommand(const std::string& command, std::string* reply) {
  const std::wstring text = win32::widen(command);
  if (!reply) return static_cast<int>(mciSendStringW(text.c_str(), nullptr, 0, nullptr));
  wchar_t buffer[260] = {};
  const MCIERROR status = mciSendStringW(text.c_str(), buffer, 260, nullptr);
  buffer[259] = L'\0';
  *reply = win32::narrow(buffer);
  return static_cast<int>(status);
}

}  // namespace plat
