/*
 * Turns live program state into text, one topic per call, and changes nothing. The location,
 * options, timer and language topics give key=value pairs, while settings and presets go through
 * the JSON writers.
 */
#include "app/query.h"

#include "app/startup.h"
#include "texts/catalog.h"
#include "base/datetime.h"
#include "timer/alarm.h"
#include "timer/countdown.h"
#include "timer/json.h"
#include "timer/settings.h"

// Quotes a value for a one-line description.
static std::string q(const std::string& s) {
  // Puts a backslash before quotes and backslashes, so a reader can find the closing quote: a"b
  // becomes "a\"b".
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
  if (what == "presets") {
    std::vector<Preset> list;
    int selected = 0;
    presetsSnapshot(list, selected);
    return presetsJson(list, selected, 0);
  }
  if (what == "timer") {
    auto moment = [](int64_t t) {
      // A negative time stands for no time and prints as a bare dash without quotes.
      return t < 0 ? std::string("-") : q(formatDate(t, "%yyyy-%mm-%dd %hh:%ii:%ss"));
    };
    // Read once, so that the printed flag and the choice to print the two times agree even if the
    // timer stops meanwhile. When it is not running, both times print as a dash.
    const int running = timerRunning;
    return "running=" + std::to_string(running) + " alarm=" + std::to_string(alarmActive.load()) +
           " busy=" + std::to_string(endActionBusy.load()) +
           " start=" + (running ? moment(startTime) : std::string("-")) +
           " target=" + (running ? moment(targetTime) : std::string("-"));
  }
  if (what == "language") return "current=" + std::to_string(currentLanguage());
  return "unknown";
}
