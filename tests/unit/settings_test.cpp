// The timer settings record: defaults, built-in presets, validation,
// applying presets, resolving paths and concurrent access to the current record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "app/startup.h"
#include "platform/files.h"
#include "sound/soundtable.h"
#include "timer/settings.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

// The cast to int lets the tests write soundCount() - 1 without unsigned arithmetic. They store
// the result in an int8_t member, so the table has to stay small enough for that type.
int soundCount() { return static_cast<int>(builtinSounds().size()); }

// Names of the fields in which a differs from b.
std::set<std::string> differingFields(const TimerSettings& a, const TimerSettings& b) {
  // Works through the field table and not through the members themselves, so a member without a
  // table entry goes unnoticed here. Returning names in a set makes the result independent of
  // table order and lets a test compare it with a literal list.
  std::set<std::string> names;
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    // text is a pointer to a string member and is null for number fields. That null test decides
    // between comparing strings directly and comparing numbers through fieldValue.
    const bool same = f.text ? a.*f.text == b.*f.text : fieldValue(a, f) == fieldValue(b, f);
    if (!same) names.insert(f.name);
  }
  return names;
}

TEST(TimerSettings, FieldTableFollowsRecordOrderAndTypes) {
  // Sizing the array by SettingsFieldCount ties the list to the table. One name too many does not
  // compile, and a missing name leaves a null entry that fails EXPECT_STREQ. A new field therefore
  // has to be added here at its own position.
  const char* const order[SettingsFieldCount] = {
      "alarmRepeatMode", "alarmRepeatCount", "restartAfterAlarm", "restartMinutes", "endAction",
      "messageText", "programPath", "programArguments", "confirmStandby", "confirmHibernate",
      "confirmShutdown", "soundSource", "builtinSoundIndex", "soundFile", "soundVolume", "soundBalance",
      "limitSoundDuration", "soundDurationSeconds", "dialCentreColour", "dialEdgeColour",
      "dialMarkColour", "targetColour", "gradientMiddle", "showProgressRing", "showTargetHands",
      "showRemainingText", "displayX", "displayY", "displaySize", "lockDisplayPosition", "showDisplay",
      "keepOnTop", "hideTaskbarButton", "raiseDisplayOnAlarm", "notifyFlags", "preAlarmMinutes",
      "startMode", "startMinutes", "startHour", "startMinute", "autoStart", "wakeFromSleep",
      "showAlarmWindow"};
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    EXPECT_STREQ(f.name, order[i]) << "field " << i;
    // The comparisons yield 0 or 1, so their sum is the number of member pointers that are set.
    // With none set the field would be unreachable; with two, the code that picks a pointer could
    // read or write the wrong member.
    const int pointers = (f.i8 != nullptr) + (f.i16 != nullptr) + (f.u32 != nullptr) + (f.text != nullptr);
    EXPECT_EQ(pointers, 1) << f.name;
    // Width is the storage size in bytes, taken from whichever pointer is set. Text fields have no
    // fixed size and report 0.
    const int width = f.i8 ? 1 : f.i16 ? 2 : f.u32 ? 4 : 0;
    EXPECT_EQ(f.width, width) << f.name;
  }
  // Each field points at a different member: writing one changes only that one.
  for (int i = 0; i < SettingsFieldCount; ++i) {
    // Starting from fresh defaults in each round keeps earlier changes from piling up in the
    // difference set.
    TimerSettings s = defaultSettings();
    const SettingsField& f = fields[i];
    // The new value has to differ from the default but need not be valid, since nothing validates
    // it here. Default texts are empty, so any non-empty string will do, and adding 1 changes any
    // number.
    if (f.text) s.*f.text = "changed";
    else setFieldValue(s, f, fieldValue(s, f) + 1);
    // If two entries shared a member, writing through one would change both and the set would hold
    // two names. An entry that pointed to the wrong width or did not write at all would also miss
    // the expected single name.
    EXPECT_EQ(differingFields(s, defaultSettings()), std::set<std::string>{f.name});
  }
}

