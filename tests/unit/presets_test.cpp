// The presets file: exact bytes, round trips, files of older versions,
// unusable and damaged files, and saving in one step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/startup.h"
#include "platform/files.h"
#include "texts/catalog.h"
#include "timer/presets.h"
#include "timer/settings.h"
#include "presetsfixture.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

// Starts selected at -5, so the check on 0 proves that defaultPresets sets it. The list returned
// is the yardstick for files that cannot be used.
std::vector<Preset> defaultList() {
  std::vector<Preset> list;
  int selected = -5;
  defaultPresets(list, selected);
  EXPECT_EQ(selected, 0);
  return list;
}

// What one read gave. The -99 is a selection no test expects, so a reader that leaves selected
// untouched is noticed.
struct Loaded {
  std::vector<Preset> list;
  int selected = -99;
};

// Reads straight from memory, with no file and without touching the global presets.
Loaded parse(const std::string& bytes) {
  Loaded l;
  presetsFromBytes(bytes, l.list, l.selected);
  return l;
}

TEST(PresetsFile, ExactBytes) {
  // Element 0 adds no bytes to the file. The record stores the number the preset holds, 3,
  // although its position in the list is 1.
  const std::vector<Preset> list = {factoryPreset(), Preset{3, "X", builtinPreset(3).settings}};
  const std::string expected =
      "Tallbell\n" +
      bytesFromHex(
          "66662640 01 01"  // version 2.6, the two bytes
          " 03"             // selectedPreset
          " EDFE0000 03 580A"                                         // marker, number, name
          " 01 01 00 05 05 0A 0A 0A 00 00 01 03 1E 0A 4B 0A 01 0A00"  // through soundDurationSeconds
          " EEEEEE90 CCCCCC40 656565FF 8F000080 6400 01 00 00"        // colours through showRemainingText
          " 0000 0000 8C00 00 00 00 01 01 00 05"                      // display through preAlarmMinutes
          " 00 0000 00 00 00 01 00");                                 // start mode through showAlarmWindow
  EXPECT_EQ(presetsToBytes(list, 3), expected);
  // In numbers: 15 bytes of header (9 for the name line, 4 for the version, 2 more), 1 for the
  // selection, 62 of marker, number and numeric fields, 2 for "X" with its line feed, and 4 line
  // feeds that end the four empty texts: 84 in all.
  EXPECT_EQ(expected.size(), currentHeader().size() + 1 + 62 + 2 + 4) << "62 bytes without the texts";
}

TEST(PresetsFile, RoundTripThroughTheFile) {
  TempFolder temp;
  // The numbers have to equal the positions 1 to 3, because reading numbers the presets by
  // position and the lists are compared whole.
  const std::vector<Preset> list = {factoryPreset(), sample(1), sample(2), builtinPreset(3)};

  // savePresets and loadPresets work on globals, so their values are kept here and put back at the
  // end for tests that run later in the same process.
  const std::string savedFile = settingsLocation.presetsFile;
  const std::vector<Preset> savedPresets = presets;
  const int savedSelected = selectedPreset;
  settingsLocation.presetsFile = temp.folder() + "Presets";
  presets = list;
  selectedPreset = -2;
  EXPECT_EQ(savePresets(), 1);
  // Both globals are spoiled between saving and loading, so the values checked below can only come
  // from the file.
  presets.clear();
  selectedPreset = 7;
  loadPresets();
  EXPECT_EQ(presets, list);
  EXPECT_EQ(selectedPreset, -2) << "selectedPreset is a signed byte";

  std::string bytes;
  ASSERT_EQ(plat::readFile(settingsLocation.presetsFile, bytes), 1);
  EXPECT_EQ(bytes, presetsToBytes(list, -2));
  EXPECT_EQ(bytes.find(factoryPreset().name), std::string::npos) << "preset 0 is never written";

  settingsLocation.presetsFile = savedFile;
  presets = savedPresets;
  selectedPreset = savedSelected;
}

