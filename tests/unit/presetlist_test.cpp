// Editing the presets list: numbers follow positions, names are found
// regardless of case, the dialog's buttons follow the list, typed names are
// made fit for the presets file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timer/presetlist.h"
#include "timer/presets.h"
#include "timer/settings.h"

namespace {

// Preset 0 and user presets named after their given names, each with a
// distinct displaySize so that a moved preset can be told by its settings.
std::vector<Preset> listOf(const std::vector<std::string>& names) {
  std::vector<Preset> list{factoryPreset()};
  for (const std::string& n : names) {
    TimerSettings s = factoryPreset().settings;
    s.displaySize = static_cast<int16_t>(100 + list.size());
    appendPreset(list, n, s);
  }
  return list;
}

// "number:name:displaySize" of each user preset.
std::vector<std::string> describe(const std::vector<Preset>& list) {
  std::vector<std::string> out;
  for (size_t i = 1; i < list.size(); ++i)
    out.push_back(std::to_string(list[i].number) + ":" + list[i].name + ":" +
                  std::to_string(list[i].settings.displaySize));
  return out;
}

TEST(PresetEditing, DeletingRenumbersThePresetsAfterIt) {
  std::vector<Preset> list = listOf({"a", "b", "c", "d"});
  ASSERT_EQ(deletePreset(list, 2), 1);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"1:a:101", "2:c:103", "3:d:104"}));
  EXPECT_EQ(list[0].number, 0);
  EXPECT_EQ(deletePreset(list, 0), 0) << "the factory preset stays";
  EXPECT_EQ(deletePreset(list, 4), 0);
  EXPECT_EQ(list.size(), 4u);
}

TEST(PresetEditing, MovingSwapsNeighboursAndTheirNumbers) {
  std::vector<Preset> list = listOf({"a", "b", "c"});
  EXPECT_EQ(movePreset(list, 3, -1), 2);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"1:a:101", "2:c:103", "3:b:102"}));
  EXPECT_EQ(movePreset(list, 1, 1), 2);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"1:c:103", "2:a:101", "3:b:102"}));
  // The ends: the first line cannot go up (over preset 0), the last not down.
  EXPECT_EQ(movePreset(list, 1, -1), 0);
  EXPECT_EQ(movePreset(list, 3, 1), 0);
  EXPECT_EQ(movePreset(list, 0, 1), 0);
  EXPECT_EQ(describe(list), (std::vector<std::string>{"1:c:103", "2:a:101", "3:b:102"}));
}

TEST(PresetEditing, AppendingStopsAtNinePresets) {
  std::vector<Preset> list = listOf({"1", "2", "3", "4", "5", "6", "7", "8"});
  EXPECT_EQ(appendPreset(list, "ninth", factoryPreset().settings), 9);
  EXPECT_EQ(appendPreset(list, "tenth", factoryPreset().settings), 0);
  EXPECT_EQ(list.size(), static_cast<size_t>(MaxPresets));
  EXPECT_EQ(presetLine(list[9]), "9)  ninth");
}

TEST(PresetEditing, NamesAreFoundRegardlessOfCase) {
  const std::vector<Preset> list = listOf({"Kitchen", "Äpfel", "Kitchen 2"});
  EXPECT_EQ(findPresetByName(list, "kITCHEN"), 1);
  EXPECT_EQ(findPresetByName(list, "äPFEL"), 2);
  EXPECT_EQ(findPresetByName(list, "kitchen 2"), 3);
  EXPECT_EQ(findPresetByName(list, "Kitchen2"), 0);
  EXPECT_EQ(findPresetByName(list, factoryPreset().name), 0) << "preset 0 is never overwritten";
}

TEST(PresetEditing, ButtonsFollowTheListAndItsSelection) {
  struct Case {
    int count, line;
    PresetButtons expected;
  };
  const Case cases[] = {
      {3, -1, {1, 0, 0, 0}},  // nothing selected
      {3, 0, {1, 1, 0, 1}},   // first line: no up
      {3, 1, {1, 1, 1, 1}},
      {3, 2, {1, 1, 1, 0}},   // last line: no down
      {1, 0, {1, 1, 0, 0}},   // the only line moves nowhere
      {9, 4, {0, 1, 1, 1}},   // a full list takes no more
      {0, -1, {1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const PresetButtons b = presetButtons(c.count, c.line);
    EXPECT_EQ(b.add, c.expected.add) << c.count << " " << c.line;
    EXPECT_EQ(b.remove, c.expected.remove) << c.count << " " << c.line;
    EXPECT_EQ(b.up, c.expected.up) << c.count << " " << c.line;
    EXPECT_EQ(b.down, c.expected.down) << c.count << " " << c.line;
  }
}

TEST(PresetEditing, TypedNamesAreMadeFitForTheFile) {
  const std::string longName(400, 'x');
  struct Case {
    std::string typed, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"   \t  ", ""},                        // all blanks: nothing left, the add ends
      {"  Tea  ", "Tea"},
      {"Two\r\nlines", "Two  lines"},         // a line break would split the record
      {std::string("Nul\0byte", 8), "Nul byte"},
      {"Tab\there", "Tab here"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},         // malformed UTF-8 is repaired
      {longName, std::string(MaxPresetNameChars, 'x')},
      {"\n\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(cleanPresetName(c.typed), c.expected) << c.typed;
}

TEST(PresetEditing, CleanedNamesSurviveTheFile) {
  std::vector<Preset> list = listOf({"a"});
  const std::string name = cleanPresetName("Line\none\r\0x" + std::string(300, 'y'));
  appendPreset(list, name, factoryPreset().settings);
  std::vector<Preset> back;
  int selected = -1;
  presetsFromBytes(presetsToBytes(list, 2), back, selected);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[2].name, name);
  EXPECT_EQ(back[2].settings, list[2].settings) << "the record is read back whole";
  EXPECT_EQ(selected, 2);
}

}  // namespace