TEST(TimerSettings, FactoryDefaults) {
  const TimerSettings s = defaultSettings();
  EXPECT_EQ(s.alarmRepeatMode, 1);
  EXPECT_EQ(s.alarmRepeatCount, 3);
  EXPECT_EQ(s.restartMinutes, 5);
  EXPECT_EQ(s.confirmShutdown, 1);
  EXPECT_EQ(s.soundSource, 1);
  EXPECT_EQ(s.builtinSoundIndex, 30);
  // The default stores a position in the sound table, not a name. Checking the name as well
  // catches an insertion or reordering that leaves 30 in range but makes it mean another sound.
  EXPECT_EQ(builtinSounds()[s.builtinSoundIndex].name, "Notification 1");
  EXPECT_EQ(s.soundVolume, 75);
  EXPECT_EQ(s.soundBalance, 10);
  EXPECT_EQ(s.limitSoundDuration, 1);
  EXPECT_EQ(s.soundDurationSeconds, 10);
  EXPECT_EQ(s.dialCentreColour, 0x90EEEEEEu);
  EXPECT_EQ(s.dialEdgeColour, 0x40CCCCCCu);
  EXPECT_EQ(s.dialMarkColour, 0xFF656565u);
  EXPECT_EQ(s.targetColour, 0x8000008Fu);
  EXPECT_EQ(s.gradientMiddle, 100);
  EXPECT_EQ(s.showProgressRing, 1);
  EXPECT_EQ(s.displaySize, 140);
  EXPECT_EQ(s.showDisplay, 1);
  EXPECT_EQ(s.hideTaskbarButton, 1);
  EXPECT_EQ(s.raiseDisplayOnAlarm, 1);
  EXPECT_EQ(s.notifyFlags, 10);
  EXPECT_EQ(s.preAlarmMinutes, 5);
  EXPECT_EQ(s.wakeFromSleep, 1);
  EXPECT_EQ(s.showAlarmWindow, 1);
  // Everything not listed is 0 or empty.
  const std::set<std::string> nonZero = {
      "alarmRepeatMode", "alarmRepeatCount", "restartMinutes", "confirmShutdown", "soundSource",
      "builtinSoundIndex", "soundVolume", "soundBalance", "limitSoundDuration", "soundDurationSeconds",
      "dialCentreColour", "dialEdgeColour", "dialMarkColour", "targetColour", "gradientMiddle",
      "showProgressRing", "displaySize", "showDisplay", "hideTaskbarButton", "raiseDisplayOnAlarm",
      "notifyFlags", "preAlarmMinutes", "wakeFromSleep", "showAlarmWindow"};
  // Set equality works in both directions: a field that gains a non-zero default fails, and so
  // does a listed one that drops to 0. A changed default may thus need an edit both here and in
  // the value checks above.
  EXPECT_EQ(differingFields(s, TimerSettings{}), nonZero);
}

TEST(TimerSettings, BuiltinPresetsDifferOnlyInTheirFields) {
  const Preset zero = factoryPreset();
  EXPECT_EQ(zero.number, 0);
  EXPECT_EQ(zero.name, "Default");
  EXPECT_EQ(zero.settings, defaultSettings());

  // Entry 0 is a placeholder in this array and in names, so that the preset number can be used
  // directly as the index.
  const std::set<std::string> changed[4] = {
      {},
      {"dialCentreColour", "dialEdgeColour", "dialMarkColour", "targetColour", "showRemainingText",
       "displaySize", "lockDisplayPosition", "raiseDisplayOnAlarm"},
      {"dialCentreColour", "dialEdgeColour", "dialMarkColour", "targetColour", "gradientMiddle", "displayX",
       "displayY", "displaySize", "keepOnTop", "raiseDisplayOnAlarm"},
      {"alarmRepeatCount", "endAction", "soundSource", "showDisplay", "notifyFlags", "showAlarmWindow"}};
  const char* const names[4] = {"", "Large dial", "Small dial", "Silent hibernate"};
  for (int n = 1; n <= 3; ++n) {
    const Preset p = builtinPreset(n);
    EXPECT_EQ(p.number, n);
    EXPECT_EQ(p.name, names[n]);
    // An exact match is required, so an accidental extra change in a preset fails just like a lost
    // one.
    EXPECT_EQ(differingFields(p.settings, defaultSettings()), changed[n]) << "preset " << n;
    // Range mode ignores the two path arguments, so empty strings are enough even for a preset
    // with another action or sound source.
    EXPECT_EQ(validateSettings(p.settings, 0, "", ""), 1) << "preset " << n;
  }
  const TimerSettings one = builtinPreset(1).settings;
  EXPECT_EQ(one.dialCentreColour, 0x10FFFFFFu);
  EXPECT_EQ(one.dialEdgeColour, 0x01FFFFFFu);
  EXPECT_EQ(one.dialMarkColour, 0xA0202020u);
  EXPECT_EQ(one.targetColour, 0x504040A0u);
  EXPECT_EQ(one.displaySize, 640);
  const TimerSettings two = builtinPreset(2).settings;
  EXPECT_EQ(two.dialCentreColour, 0x20303030u);
  EXPECT_EQ(two.dialEdgeColour, 0x80FFFFFFu);
  EXPECT_EQ(two.dialMarkColour, 0xFF101010u);
  EXPECT_EQ(two.targetColour, 0x901010BBu);
  EXPECT_EQ(two.gradientMiddle, 125);
  EXPECT_EQ(two.displayX, 20);
  EXPECT_EQ(two.displayY, 90);
  EXPECT_EQ(two.displaySize, 60);
  const TimerSettings three = builtinPreset(3).settings;
  EXPECT_EQ(three.alarmRepeatCount, 1);
  EXPECT_EQ(three.endAction, 5);
  EXPECT_EQ(three.soundSource, 3);
  EXPECT_EQ(three.notifyFlags, 0);
}

