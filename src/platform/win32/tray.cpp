// The notification-area icon on Windows (Shell_NotifyIconW): image,
// tooltip, balloons; its mouse messages come to the window it belongs to.
#include <map>
#include <mutex>

#include "platform/tray.h"
#include "platform/win32/native.h"

#include <shellapi.h>  // after windows.h, which it relies on

using win32::widen;

namespace {

struct TrayRecord {
  HWND hwnd;
  int image;
};

std::mutex trayMutex;
std::map<int, TrayRecord> icons;  // guarded by trayMutex

HICON iconFor(int image) {
  HICON icon = win32::imageIcon(image);
  return icon ? icon : win32::programIcon();
}

// The notification record of an existing icon, with no fields chosen yet.
int baseRecord(int icon, NOTIFYICONDATAW& data) {
  std::lock_guard<std::mutex> g(trayMutex);
  auto it = icons.find(icon);
  if (it == icons.end()) return 0;
  data = NOTIFYICONDATAW{};
  data.cbSize = sizeof data;
  data.hWnd = it->second.hwnd;
  data.uID = static_cast<UINT>(icon);
  return 1;
}

}  // namespace

namespace plat {

int addTrayIcon(int window, int icon, int image) {
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return 0;
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = hwnd;
  data.uID = static_cast<UINT>(icon);
  data.uFlags = NIF_MESSAGE | NIF_ICON;
  data.uCallbackMessage = win32::trayMessage;
  data.hIcon = iconFor(image);
  // An icon that is still there (added twice) takes the new image instead.
  if (!Shell_NotifyIconW(NIM_ADD, &data) && !Shell_NotifyIconW(NIM_MODIFY, &data)) return 0;
  std::lock_guard<std::mutex> g(trayMutex);
  icons[icon] = TrayRecord{hwnd, image};
  return 1;
}

void removeTrayIcon(int icon) {
  NOTIFYICONDATAW data;
  if (!baseRecord(icon, data)) return;
  Shell_NotifyIconW(NIM_DELETE, &data);
  std::lock_guard<std::mutex> g(trayMutex);
  icons.erase(icon);
}

int trayIconExists(int icon) {
  std::lock_guard<std::mutex> g(trayMutex);
  return icons.count(icon) ? 1 : 0;
}

void setTrayImage(int icon, int image) {
  NOTIFYICONDATAW data;
  if (!baseRecord(icon, data)) return;
  data.uFlags = NIF_ICON;
  data.hIcon = iconFor(image);
  Shell_NotifyIconW(NIM_MODIFY, &data);
  std::lock_guard<std::mutex> g(trayMutex);
  auto it = icons.find(icon);
  if (it != icons.end()) it->second.image = image;
}

void setTrayTooltip(int icon, const std::string& text) {
  NOTIFYICONDATAW data;
  if (!baseRecord(icon, data)) return;
  data.uFlags = NIF_TIP;
  // NOTE: the notification area shows at most 63 characters (the field of
  // the version-2 record); lstrcpynW cuts and keeps the terminating zero.
  lstrcpynW(data.szTip, widen(text).c_str(), 64);
  Shell_NotifyIconW(NIM_MODIFY, &data);
}

int showTrayBalloon(int icon, const std::string& title, const std::string& text, int balloonIcon,
                    int realtime) {
  NOTIFYICONDATAW data;
  if (!baseRecord(icon, data)) return 0;
  data.uFlags = NIF_INFO | (realtime ? NIF_REALTIME : 0);
  lstrcpynW(data.szInfo, widen(text).c_str(), 256);
  lstrcpynW(data.szInfoTitle, widen(title).c_str(), 64);
  data.uTimeout = 3;
  switch (balloonIcon) {
    case BalloonInfo: data.dwInfoFlags = NIIF_INFO; break;
    case BalloonWarning: data.dwInfoFlags = NIIF_WARNING; break;
    case BalloonError: data.dwInfoFlags = NIIF_ERROR; break;
    default: data.dwInfoFlags = NIIF_NONE; break;
  }
  return Shell_NotifyIconW(NIM_MODIFY, &data) ? 1 : 0;
}

}  // namespace plat
