#include "app/tray.h"

#include <mutex>

#include "app/ids.h"
#include "app/startup.h"
#include "base/text.h"
#include "platform/gui.h"
#include "platform/tray.h"

namespace {

// What the icon shows now, so that the shell is asked only for changes. The
// countdown thread and the main thread both set them.
std::mutex shownMutex;
std::string shownTooltip;  // guarded by shownMutex
int shownImage = 0;        // guarded by shownMutex

}  // namespace

void addTrayIcon() {
  forgetTrayIcon(TrayImageIdle);
  plat::addTrayIcon(MainWindow, TrayIcon, TrayImageIdle);
  setTrayText(std::string());
}

void forgetTrayIcon(int image) {
  std::lock_guard<std::mutex> g(shownMutex);
  shownTooltip.clear();
  shownImage = image;
}

void setTrayText(const std::string& text) {
  const std::string title = text.empty() ? programTitle(0, 1, 0) : text + " - " + programTitle(0, 1, 0);
  plat::setWindowTitle(DisplayWindow, title);
  if (!plat::trayIconExists(TrayIcon)) return;
  const std::string tip = cutChars(title, 63);
  std::lock_guard<std::mutex> g(shownMutex);
  if (tip == shownTooltip) return;
  shownTooltip = tip;
  plat::setTrayTooltip(TrayIcon, tip);
}

void setTrayState(int state) {
  const int image = state == TrayRunning ? TrayImageRunning
                    : state == TrayAlarm ? TrayImageAlarm
                                         : TrayImageIdle;
  std::lock_guard<std::mutex> g(shownMutex);
  if (image == shownImage) return;
  shownImage = image;
  plat::setTrayImage(TrayIcon, image);
}

int showBalloon(const std::string& text, int icon, int realtime) {
  return plat::showTrayBalloon(TrayIcon, cutChars(programTitle(0, 1, 0), 63), cutChars(text, 255),
                               icon, realtime);
}
