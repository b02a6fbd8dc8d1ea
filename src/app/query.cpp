#include "app/query.h"

#include "app/startup.h"
#include "texts/catalog.h"
#include "timer/json.h"
#include "timer/settings.h"

// Quotes a value for a one-line description.
static std::string q(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string describeState(const std::string& what) {
  if (what == "location") {
    const SettingsLocation& l = settingsLocation;
    return "programFolder=" + q(l.programFolder) + " settingsPrefix=" + q(l.settingsPrefix) +
           " languageFile=" + q(l.languageFile) + " agreementFile=" + q(l.agreementFile) +
           " presetsFile=" + q(l.presetsFile);
  }
  if (what == "options") {
    const StartupOptions& o = startupOptions;
    return "portable=" + std::to_string(o.portable) +
           " agreementGiven=" + std::to_string(o.agreementGiven) +
           " uninstall=" + std::to_string(o.uninstall) +
           " presetNumber=" + std::to_string(o.presetNumber);
  }
  if (what == "settings") return settingsJson(currentSettings());
  if (what == "presets") return presetsJson(presets, selectedPreset, 0);
  if (what == "language") return "current=" + std::to_string(currentLanguage());
  return "unknown";
}
