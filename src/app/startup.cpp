/*
 * Brings the program from its command line to the running main loop and takes it down again.
 * runProgram drives the steps in a fixed order: the options are parsed, the place of the settings
 * files is chosen, and language, agreement and presets follow from there. startupOptions and
 * settingsLocation carry these decisions between the steps. The windows come late, since their
 * texts and geometry need the catalog and the applied preset. exitProgram can be called early,
 * because it skips windows, icon and font that do not exist yet.
 */
#include "app/startup.h"

#include "app/ids.h"
#include "app/mainloop.h"
#include "app/images.h"
#include "app/menus.h"
#include "app/tray.h"
#include "app/windows.h"
#include "texts/settingsfile.h"
#include "base/text.h"
#include "dialogs/agreementfile.h"
#include "dialogs/messagebox.h"
#include "dialogs/textwindow.h"
#include "display/display.h"
#include "platform/dialogs.h"
#include "platform/gui.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/system.h"
#include "platform/tray.h"
#include "platform/sound.h"
#include "sound/player.h"
#include "sound/soundtable.h"
#include "texts/catalog.h"
#include "texts/languagefile.h"
#include "timer/presets.h"
#include "timer/countdown.h"
#include "timer/settings.h"
#include "timer/timeentry.h"

StartupOptions startupOptions{false, 0, false, -1};
SettingsLocation settingsLocation;

void parseCommandLine(const std::vector<std::string>& args) {
  for (const std::string& p : args) {
    if (equalsNoCase(p, "-Portable")) {
      startupOptions.portable = true;
    } else if (equalsNoCase(p, "-LicenseAgree")) {
      startupOptions.agreementGiven = 1;
    } else if (equalsNoCase(p, "-Uninstall")) {
      startupOptions.uninstall = true;
    } else if (p.size() == 9 && equalsNoCase(p.substr(0, 8), "-Preset=")) {
      // The value is exactly one character: "-Preset=7" has 9 characters and selects 7,
      // "-Preset=12" has 10 and is ignored like an unknown parameter. A character that is no digit
      // selects 0.
      const char c = p[8];
      startupOptions.presetNumber = (c >= '0' && c <= '9') ? c - '0' : 0;
    }
  }
}

std::string programTitle(int withVersion, int withSuffix, int shortForm) {
  std::string title = programText(shortForm ? 2 : 0);
  if (withVersion) title += " " + programText(4);
  if (withSuffix) title += " - " + programText(6);
  return title;
}

std::string programFolder() {
  const std::string exe = plat::programFile();
  const size_t cut = exe.find_last_of(plat::pathSeparator());
  // The separator stays in the result, so names can be appended directly.
  return cut == std::string::npos ? std::string() : exe.substr(0, cut + 1);
}

std::string portablePrefix() { return programFolder() + programTitle(0, 0, 1) + "_"; }

int detectPortable() {
  const std::string prefix = portablePrefix();
  if (isValidSettingsFile(prefix + "Language")) return 1;
  // With "-LicenseAgree" a recorded agreement beside the program does not count as a sign of a
  // portable setup; the other two files still do.
  if (startupOptions.agreementGiven == 0 && isValidSettingsFile(prefix + "LicenseAgreed")) return 1;
  return isValidSettingsFile(prefix + "Presets");
}

std::string specialFolder(int id) { return plat::specialFolder(id); }

// The per-user settings folder: the application-data folder and the program name.
static std::string perUserFolder() {
  return specialFolder(int{plat::FolderAppData}) + programTitle(0, 0, 0) + plat::pathSeparator();
}

std::string perUserPrefix() {
  // NOTE: without an application-data folder the path would start with the
  // bare program name, relative to wherever the process runs; the settings
  // then go beside the program instead.
  if (specialFolder(int{plat::FolderAppData}).empty()) return portablePrefix();
  const std::string folder = perUserFolder();
  plat::createFolder(folder);
  // Success is judged by whether the folder is there, not by the creation call, so a folder left
  // by an earlier run counts too.
  return plat::isFolder(folder) ? folder : portablePrefix();
}