// Each file holds two records: if the reader got the length of the first wrong, by a missing field
// or the spare byte before 2.5, the second marker would not be found and the list would be too
// short.
TEST(PresetsFile, OlderVersions) {
  const struct {
    float version;
    int v;
  } versions[] = {{2.0f, 200}, {2.1f, 210}, {2.11f, 211}, {2.2f, 220}, {2.3f, 230}, {2.4f, 240}, {2.5f, 250}};
  for (const auto& version : versions) {
    const std::string bytes = header(programText(2), version.version) + bytesFromHex("02") +
                              record(sample(1), version.v) + record(sample(2), version.v);
    const Loaded l = parse(bytes);
    ASSERT_EQ(l.list.size(), 3u) << version.v;
    EXPECT_EQ(l.selected, 2);
    EXPECT_EQ(l.list[0], factoryPreset());
    for (int n = 1; n <= 2; ++n) {
      // Only fields newer than the file take the older value. At 2.3, for example, gradientMiddle
      // keeps the sample's 150, while lockDisplayPosition, stored since 2.4, becomes 0.
      const Preset expected{static_cast<int8_t>(n), sample(n).name, asReadFrom(sample(n).settings, version.v)};
      EXPECT_EQ(l.list[n], expected) << "version " << version.v << " record " << n;
    }
  }
  // The older values themselves, spelled out for 2.0 and 2.2.
  const TimerSettings v200 = parse(header(programText(2), 2.0f) + bytesFromHex("01") + record(sample(1), 200)).list[1].settings;
  EXPECT_EQ(v200.gradientMiddle, 100);
  EXPECT_EQ(v200.lockDisplayPosition, 0);
  EXPECT_EQ(v200.raiseDisplayOnAlarm, 1);
  EXPECT_EQ(v200.notifyFlags, 10);
  EXPECT_EQ(v200.preAlarmMinutes, 5);
  EXPECT_EQ(v200.showAlarmWindow, 1);
  // Unlike the values above, this 0 is no fallback: every version stores the field, and the sample
  // holds 0.
  EXPECT_EQ(v200.wakeFromSleep, 0);
  const TimerSettings v220 = parse(header(programText(2), 2.2f) + bytesFromHex("01") + record(sample(1), 220)).list[1].settings;
  // Stored since 2.1, so a 2.2 file keeps the sample's 0 where the 2.0 file above gave 1.
  EXPECT_EQ(v220.raiseDisplayOnAlarm, 0);
  EXPECT_EQ(v220.gradientMiddle, 100);
}

TEST(PresetsFile, UnusableFilesGiveTheBuiltinPresets) {
  // A good selection and record, so that in the cases using it the header alone decides. Were such
  // a file accepted, selected would be 1 instead of 0.
  const std::string body = bytesFromHex("01") + record(sample(1), 260);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut inside the header", "Tallbell\n\x66\x66"},
      {"name in other letter case", header("tallbell", 2.6f) + body},
      {"foreign name", header("Other", 2.6f) + body},
      {"version 2.45", header("Tallbell", 2.45f) + body},
      {"newer version", header("Tallbell", 2.7f) + body},
      {"version 1.0", header("Tallbell", 1.0f) + body},
      {"not a number", header("Tallbell", std::nanf("")) + body},
      {"infinite", header("Tallbell", INFINITY) + body},
      {"huge", header("Tallbell", 3e38f) + body},
      {"second byte 2", header("Tallbell", 2.6f, 1, 2) + body},
      {"old version, first byte 0", header("Tallbell", 2.0f, 0, 1) + body},
      {"garbage", std::string(200, '\xFE')},
  };
  for (const auto& c : cases) {
    const Loaded l = parse(c.bytes);
    EXPECT_EQ(l.list, defaultList()) << c.what;
    EXPECT_EQ(l.selected, 0) << c.what;
  }
  TempFolder temp;
  Loaded missing;
  loadPresetsFrom(temp.folder() + "Presets", missing.list, missing.selected);
  EXPECT_EQ(missing.list, defaultList());
  EXPECT_EQ(missing.selected, 0);
}