// Each range-checked number field passes at both ends of its range and fails
// just outside them.
TEST(TimerSettings, RangeBoundaries) {
  const struct {
    const char* name;
    int low, high;
  } ranges[] = {
      {"alarmRepeatMode", 1, 2},     {"alarmRepeatCount", 1, 99},      {"restartAfterAlarm", 0, 1},
      {"restartMinutes", 1, 99},     {"endAction", 0, 6},              {"soundSource", 1, 3},
      {"soundVolume", 1, 100},       {"soundBalance", 0, 20},          {"limitSoundDuration", 0, 1},
      {"soundDurationSeconds", 1, 999}, {"gradientMiddle", 0, 200},    {"showProgressRing", 0, 1},
      {"showTargetHands", 0, 1},     {"showRemainingText", 0, 1},      {"displayX", -9999, 9999},
      {"displayY", -9999, 9999},     {"displaySize", 50, 999},         {"lockDisplayPosition", 0, 1},
      {"showDisplay", 0, 1},         {"keepOnTop", 0, 1},              {"hideTaskbarButton", 0, 1},
      {"raiseDisplayOnAlarm", 0, 1}, {"notifyFlags", 0, 15},           {"preAlarmMinutes", 1, 99},
      {"startMode", 0, 2},           {"startMinutes", 0, 9999},        {"startHour", 0, 99},
      {"startMinute", 0, 99},        {"autoStart", 0, 1},              {"wakeFromSleep", 0, 1},
      {"showAlarmWindow", 0, 1},
  };
  // Collects the names that have a row, so that the loop at the end can find number fields that
  // were left out of the table.
  std::set<std::string> covered;
  const SettingsField* fields = settingsFields();
  for (const auto& r : ranges) {
    const SettingsField* f = nullptr;
    for (int i = 0; i < SettingsFieldCount; ++i)
      if (std::strcmp(fields[i].name, r.name) == 0) f = &fields[i];
    // An assertion and not an expectation, because f is dereferenced below. A misspelt or renamed
    // field ends the test here instead of crashing it.
    ASSERT_NE(f, nullptr) << r.name;
    covered.insert(r.name);
    // Four probes per field. For displaySize they are 49 (fails), 50 (passes), 999 (passes) and
    // 1000 (fails), which pins both limits exactly. The outer probes must still fit the member's
    // type, or they would wrap to another value before validation sees them.
    const struct {
      int value;
      int valid;
    } probes[] = {{r.low - 1, 0}, {r.low, 1}, {r.high, 1}, {r.high + 1, 0}};
    for (const auto& probe : probes) {
      // The defaults are valid, so with one field changed the result can be put down to that field
      // alone.
      TimerSettings s = defaultSettings();
      setFieldValue(s, *f, probe.value);
      EXPECT_EQ(validateSettings(s, 0, "", ""), probe.valid) << r.name << " = " << probe.value;
    }
  }
  // Every other number field is a colour, a confirm flag or the sound index.
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const std::string name = fields[i].name;
    if (fields[i].text || covered.count(name)) continue;
    // rfind with position 0 can match only at the start, which makes it a prefix test. A new
    // number field with no row in ranges ends up here and fails, unless it is a 32-bit field or
    // its name starts with confirm.
    EXPECT_TRUE(fields[i].u32 || name.rfind("confirm", 0) == 0 || name == "builtinSoundIndex") << name;
  }
}

