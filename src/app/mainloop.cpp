#include "app/mainloop.h"

#include "app/ids.h"
#include "app/startup.h"
#include "app/windows.h"
#include "dialogs/messagebox.h"
#include "dialogs/presetsdialog.h"
#include "dialogs/textwindow.h"
#include "platform/files.h"
#include "platform/gui.h"
#include "texts/catalog.h"
#include "texts/languagefile.h"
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
        storeCurrentInto(selected);
        savePresets();
      }
      break;
    case 18: showWindowPart(MainWindow, 0, 1); break;
    case 47:
      plat::deleteFile(settingsLocation.languageFile);
      showInfo(catalogText(182));
      break;
    case 77: showInfo(catalogText(192)); break;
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
    // The settings pages and the autostart entry come with their windows.
    case 14: case 46: break;
    default: sharedMenuHandler(id); break;
  }
}

void mainLoop() {
  for (;;) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, 100)) continue;
    switch (ev.type) {
      case plat::EventCustom:
        if (ev.detail == CustomEventSetState) plat::setControlState(MainWindow, ev.control, ev.value);
        break;
      case plat::EventMenu: mainMenuEvent(ev.control); break;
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