// With a usable header but no complete marker, the list is preset 0 alone and the builtin presets
// do not return. A missing selection byte reads as 0, and FF as -1 because the byte is signed.
TEST(PresetsFile, HeaderWithoutRecords) {
  const struct {
    std::string bytes;
    int selected;
  } cases[] = {
      {currentHeader(), 0},
      {currentHeader() + bytesFromHex("05"), 5},
      {currentHeader() + bytesFromHex("FF"), -1},
      {currentHeader() + bytesFromHex("03 EDFE00"), 3},
      {header("Tallbell", 2.0f), 0},
      {header("Tallbell", 2.5f) + bytesFromHex("04"), 4},
  };
  for (const auto& c : cases) {
    const Loaded l = parse(c.bytes);
    EXPECT_EQ(l.list, std::vector<Preset>{factoryPreset()});
    EXPECT_EQ(l.selected, c.selected);
  }
}

TEST(PresetsFile, RecordsCutShortKeepZeros) {
  const std::string first = record(sample(1), 260);
  const std::string second = record(sample(2), 260);
  // Cut after the name and the first two numbers.
  {
    // 16 bytes are the marker (4), the number (1), the name with its line feed (9, as the u umlaut
    // takes two bytes) and two one-byte fields, alarmRepeatMode and alarmRepeatCount.
    const Loaded l = parse(currentHeader() + bytesFromHex("01") + first + second.substr(0, 16));
    ASSERT_EQ(l.list.size(), 3u);
    EXPECT_EQ(l.list[1], sample(1));
    TimerSettings expected{};
    expected.alarmRepeatMode = 2;
    expected.alarmRepeatCount = 9;
    EXPECT_EQ(l.list[2], (Preset{2, sample(2).name, expected}));
    // Reading does not drop a record for its settings: this one stays in the list although
    // validateSettings answers 0.
    EXPECT_EQ(validateSettings(l.list[2].settings, 0, "", ""), 0);
  }
  // The last three bytes missing.
  {
    const Loaded l = parse(currentHeader() + bytesFromHex("01") + first + second.substr(0, second.size() - 3));
    ASSERT_EQ(l.list.size(), 3u);
    Preset expected = sample(2);
    // The last three fields take one byte each. showAlarmWindow becomes 0 and not the 1 given to
    // older files, since this header says 2.6 and the field is merely cut off.
    expected.settings.autoStart = 0;
    expected.settings.wakeFromSleep = 0;
    expected.settings.showAlarmWindow = 0;
    EXPECT_EQ(l.list[2], expected);
  }
  // Only the marker of a second record.
  {
    // Four marker bytes are enough to open a record, which gets its number from its position;
    // three, as in the test above, are not.
    const Loaded l = parse(currentHeader() + bytesFromHex("01") + first + second.substr(0, 4));
    ASSERT_EQ(l.list.size(), 3u);
    EXPECT_EQ(l.list[2], (Preset{2, "", TimerSettings{}}));
  }
  // A wrong marker ends the records.
  {
    // The first marker byte is EE instead of ED, and substr(4) drops the real marker, so the rest
    // of the record is intact but is not read.
    const Loaded l = parse(currentHeader() + bytesFromHex("01") + first + bytesFromHex("EEFE0000") + second.substr(4));
    EXPECT_EQ(l.list.size(), 2u);
  }
}

TEST(PresetsFile, NumbersFollowPositionsAndTheListStopsAtNine) {
  std::string bytes = currentHeader() + bytesFromHex("00");
  // Stored numbers that repeat, run out of order or are negative must have no influence. Of the
  // twelve records R1 to R9 are kept in file order; R10 to R12 are left out.
  const int stored[] = {7, 0, 3, 3, -1, 9, 9, 9, 1, 2, 5, 6};
  for (int i = 0; i < 12; ++i) {
    Preset p = sample(1);
    p.number = static_cast<int8_t>(stored[i]);
    p.name = "R" + std::to_string(i + 1);
    bytes += record(p, 260);
  }
  const Loaded l = parse(bytes);
  ASSERT_EQ(l.list.size(), 10u);
  for (int i = 1; i < 10; ++i) {
    EXPECT_EQ(l.list[i].number, i);
    EXPECT_EQ(l.list[i].name, "R" + std::to_string(i));
  }
}