// One row of the table below: an edit applied to the defaults and the result expected from each
// validation mode. The results are 1 for valid, 0 for a range failure and -1 for a strict failure.
struct RangeCase {
  const char* what;
  // std::function gives the lambdas, which each have their own type, one common type so they can
  // sit in the same array.
  std::function<void(TimerSettings&)> change;
  // Expected with the strict argument 0, where texts, files and combinations of fields are not
  // judged.
  int rangeResult;
  // Expected with the strict argument 1. Range failures still give 0 here unless a strict check
  // fails too, in which case -1 wins.
  int strictResult;
};

TEST(TimerSettings, RangeAndStrictChecks) {
  // Several rows differ between modes because the strict limits are tighter than the ranges. Start
  // mode 1 with 1440 minutes is within 0 to 9999 and gives 1, but strict mode accepts 1439 and
  // refuses 1440, giving -1. The last two rows fix the precedence: with volume 0 and a message
  // action without text, range mode reports 0 and strict mode -1. The row for 0 minutes relies on
  // startMinutes being 0 by default.
  const RangeCase cases[] = {
      {"defaults", [](TimerSettings&) {}, 1, 1},
      {"last built-in sound", [](TimerSettings& s) { s.builtinSoundIndex = static_cast<int8_t>(soundCount() - 1); }, 1, 1},
      {"sound index = sound count", [](TimerSettings& s) { s.builtinSoundIndex = static_cast<int8_t>(soundCount()); }, 0, 0},
      {"negative sound index", [](TimerSettings& s) { s.builtinSoundIndex = -1; }, 0, 0},
      {"colour 0", [](TimerSettings& s) { s.targetColour = 0; }, 0, 0},
      {"transparent non-black colour", [](TimerSettings& s) { s.dialEdgeColour = 0x01000000; }, 1, 1},
      {"confirm flags are not checked", [](TimerSettings& s) { s.confirmShutdown = 7; s.confirmStandby = -3; }, 1, 1},
      {"display at -9999", [](TimerSettings& s) { s.displayX = -9999; s.displayY = 9999; }, 1, 1},
      {"display at -10000", [](TimerSettings& s) { s.displayY = -10000; }, 0, 0},
      // Strict checks.
      {"message action without text", [](TimerSettings& s) { s.endAction = 1; }, 1, -1},
      {"message action with text", [](TimerSettings& s) { s.endAction = 1; s.messageText = "Tea"; }, 1, 1},
      {"text is only needed for action 1", [](TimerSettings& s) { s.endAction = 2; }, 1, 1},
      {"start mode 1, 1439 minutes", [](TimerSettings& s) { s.startMode = 1; s.startMinutes = 1439; }, 1, 1},
      {"start mode 1, 1440 minutes", [](TimerSettings& s) { s.startMode = 1; s.startMinutes = 1440; }, 1, -1},
      {"start mode 1, 0 minutes", [](TimerSettings& s) { s.startMode = 1; }, 1, -1},
      {"minutes are only checked in mode 1", [](TimerSettings& s) { s.startMinutes = 5000; }, 1, 1},
      {"start mode 2, 23:59", [](TimerSettings& s) { s.startMode = 2; s.startHour = 23; s.startMinute = 59; }, 1, 1},
      {"start mode 2, hour 24", [](TimerSettings& s) { s.startMode = 2; s.startHour = 24; }, 1, -1},
      {"start mode 2, minute 60", [](TimerSettings& s) { s.startMode = 2; s.startMinute = 60; }, 1, -1},
      {"strict and range failure", [](TimerSettings& s) { s.endAction = 1; s.soundVolume = 0; }, 0, -1},
      {"range failure after strict fields", [](TimerSettings& s) { s.startMode = 1; s.showAlarmWindow = 5; }, 0, -1},
  };
  for (const RangeCase& c : cases) {
    TimerSettings s = defaultSettings();
    c.change(s);
    EXPECT_EQ(validateSettings(s, 0, "", ""), c.rangeResult) << c.what;
    // Empty paths do not disturb the strict results, because no row selects action 3 or sound
    // source 2, the choices that need a file.
    EXPECT_EQ(validateSettings(s, 1, "", ""), c.strictResult) << c.what;
  }
}

