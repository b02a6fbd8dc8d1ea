// Reading and writing the presets file.
#include "timer/presets.h"

#include <cmath>
#include <cstring>

#include "base/bytes.h"
#include "texts/settingsfile.h"
#include "app/startup.h"
#include "platform/files.h"

namespace {

// A file that passes checkHeader holds every field.
constexpr long CurrentFileVersion = 100000;

// Version (times 100) since which a record holds the field, and the value a
// record of an older file gets instead. 0: the field was always there.
int fieldSince(const SettingsField& f, int64_t& older) {
  struct Since {
    const char* name;
    int version;
    int value;
  };
  static const Since table[] = {
      {"gradientMiddle", 230, 100}, {"lockDisplayPosition", 240, 0}, {"raiseDisplayOnAlarm", 210, 1},
      {"notifyFlags", 250, 10},     {"preAlarmMinutes", 250, 5},     {"showAlarmWindow", 250, 1},
  };
  for (const Since& s : table) {
    if (std::strcmp(s.name, f.name) == 0) {
      older = s.value;
      return s.version;
    }
  }
  return 0;
}

// Older versions whose files are still read.
int isKnownOldVersion(long v) {
  return v == 200 || v == 210 || v == 211 || v == 220 || v == 230 || v == 240 || v == 250;
}

// One record after its marker, from a file of the given version (times 100).
// Reads past the end give 0 and empty texts, so a cut record is still whole.
Preset readRecord(ByteReader& r, long version) {
  Preset p{};
  p.number = static_cast<int8_t>(readSigned(r, 1));
  p.name = readLine(r);
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    int64_t older = 0;
    const int since = fieldSince(f, older);
    if (since > version) {
      setFieldValue(p.settings, f, older);
      continue;
    }
    if (f.text) p.settings.*f.text = readLine(r);
    else setFieldValue(p.settings, f, readSigned(r, f.width));
  }
  // Before 2.5 records ended in one byte that has no meaning any more.
  if (version < 250) readSigned(r, 1);
  return p;
}

// selectedPreset and the records; records end at the first missing marker.
void readBody(ByteReader& r, long version, std::vector<Preset>& list, int& selected) {
  selected = static_cast<int>(readSigned(r, 1));
  while (readSigned(r, 4) == PresetRecordMarker) {
    Preset p = readRecord(r, version);
    // Only positions 1..9 can be reached by menus, shortcuts and the command
    // line; the stored number always equals the position.
    if (static_cast<int>(list.size()) >= MaxPresets) break;
    p.number = static_cast<int8_t>(list.size());
    list.push_back(p);
  }
}

// The part of a text the format can hold: up to its first line break or zero byte.
std::string storableText(const std::string& text) {
  const size_t end = text.find_first_of(std::string("\r\n\0", 3));
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

void defaultPresets(std::vector<Preset>& list, int& selected) {
  list.clear();
  list.push_back(factoryPreset());
  for (int n = 1; n <= 3; ++n) list.push_back(builtinPreset(n));
  selected = 0;
}

void presetsFromBytes(const std::string& bytes, std::vector<Preset>& list, int& selected) {
  list.clear();
  list.push_back(factoryPreset());
  selected = 0;

  ByteReader r = byteReader(bytes);
  if (checkHeader(r)) {
    readBody(r, CurrentFileVersion, list, selected);
    return;
  }
  r = byteReader(bytes);
  const double version = static_cast<double>(headerVersion(r)) * 100.0;
  const long v = std::isfinite(version) && std::fabs(version) < 1e6 ? std::lround(version) : 0;
  if (isKnownOldVersion(v)) {
    readBody(r, v, list, selected);
    return;
  }
  defaultPresets(list, selected);
}

std::string presetsToBytes(const std::vector<Preset>& list, int selected) {
  std::string out;
  writeHeader(out);
  writeInt(out, selected, 1);
  const SettingsField* fields = settingsFields();
  for (const Preset& p : list) {
    if (p.number == 0) continue;
    writeInt(out, PresetRecordMarker, 4);
    writeInt(out, p.number, 1);
    writeLine(out, storableText(p.name));
    for (int i = 0; i < SettingsFieldCount; ++i) {
      const SettingsField& f = fields[i];
      if (f.text) writeLine(out, storableText(p.settings.*f.text));
      else writeInt(out, fieldValue(p.settings, f), f.width);
    }
  }
  return out;
}

void loadPresetsFrom(const std::string& path, std::vector<Preset>& list, int& selected) {
  std::string bytes;
  if (!plat::readFile(path, bytes)) {
    defaultPresets(list, selected);
    return;
  }
  presetsFromBytes(bytes, list, selected);
}

int savePresetsTo(const std::string& path, const std::vector<Preset>& list, int selected) {
  return plat::replaceFile(path, presetsToBytes(list, selected));
}

void loadPresets() {
  std::vector<Preset> list;
  int selected = 0;
  loadPresetsFrom(settingsLocation.presetsFile, list, selected);
  std::lock_guard<std::mutex> g(presetsMutex);
  presets = std::move(list);
  selectedPreset = selected;
}

int savePresets() {
  std::string bytes;
  {
    std::lock_guard<std::mutex> g(presetsMutex);
    bytes = presetsToBytes(presets, selectedPreset);
  }
  return plat::replaceFile(settingsLocation.presetsFile, bytes);
}
