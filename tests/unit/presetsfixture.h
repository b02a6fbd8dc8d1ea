// Builders of presets-file bytes for the tests and the fuzz seeds: the
// settings-file header of any version, records as each file version stores
// them, and a sample preset whose every field differs from the defaults.
// Written from the file layout, not from the program's writer, so the tests
// compare the two.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "texts/catalog.h"
#include "timer/settings.h"

inline std::string bytesFromHex(const char* hex) {
  std::string out;
  for (const char* p = hex; *p;) {
    if (*p == ' ') {
      ++p;
      continue;
    }
    out += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    p += 2;
  }
  return out;
}

inline void putInt(std::string& out, int64_t v, int width) {
  for (int i = 0; i < width; ++i) out += static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
}

// A settings-file header with the given identification line, version and bytes.
inline std::string header(const std::string& name, float version, int a = 1, int b = 1) {
  std::string out = name + "\n";
  uint32_t bits;
  std::memcpy(&bits, &version, 4);
  putInt(out, bits, 4);
  putInt(out, a, 1);
  putInt(out, b, 1);
  return out;
}

inline std::string currentHeader() { return header(programText(2), 2.6f); }

// Version (times 100) since which a record stores a field, and the value
// records of older files get.
struct FieldSince {
  const char* name;
  int version;
  int older;
};
inline const FieldSince sinceTable[] = {{"gradientMiddle", 230, 100},     {"lockDisplayPosition", 240, 0},
                                        {"raiseDisplayOnAlarm", 210, 1}, {"notifyFlags", 250, 10},
                                        {"preAlarmMinutes", 250, 5},     {"showAlarmWindow", 250, 1}};
inline const FieldSince* sinceOf(const char* name) {
  for (const FieldSince& s : sinceTable)
    if (std::strcmp(s.name, name) == 0) return &s;
  return nullptr;
}

// A record as a file of version v stores it; files before 2.5 end each
// record with one spare byte.
inline std::string record(const Preset& p, int v, int spare = 0x55) {
  std::string out;
  putInt(out, 0xFEED, 4);
  putInt(out, p.number, 1);
  out += p.name + "\n";
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    const FieldSince* since = sinceOf(f.name);
    if (since && since->version > v) continue;
    if (f.text) out += p.settings.*f.text + "\n";
    else putInt(out, fieldValue(p.settings, f), f.width);
  }
  if (v < 250) putInt(out, spare, 1);
  return out;
}

// What reading a record of version v gives: the fields it lacks hold the older values.
inline TimerSettings asReadFrom(TimerSettings s, int v) {
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const FieldSince* since = sinceOf(fields[i].name);
    if (since && since->version > v) setFieldValue(s, fields[i], since->older);
  }
  return s;
}

// A preset whose every field differs from the defaults and from the values
// older files get, with UTF-8 texts and negative numbers.
inline Preset sample(int n) {
  Preset p{static_cast<int8_t>(n), "K\xC3\xBC" "che " + std::to_string(n), TimerSettings{}};
  TimerSettings& s = p.settings;
  s.alarmRepeatMode = 2;
  s.alarmRepeatCount = static_cast<int8_t>(7 + n);
  s.restartAfterAlarm = 1;
  s.restartMinutes = 15;
  s.endAction = 3;
  s.messageText = "Tea is ready \xE2\x98\x95";
  s.programPath = "C:\\Tools\\run.exe";
  s.programArguments = "-x \"a b\"";
  s.confirmStandby = 1;
  s.confirmHibernate = 1;
  s.confirmShutdown = 0;
  s.soundSource = 2;
  s.builtinSoundIndex = 12;
  s.soundFile = "Sounds\\Glocke \xC3\xBC.ogg";
  s.soundVolume = 55;
  s.soundBalance = 3;
  s.limitSoundDuration = 0;
  s.soundDurationSeconds = 321;
  s.dialCentreColour = 0x11223344;
  s.dialEdgeColour = 0x55667788;
  s.dialMarkColour = 0x99AABBCC;
  s.targetColour = 0xDDEEFF01;
  s.gradientMiddle = 150;
  s.showProgressRing = 0;
  s.showTargetHands = 1;
  s.showRemainingText = 1;
  s.displayX = -1234;
  s.displayY = -5;
  s.displaySize = 300;
  s.lockDisplayPosition = 1;
  s.showDisplay = 0;
  s.keepOnTop = 1;
  s.hideTaskbarButton = 0;
  s.raiseDisplayOnAlarm = 0;
  s.notifyFlags = 7;
  s.preAlarmMinutes = 12;
  s.startMode = 2;
  s.startMinutes = 700;
  s.startHour = 13;
  s.startMinute = 45;
  s.autoStart = 1;
  s.wakeFromSleep = 0;
  s.showAlarmWindow = 0;
  return p;
}