TEST(TimerSettings, StrictChecksOnRealFiles) {
  TempFolder temp;
  // These two sizes sit on either side of the limit: strict mode accepts a sound file of 1024
  // bytes and refuses one of 1023.
  const std::string exact = temp.file("exact.wav", 1024);
  const std::string small = temp.file("small.wav", 1023);
  const std::string program = temp.file("tool.exe", 10);
  const std::string missing = temp.folder() + "missing.exe";
  // A folder with a sound file's name, so the later refusal must come from its being a folder and
  // not from its extension or a missing path.
  fs::create_directories(temp.folder() + "sounds.wav");
  const std::string folder = temp.folder() + "sounds.wav";

  TimerSettings run = defaultSettings();
  run.endAction = 3;
  // The third argument is the program path and the fourth the sound path. Both are plain strings,
  // so swapping them compiles without complaint.
  EXPECT_EQ(validateSettings(run, 1, program, ""), 1);
  EXPECT_EQ(validateSettings(run, 1, temp.folder(), ""), 1) << "an existing folder passes";
  EXPECT_EQ(validateSettings(run, 1, missing, ""), -1);
  EXPECT_EQ(validateSettings(run, 1, "", ""), -1);
  EXPECT_EQ(validateSettings(run, 0, missing, ""), 1) << "range mode does not look at files";

  TimerSettings file = defaultSettings();
  file.soundSource = 2;
  EXPECT_EQ(validateSettings(file, 1, "", exact), 1);
  EXPECT_EQ(validateSettings(file, 1, "", small), -1);
  // Differs from the program path, for which an existing folder is accepted.
  EXPECT_EQ(validateSettings(file, 1, "", folder), -1);
  EXPECT_EQ(validateSettings(file, 1, "", temp.folder() + "none.wav"), -1);
  EXPECT_EQ(validateSettings(file, 1, "", ""), -1);
  // Files are only looked at for the action and the source that use them.
  EXPECT_EQ(validateSettings(defaultSettings(), 1, missing, small), 1);
}

TEST(TimerSettings, StrictChecksCountCharactersOfShortPaths) {
  TempFolder temp;
  temp.file("ab", 10);
  temp.file("x.wav", 2048);
  // Names that are shorter in characters than in bytes, made through the
  // platform so that they are UTF-8 on every system.
  const std::string twoUmlauts = "\xC3\xA4\xC3\xA4";                      // "ää": 2 characters, 4 bytes
  const std::string sevenChars = "\xC3\xA4\xC3\xA4\xC3\xA4.wav";          // "äää.wav": 7 characters, 10 bytes
  const std::string eightChars = "\xC3\xA4\xC3\xA4\xC3\xA4\xC3\xA4.wav";  // "ääää.wav": 8 characters
  // The contents are 10 and 2048 bytes. The sound files are well over the 1024-byte minimum, so a
  // refusal below can come only from the length of the name.
  ASSERT_EQ(plat::replaceFile(temp.folder() + twoUmlauts, std::string(10, 'x')), 1);
  ASSERT_EQ(plat::replaceFile(temp.folder() + sevenChars, std::string(2048, 'x')), 1);
  ASSERT_EQ(plat::replaceFile(temp.folder() + eightChars, std::string(2048, 'x')), 1);
  // The lengths can be tested only with bare relative names, since a path with the folder in front
  // would be long enough. The assertions come before this change of directory and only
  // expectations follow, so a failed check still reaches the line that restores it.
  const fs::path savedCurrent = fs::current_path();
  fs::current_path(temp.folder());
  // A prefix that lengthens a path without changing the file it names. It turns "ab" into a
  // four-character path, and three of them turn the five characters of "x.wav" into eleven.
  const std::string here = std::string(".") + plat::pathSeparator();

  TimerSettings run = defaultSettings();
  run.endAction = 3;
  EXPECT_EQ(validateSettings(run, 1, "ab", ""), -1) << "two characters are too short even for an existing file";
  EXPECT_EQ(validateSettings(run, 1, here + "ab", ""), 1);
  // In bytes this name is as long as the four-character path accepted just above, so a byte count
  // would let it through.
  EXPECT_EQ(validateSettings(run, 1, twoUmlauts, ""), -1) << "characters are counted, not bytes";
  TimerSettings file = defaultSettings();
  file.soundSource = 2;
  EXPECT_EQ(validateSettings(file, 1, "", "x.wav"), -1) << "five characters are too short";
  EXPECT_EQ(validateSettings(file, 1, "", here + here + here + "x.wav"), 1);
  EXPECT_EQ(validateSettings(file, 1, "", sevenChars), -1) << "7 characters in 10 bytes";
  // With the previous line this fixes the minimum for sound paths at 8 characters.
  EXPECT_EQ(validateSettings(file, 1, "", eightChars), 1) << "8 characters";

  fs::current_path(savedCurrent);
}

