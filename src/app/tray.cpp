#include "app/tray.h"

#include "app/ids.h"
#include "app/startup.h"
#include "base/text.h"
#include "platform/gui.h"
#include "platform/tray.h"

void addTrayIcon() {
  plat::addTrayIcon(MainWindow, TrayIcon, TrayImageIdle);
  setTrayText(std::string());
}

void setTrayText(const std::string& text) {
  const std::string title = text.empty() ? programTitle(0, 1, 0) : text + " - " + programTitle(0, 1, 0);
  plat::setWindowTitle(DisplayWindow, title);
  if (plat::trayIconExists(TrayIcon)) plat::setTrayTooltip(TrayIcon, cutChars(title, 63));
}

void setTrayState(int state) {
  const int image = state == TrayRunning ? TrayImageRunning
                    : state == TrayAlarm ? TrayImageAlarm
                                         : TrayImageIdle;
  plat::setTrayImage(TrayIcon, image);
}

int showBalloon(const std::string& text, int icon, int realtime) {
  return plat::showTrayBalloon(TrayIcon, cutChars(programTitle(0, 1, 0), 63), cutChars(text, 255),
                               icon, realtime);
}
