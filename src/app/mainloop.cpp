#include "app/mainloop.h"

#include "app/autostart.h"
#include "app/ids.h"
#include "app/panelids.h"
#include "app/settingswindow.h"
#include "app/startup.h"
#include "app/tray.h"
#include "app/windows.h"
#include "dialogs/messagebox.h"
#include "dialogs/presetsdialog.h"
#include "dialogs/textwindow.h"
#include "display/display.h"
#include "platform/files.h"
#include "platform/gui.h"
#include "platform/tray.h"
#include "texts/catalog.h"
#include "texts/languagefile.h"
#include "timer/countdown.h"
#include "timer/panel.h"
#include "timer/presets.h"
#include "timer/settings.h"

// Menu events and shortcuts of MainWindow; the rest goes to the shared handler.
static void mainMenuEvent(int id) {
  if ((id >= 3 && id <= 12) || (id >= 60 && id <= 69)) {
    applyPresetFromMenu(id <= 12 ? id - 3 : id - 60);
    plat::activateWindow(MainWindow);
    return;
  }
  if (id >= 48 && id <= 56) {
    const int n = id - 48;
    if (n == currentLanguage()) return;
    setCurrentLanguage(n);
    writeLanguageSetting();
    showInfo(catalogText(182));
    return;
  }
  switch (id) {
    case 2:
    case 57:
      if (const int selected = currentSelectedPreset(); selected > 0) {
        readPanel();
        storeCurrentInto(selected);
        savePresets();
      }
      break;
    case 14: nextSettingsPage(); break;
    case 18: showWindowPart(MainWindow, 0, 1); break;
    case OkButton: settingsOk(); break;
    case 47:
      plat::deleteFile(settingsLocation.languageFile);
      showInfo(catalogText(182));
      break;
    case 77: showInfo(catalogText(192)); break;
    case 46: offerAutostart(); break;
    case 13:
    case 72: showInfoTopic(72); break;
    case 73: case 74: case 75: case 79: showInfoTopic(id); break;
    case 58:
    case 71:
      plat::enableWindow(MainWindow, 0);
      openPresetsDialog(id == 58 ? 1 : 0);
      plat::enableWindow(MainWindow, 1);
      break;
    case 78:
      plat::enableWindow(MainWindow, 0);
      showAgreement(0, MainWindow);
      plat::enableWindow(MainWindow, 1);
      break;
    default: sharedMenuHandler(id); break;
  }
}

// Clicks on the tray icon. While a message box, an information topic or the
// agreement is on screen the icon ignores every click.
static void trayEvent(int what, uint64_t at) {
  if (messageBoxOpen || infoDialogOpen || agreementDialogOpen) return;
  const uint64_t quietUntil = trayQuietUntil;
  if (quietUntil && at <= quietUntil) return;
  switch (what) {
    case plat::TrayLeftDown: plat::activateWindow(DisplayWindow); break;
    case plat::TrayLeftDouble:
      if (!quickPanelVisible) {
        showWindowPart(QuickPanel, 1, 1, 0, 1);
        plat::activateWindow(QuickPanel);
      } else {
        showWindowPart(QuickPanel, 0, 1);
      }
      break;
    case plat::TrayRightDown: showWindowPart(TrayMenu, 1, 0, MainWindow, 0); break;
    case plat::TrayMiddleDown: startStop(); break;
    default: break;  // a right double-click does nothing
  }
}

// The shell restarted: the icon comes back with the idle image and the bare
// title; the countdown puts the time back into the tooltip within a second.
static void taskbarCreated() {
  forgetTrayIcon(TrayImageIdle);
  plat::addTrayIcon(MainWindow, TrayIcon, TrayImageIdle);
  setTrayText(std::string());
  if (timerRunning) setTrayState(TrayRunning);
}

int serveBackgroundEvent(const plat::Event& ev) {
  switch (ev.type) {
    case plat::EventCustom:
      if (ev.detail == CustomEventSetState) plat::setControlState(MainWindow, ev.control, ev.value);
      return 1;
    case plat::EventTray:
      if (ev.control == TrayIcon) trayEvent(ev.detail, ev.time);
      return 1;
    case plat::EventTaskbarCreated: taskbarCreated(); return 1;
    case plat::EventDisplayChanged: displayDirty = 1; return 1;
    default: return 0;
  }
}

// The main thread's loop. It does nothing between events, so it waits for
// the next one without a time-out and sleeps while nothing happens.
void mainLoop() {
  for (;;) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, -1)) continue;
    if (serveBackgroundEvent(ev)) continue;
    switch (ev.type) {
      case plat::EventMenu: mainMenuEvent(ev.control); break;
      case plat::EventControl:
        if (ev.window == MainWindow) settingsControlEvent(ev.control, ev.detail);
        break;
      case plat::EventClose:
        if (ev.window == MainWindow) {
          showWindowPart(MainWindow, 0, 1);
          restoreViewSettings(1);
        }
        break;
      default: break;
    }
  }
}