TEST(PresetsFile, LineBreaksInTextsCannotShiftLaterFields) {
  Preset broken = sample(1);
  broken.name = "Two\nlines";
  broken.settings.messageText = "line1\r\nline2";
  broken.settings.programPath = "a\rb";
  // The length 3 is given because a plain literal would end at the NUL.
  broken.settings.soundFile = std::string("c\0d", 3);
  const std::vector<Preset> list = {factoryPreset(), broken, sample(2)};
  const Loaded l = parse(presetsToBytes(list, 1));
  ASSERT_EQ(l.list.size(), 3u);
  Preset expected = sample(1);
  // Each text comes back only up to its first CR, LF or NUL. The intact third preset shows that no
  // remainder was taken for a further field.
  expected.name = "Two";
  expected.settings.messageText = "line1";
  expected.settings.programPath = "a";
  expected.settings.soundFile = "c";
  EXPECT_EQ(l.list[1], expected);
  EXPECT_EQ(l.list[2], sample(2));
}

TEST(PresetsFile, FailedSaveWritesNothing) {
  TempFolder temp;
  // The folder "missing" is not created beforehand, and the save must not create it either.
  const std::string path = temp.folder() + "missing" + plat::pathSeparator() + "Presets";
  EXPECT_EQ(savePresetsTo(path, defaultList(), 0), 0);
  EXPECT_EQ(plat::pathExists(path), 0);
}

#ifndef _WIN32
// A save killed at any moment leaves a file that loads to exactly the old or
// the new presets, never a mixture, a cut file or none. Each round a child
// process saves the other list over and over and is killed after a delay that
// sweeps the length of a few saves, so kills land at every step of a save:
// writing the temporary file, syncing it, renaming it. Small files keep the
// thousand rounds quick.
TEST(PresetsFile, KilledDuringSaveLeavesAWholeFile) {
  TempFolder temp;
  const std::string path = temp.folder() + "Presets";
  // The lists differ in length and in selection, so a file mixing the two matches neither.
  const std::vector<Preset> lists[2] = {{factoryPreset(), sample(1)}, {factoryPreset(), sample(1), sample(2)}};
  const int selectedOf[2] = {1, 2};

  // How long one save takes on this machine, to spread the kills over it.
  const int timedSaves = 20;
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < timedSaves; ++i) ASSERT_EQ(savePresetsTo(path, lists[i % 2], selectedOf[i % 2]), 1);
  const auto took = std::chrono::steady_clock::now() - started;
  const long saveMicros =
      std::max(1L, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()) / timedSaves);

  // The last timed save has index 19, so the file now holds lists[1].
  int current = (timedSaves - 1) % 2;
  int endedOld = 0, endedNew = 0;
  for (int round = 0; round < 1000; ++round) {
    const int next = 1 - current;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop, so it cannot return into the test framework and run the
      // remaining tests a second time.
      for (;;) savePresetsTo(path, lists[next], selectedOf[next]);
    }
    // 0 to 4.9 saves, in steps of a tenth.
    usleep(static_cast<useconds_t>(round % 50 * saveMicros / 10));
    // SIGKILL cannot be caught, so the child has no chance to finish or tidy up. Whatever it
    // leaves in the folder is still there for the saves of the next round.
    kill(child, SIGKILL);
    int status = 0;
    // Waits until the child is really gone; before that it could still change the file while it is
    // being read.
    ASSERT_EQ(waitpid(child, &status, 0), child);

    std::vector<Preset> list;
    int selected = -99;
    loadPresetsFrom(path, list, selected);
    if (list == lists[next] && selected == selectedOf[next]) {
      ++endedNew;
      // The next child then writes the other list. After a round that ended old, current stays and
      // the same list is tried again, so old and new always differ.
      current = next;
    } else if (list == lists[current] && selected == selectedOf[current]) {
      ++endedOld;
    } else {
      std::string bytes;
      plat::readFile(path, bytes);
      FAIL() << "round " << round << ": the file holds neither list (" << bytes.size() << " bytes, "
             << list.size() << " presets)";
    }
  }
  // Both outcomes occur, so the kills did fall before and after saves ended.
  EXPECT_GT(endedOld, 0);
  EXPECT_GT(endedNew, 0);
}
#endif

}  // namespace