TEST(TimerSettings, ResolvePathsThenValidate) {
  TempFolder temp;
  temp.file("bell.wav", 2048);
  temp.file("tool.exe", 10);
  // The program folder and the current record are shared by the whole process. Both are saved here
  // and put back at the end so that other tests do not see the temporary values.
  const std::string savedFolder = settingsLocation.programFolder;
  settingsLocation.programFolder = temp.folder();
  const TimerSettings saved = currentSettings();

  TimerSettings s = defaultSettings();
  s.soundSource = 2;
  s.soundFile = "bell.wav";
  s.endAction = 3;
  s.programPath = "tool.exe";
  setCurrentSettings(s);
  // Resolving is a separate step that must follow any change to the record's paths, source or
  // action. It joins relative names to the program folder and keeps the results for validate to
  // use.
  resolvePaths();
  EXPECT_EQ(resolvedSoundPath(), temp.folder() + "bell.wav");
  EXPECT_EQ(resolvedProgramPath(), temp.folder() + "tool.exe");
  EXPECT_EQ(validate(1), 1);

  setCurrentText(&TimerSettings::soundFile, "missing.wav");
  EXPECT_EQ(validate(1), 1) << "validate reads the resolved paths, not the texts";
  resolvePaths();
  // Only now has the new file name reached the resolved path, so the strict check finds the file
  // missing. Range mode still passes.
  EXPECT_EQ(validate(1), -1);
  EXPECT_EQ(validate(0), 1);

  setCurrentValue(&TimerSettings::soundSource, int8_t{1});
  setCurrentValue(&TimerSettings::endAction, int8_t{0});
  // The record still holds "missing.wav" and "tool.exe", but source 1 and action 0 use neither, so
  // both resolved paths become empty.
  resolvePaths();
  EXPECT_EQ(resolvedSoundPath(), "");
  EXPECT_EQ(resolvedProgramPath(), "");

  setCurrentSettings(saved);
  settingsLocation.programFolder = savedFolder;
}

// Gives each test the same four presets and restores the global list, selection and current record
// afterwards, so tests may edit presets freely and run in any order.
class PresetList : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPresets = presets;
    savedSelected = selectedPreset;
    savedCurrent = currentSettings();
    // Each preset sits at the index equal to its number, which lets the tests use one value for
    // both.
    presets = {factoryPreset(), builtinPreset(1), builtinPreset(2), builtinPreset(3)};
  }
  void TearDown() override {
    presets = savedPresets;
    selectedPreset = savedSelected;
    setCurrentSettings(savedCurrent);
  }
  std::vector<Preset> savedPresets;
  int savedSelected = 0;
  TimerSettings savedCurrent{};
};

TEST_F(PresetList, ApplyPresetMakesItCurrent) {
  applyPreset(2);
  EXPECT_EQ(currentSettings(), builtinPreset(2).settings);
  EXPECT_EQ(currentValue(&TimerSettings::displaySize), 60);
  applyPreset(0);
  EXPECT_EQ(currentSettings(), defaultSettings());
}

