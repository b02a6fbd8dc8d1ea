/*
 * Edits a preset list that the caller passes in; it takes no lock itself. Position 0 is kept out
 * of searching, deleting and moving, which leaves 0 free as the result for failure.
 */
#include "timer/presetlist.h"

#include "base/text.h"
#include "timer/presets.h"

std::string cleanPresetName(const std::string& typed) {
  std::string s = isValidUtf8(typed) ? typed : utf16To8(utf8To16(typed));
  for (char& c : s) {
    // Bytes of multi-byte UTF-8 characters are 0x80 or higher, so replacing single bytes cannot
    // damage them.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  // The first trim keeps leading blanks from using up the length; the second removes a blank left
  // at the end by the cut.
  return trimBlanks(cutChars(trimBlanks(s), MaxPresetNameChars));
}

int findPresetByName(const std::vector<Preset>& list, const std::string& name) {
  const std::string wanted = lowerText(name);
  for (size_t i = 1; i < list.size(); ++i)
    if (lowerText(list[i].name) == wanted) return static_cast<int>(i);
  return 0;
}

int appendPreset(std::vector<Preset>& list, const std::string& name, const TimerSettings& s) {
  // An empty list is refused because the new preset would take position 0.
  if (list.empty() || static_cast<int>(list.size()) >= MaxPresets) return 0;
  Preset p{};
  p.number = static_cast<int8_t>(list.size());
  p.name = name;
  p.settings = s;
  list.push_back(p);
  return p.number;
}

// Every preset's number becomes its position again.
static void renumber(std::vector<Preset>& list) {
  for (size_t i = 0; i < list.size(); ++i) list[i].number = static_cast<int8_t>(i);
}

int deletePreset(std::vector<Preset>& list, int index) {
  if (index < 1 || index >= static_cast<int>(list.size())) return 0;
  list.erase(list.begin() + index);
  renumber(list);
  return 1;
}

int movePreset(std::vector<Preset>& list, int index, int dir) {
  // Moving preset 1 up gives 0 and is refused below.
  const int to = index + dir;
  if ((dir != -1 && dir != 1) || index < 1 || to < 1 || index >= static_cast<int>(list.size()) ||
      to >= static_cast<int>(list.size()))
    return 0;
  std::swap(list[index], list[to]);
  renumber(list);
  return to;
}

std::string presetLine(const Preset& p) { return std::to_string(p.number) + ")  " + p.name; }

PresetButtons presetButtons(int userCount, int selectedLine) {
  const int any = selectedLine >= 0 && selectedLine < userCount;
  return PresetButtons{userCount < MaxPresets - 1 ? 1 : 0, any, any && selectedLine > 0 ? 1 : 0,
                       any && selectedLine < userCount - 1 ? 1 : 0};
}