void uninstallSettings() {
  // Without an application-data path the folder name would be relative, and files of an unrelated
  // folder could be deleted.
  if (!specialFolder(int{plat::FolderAppData}).empty()) {
    const std::string folder = perUserFolder();
    for (const std::string& name : plat::listFiles(folder)) plat::deleteFile(folder + name);
    plat::removeFolder(folder);
  }
  // Beside the program only the three known names are deleted, since that folder also holds the
  // program itself.
  const std::string prefix = portablePrefix();
  plat::deleteFile(prefix + "Language");
  plat::deleteFile(prefix + "LicenseAgreed");
  plat::deleteFile(prefix + "Presets");
}

void exitProgram() {
  closeProgramWindows();
  if (plat::trayIconExists(TrayIcon)) plat::removeTrayIcon(TrayIcon);
  if (messageFont) {
    plat::deleteFont(messageFont);
    messageFont = 0;
  }
  plat::endProcess(0);
}

// Where the settings files live for this run.
static void locateSettings() {
  settingsLocation.programFolder = programFolder();
  settingsLocation.settingsPrefix = startupOptions.portable ? portablePrefix() : perUserPrefix();
  settingsLocation.languageFile = settingsLocation.settingsPrefix + "Language";
  settingsLocation.agreementFile = settingsLocation.settingsPrefix + "LicenseAgreed";
  settingsLocation.presetsFile = settingsLocation.settingsPrefix + "Presets";
  plat::setCurrentFolder(settingsLocation.programFolder);
}

void runProgram(const std::vector<std::string>& args) {
  if (!plat::initPlatform()) plat::endProcess(0);
  parseCommandLine(args);
  // The titles used from here on are built from these strings, the single-instance name included.
  if (!loadProgramStrings()) fatalError("Couldn't initialize program.");
  if (plat::acquireSingleInstance(programTitle(0, 0, 0))) exitProgram();
  // The files are probed only without "-Portable". The answer must stand before locateSettings,
  // which picks the prefix from it.
  if (!startupOptions.portable) startupOptions.portable = detectPortable() != 0;
  locateSettings();

  if (startupOptions.uninstall) {
    uninstallSettings();
    // No catalog is loaded yet, so the box is titled with the program title.
    messageBoxOpen = 1;
    plat::messageBox(0, plat::BoxInfo, plat::ButtonsOk, 0, programTitle(0, 1, 0),
                     "Removed all setting files of " + programTitle(0, 0, 0) + "!");
    messageBoxOpen = 0;
    exitProgram();
  }

  readLanguageSetting();
  if (!loadLanguageCatalog()) fatalError("Couldn't initialize program.");
  messageFont = createMessageFont("MessageFont");

  // A recorded agreement lets the program go on without showing anything;
  // "-LicenseAgree" skips the step and writes nothing.
  if (startupOptions.agreementGiven != 1) {
    const int agreed = showAgreement(1, MainWindow);
    if (agreed != 1 && agreed != 2) exitProgram();
    startupOptions.agreementGiven = 1;
  }

  builtinSounds();  // builds the built-in sound list
  loadEmbeddedImages();

  loadPresets();
  // A preset from the command line goes before the selected one; -1 marks that none was given.
  applyPreset(startupOptions.presetNumber != -1 ? startupOptions.presetNumber : currentSelectedPreset());

  // Without sound output the program runs on silently; the preview stays disabled.
  if (!plat::initSound()) soundUnavailable = 1;

  // The tray menu's quick-timer entries are written each time it opens.
  buildTrayMenu();
  if (!createMainWindow()) exitProgram();
  fillMenusAtStart();
  plat::watchTaskbarRestart(MainWindow);

  // The display thread comes first: restoreViewSettings moves and shows its window, and the quick
  // panel is created with that window as its owner.
  startDisplayThread();
  restoreViewSettings(0);
  startQuickPanelThread();
  setQuickEntryIdle(1, 1);
  displayDirty = 1;
  startDisplayUpdates();
  addTrayIcon();
  if (fillQuickEntryAtStart()) startStop();

  mainLoop();
}