TEST_F(PresetList, ApplyPresetFallsBackToPresetZero) {
  // Presets 1 and 2 are made to fail the range checks: a sound index one past the end and a colour
  // of 0.
  presets[1].settings.builtinSoundIndex = static_cast<int8_t>(soundCount());
  presets[2].settings.dialMarkColour = 0;
  presets[3].settings.startMode = 1;
  presets[3].settings.startMinutes = 1440;  // passes the range checks
  // 1 and 2 exist but are invalid; 4, 9 and -1 lie outside the four-entry list, with 4 just past
  // its end.
  const int indexes[] = {1, 2, 4, 9, -1};
  for (int index : indexes) {
    // Without this reset the record would already hold the defaults after the first round, and an
    // applyPreset that did nothing would pass.
    setCurrentSettings(builtinPreset(3).settings);
    applyPreset(index);
    EXPECT_EQ(currentSettings(), defaultSettings()) << "index " << index;
  }
  applyPreset(3);
  EXPECT_EQ(currentSettings(), presets[3].settings) << "a strict failure does not stop applying";
  // Shows that preset 3 really is a strict failure, because 1440 minutes is too many for start
  // mode 1. Otherwise the check above would prove nothing.
  EXPECT_EQ(validate(1), -1);
}

TEST_F(PresetList, StoreCurrentIntoKeepsNumberAndName) {
  TimerSettings s = builtinPreset(3).settings;
  // The added text makes the record differ from every built-in preset, so a match in slot 2 can
  // come only from the store.
  s.messageText = "Done";
  setCurrentSettings(s);
  storeCurrentInto(2);
  EXPECT_EQ(presets[2].number, 2);
  EXPECT_EQ(presets[2].name, "Small dial");
  EXPECT_EQ(presets[2].settings, s);
  // The whole list is compared with this copy, so an index outside it must neither change an entry
  // nor add one.
  const std::vector<Preset> before = presets;
  storeCurrentInto(4);
  storeCurrentInto(-1);
  EXPECT_EQ(presets, before);
}

// Writers replace whole records while readers take fields and texts; every
// value a reader sees must belong to one of the two records. Run under
// ThreadSanitizer to check for data races as well.
TEST(TimerSettings, ConcurrentReadersSeeWholeValues) {
  const TimerSettings saved = currentSettings();
  TimerSettings a = defaultSettings();
  TimerSettings b = builtinPreset(1).settings;
  // Strings this long normally live on the heap, so copying one takes many steps. An unguarded
  // read during a write could then yield a mix of letters or a wrong length, which matches neither
  // original.
  a.messageText = std::string(300, 'a');
  b.messageText = std::string(500, 'b');
  a.soundFile = "first.wav";
  b.soundFile = "second.wav";
  setCurrentSettings(a);

  std::atomic<int> stop{0};
  // The reader counts mismatches here and the main thread checks the total once the reader has
  // finished.
  std::atomic<int> bad{0};
  // The lambda captures by reference, so a and b must stay unchanged while the thread runs. They
  // are filled in before it starts and only read afterwards.
  std::thread reader([&] {
    while (!stop.load()) {
      const std::string text = currentText(&TimerSettings::messageText);
      // Each value is checked by itself. Text and colour may come from different records, because
      // a write can fall between the two reads and the writer also mixes them on purpose.
      if (text != a.messageText && text != b.messageText) bad.fetch_add(1);
      const uint32_t colour = currentValue(&TimerSettings::dialCentreColour);
      if (colour != a.dialCentreColour && colour != b.dialCentreColour) bad.fetch_add(1);
      const int16_t size = currentValue(&TimerSettings::displaySize);
      if (size != a.displaySize && size != b.displaySize) bad.fetch_add(1);
      const TimerSettings copy = currentSettings();
      if (copy.soundFile != a.soundFile && copy.soundFile != b.soundFile) bad.fetch_add(1);
    }
  });
  // Odd rounds install a, then give it b's text; even rounds do the reverse. The size written is
  // the one just installed, so that call exercises the single-field write without bringing in a
  // new value. Whole-record, text and number writes thus all compete with the reader.
  for (int i = 0; i < 20000; ++i) {
    setCurrentSettings(i % 2 ? a : b);
    setCurrentText(&TimerSettings::messageText, i % 2 ? b.messageText : a.messageText);
    setCurrentValue(&TimerSettings::displaySize, i % 2 ? a.displaySize : b.displaySize);
  }
  // Must come before join, since the reader loops until it sees the flag.
  stop.store(1);
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  setCurrentSettings(saved);
}

}  // namespace
