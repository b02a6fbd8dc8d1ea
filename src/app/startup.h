// Start-up: command line, single instance, settings location, uninstall, and
// the one way out of the program.
#pragma once
#include <string>
#include <vector>

struct StartupOptions {
  bool portable;
  int agreementGiven;
  bool uninstall;
  int presetNumber;  // list position 0..9, -1 none
};

struct SettingsLocation {
  std::string programFolder;   // ends in the path separator
  std::string settingsPrefix;  // per-user folder, or programFolder + short name + "_"
  std::string languageFile;
  std::string agreementFile;
  std::string presetsFile;
};

extern StartupOptions startupOptions;
extern SettingsLocation settingsLocation;

// Fills startupOptions from the parameters (without the program name).
void parseCommandLine(const std::vector<std::string>& args);
// Program title: short form (entry 2) or name (entry 0), optionally with
// " " + version and " - " + suffix.
std::string programTitle(int withVersion, int withSuffix, int shortForm);
// Folder of the program's own file, ending in the separator.
std::string programFolder();
// programFolder + short name + "_".
std::string portablePrefix();
// 1 when a valid settings file lies beside the program.
int detectPortable();
// Special folder path ending in the separator, or empty.
std::string specialFolder(int id);
// The per-user settings folder (created), or the portable prefix when it cannot be made.
std::string perUserPrefix();
// Deletes the settings of both locations.
void uninstallSettings();
// Closes the windows, removes the tray icon and ends the process with code 0.
[[noreturn]] void exitProgram();

// The whole start-up sequence, then the main event loop; never returns.
[[noreturn]] void runProgram(const std::vector<std::string>& args);
