// The timer settings record, the built-in presets and the current settings.
#include "timer/settings.h"

#include <atomic>
#include <mutex>

#include "app/startup.h"
#include "base/text.h"
#include "dialogs/messagebox.h"
#include "platform/files.h"
#include "sound/paths.h"
#include "sound/soundtable.h"
#include "texts/catalog.h"

// Shared between threads together with selectedPreset; both are read and written under
// presetsMutex. Position 0 is the preset applyPreset falls back on.
std::vector<Preset> presets;
int selectedPreset = 0;
// No function here holds this mutex together with textLock, so the two have no locking order to
// keep. Code that nests them would create one.
std::mutex presetsMutex;

// Copies the list and the selection under one lock, so the selection belongs to the list returned
// with it.
void presetsSnapshot(std::vector<Preset>& list, int& selected) {
  std::lock_guard<std::mutex> g(presetsMutex);
  list = presets;
  selected = selectedPreset;
}

int currentSelectedPreset() {
  std::lock_guard<std::mutex> g(presetsMutex);
  return selectedPreset;
}

namespace {

// The row macros fill in the name, the width in bytes, four member pointers of which one is set,
// the check and its bounds. The name is made from the member's own name and is also the JSON key
// and the key for the defaults of older files, so renaming a member changes those as well.
#define TB_I8(f, check, lo, hi) {#f, 1, &TimerSettings::f, nullptr, nullptr, nullptr, check, lo, hi}
#define TB_I16(f, lo, hi) {#f, 2, nullptr, &TimerSettings::f, nullptr, nullptr, CheckRange, lo, hi}
// The only check on a colour is that it is not 0, so the bounds are unused.
#define TB_COLOUR(f) {#f, 4, nullptr, nullptr, &TimerSettings::f, nullptr, CheckNonZero, 0, 0}
// Width 0 is never used for reading or writing: code that walks the table recognizes a text by its
// member pointer.
#define TB_TEXT(f) {#f, 0, nullptr, nullptr, nullptr, &TimerSettings::f, CheckNone, 0, 0}

// The order of the rows is the order of the fields in a presets file record and in the JSON
// output. Moving, adding or removing a row changes the file format, and files already written
// would be read into the wrong fields.
const SettingsField fieldTable[SettingsFieldCount] = {
    TB_I8(alarmRepeatMode, CheckRange, 1, 2),
    TB_I8(alarmRepeatCount, CheckRange, 1, 99),
    TB_I8(restartAfterAlarm, CheckRange, 0, 1),
    TB_I8(restartMinutes, CheckRange, 1, 99),
    TB_I8(endAction, CheckRange, 0, 6),
    TB_TEXT(messageText),
    TB_TEXT(programPath),
    TB_TEXT(programArguments),
    TB_I8(confirmStandby, CheckNone, 0, 0),
    TB_I8(confirmHibernate, CheckNone, 0, 0),
    TB_I8(confirmShutdown, CheckNone, 0, 0),
    TB_I8(soundSource, CheckRange, 1, 3),
    TB_I8(builtinSoundIndex, CheckSoundIndex, 0, 0),
    TB_TEXT(soundFile),
    TB_I8(soundVolume, CheckRange, 1, 100),
    TB_I8(soundBalance, CheckRange, 0, 20),
    TB_I8(limitSoundDuration, CheckRange, 0, 1),
    TB_I16(soundDurationSeconds, 1, 999),
    TB_COLOUR(dialCentreColour),
    TB_COLOUR(dialEdgeColour),
    TB_COLOUR(dialMarkColour),
    TB_COLOUR(targetColour),
    TB_I16(gradientMiddle, 0, 200),
    TB_I8(showProgressRing, CheckRange, 0, 1),
    TB_I8(showTargetHands, CheckRange, 0, 1),
    TB_I8(showRemainingText, CheckRange, 0, 1),
    TB_I16(displayX, -9999, 9999),
    TB_I16(displayY, -9999, 9999),
    TB_I16(displaySize, 50, 999),
    TB_I8(lockDisplayPosition, CheckRange, 0, 1),
    TB_I8(showDisplay, CheckRange, 0, 1),
    TB_I8(keepOnTop, CheckRange, 0, 1),
    TB_I8(hideTaskbarButton, CheckRange, 0, 1),
    TB_I8(raiseDisplayOnAlarm, CheckRange, 0, 1),
    TB_I8(notifyFlags, CheckRange, 0, 15),
    TB_I8(preAlarmMinutes, CheckRange, 1, 99),
    TB_I8(startMode, CheckRange, 0, 2),
    TB_I16(startMinutes, 0, 9999),
    TB_I8(startHour, CheckRange, 0, 99),
    TB_I8(startMinute, CheckRange, 0, 99),
    TB_I8(autoStart, CheckRange, 0, 1),
    TB_I8(wakeFromSleep, CheckRange, 0, 1),
    TB_I8(showAlarmWindow, CheckRange, 0, 1),
};

#undef TB_I8
#undef TB_I16
#undef TB_COLOUR
#undef TB_TEXT

// The current record. Number fields are only touched through atomic_ref;
// the texts and the resolved paths only under textLock.
TimerSettings current = defaultSettings();
// Filled by resolvePaths alone, and empty unless endAction was 3 at that call.
std::string currentProgramResolved;
// The same for the sound file, which is resolved only for soundSource 2.
std::string currentSoundResolved;
std::mutex textLock;

// An atomic_ref may only refer to an object with its required alignment. The fields have just the
// natural alignment of their types, so the build stops on a platform that needs more.
static_assert(std::atomic_ref<int8_t>::required_alignment <= alignof(int8_t));
static_assert(std::atomic_ref<int16_t>::required_alignment <= alignof(int16_t));
static_assert(std::atomic_ref<uint32_t>::required_alignment <= alignof(uint32_t));
// Lock-free access lets number fields be read and written without waiting for textLock.
static_assert(std::atomic_ref<int8_t>::is_always_lock_free && std::atomic_ref<int16_t>::is_always_lock_free &&
              std::atomic_ref<uint32_t>::is_always_lock_free);

// Reads one number field of the current record whole.
template <class T>
T loadField(T TimerSettings::*field) {
  // Relaxed order guarantees that this one value is whole, but nothing about the order in which
  // other fields become visible. Code that needs fields that match must not rely on separate
  // loads.
  return std::atomic_ref<T>(current.*field).load(std::memory_order_relaxed);
}

// Writes one number field of the current record whole.
template <class T>
void storeField(T TimerSettings::*field, T value) {
  std::atomic_ref<T>(current.*field).store(value, std::memory_order_relaxed);
}

// Number of built-in sounds builtinSoundIndex must stay below.
int builtinSoundLimit() { return static_cast<int>(builtinSounds().size()); }

}  // namespace

const SettingsField* settingsFields() { return fieldTable; }

// Gives 0 for a text field. The 64-bit result keeps a colour such as 0xFF656565 positive, where a
// 32-bit int would turn it negative.
int64_t fieldValue(const TimerSettings& s, const SettingsField& f) {
  if (f.i8) return s.*f.i8;
  if (f.i16) return s.*f.i16;
  if (f.u32) return s.*f.u32;
  return 0;
}

// Narrows the value to the field's width without checking it and ignores text fields;
// validateSettings is the place where ranges are tested.
void setFieldValue(TimerSettings& s, const SettingsField& f, int64_t value) {
  if (f.i8) s.*f.i8 = static_cast<int8_t>(value);
  else if (f.i16) s.*f.i16 = static_cast<int16_t>(value);
  else if (f.u32) s.*f.u32 = static_cast<uint32_t>(value);
}

// The four texts stay empty. applyPreset stores preset 0 without validating it, so the values here
// have to stay within the ranges of fieldTable.
TimerSettings defaultSettings() {
  TimerSettings s{};
  s.alarmRepeatMode = 1;
  s.alarmRepeatCount = 3;
  s.restartAfterAlarm = 0;
  s.restartMinutes = 5;
  s.endAction = 0;
  s.confirmStandby = 0;
  s.confirmHibernate = 0;
  s.confirmShutdown = 1;
  s.soundSource = 1;
  s.builtinSoundIndex = DefaultBuiltinSound;
  s.soundVolume = 75;
  s.soundBalance = 10;
  s.limitSoundDuration = 1;
  s.soundDurationSeconds = 10;
  s.dialCentreColour = 0x90EEEEEE;
  s.dialEdgeColour = 0x40CCCCCC;
  s.dialMarkColour = 0xFF656565;
  s.targetColour = 0x8000008F;
  s.gradientMiddle = 100;
  s.showProgressRing = 1;
  s.showTargetHands = 0;
  s.showRemainingText = 0;
  s.displayX = 0;
  s.displayY = 0;
  s.displaySize = 140;
  s.lockDisplayPosition = 0;
  s.showDisplay = 1;
  s.keepOnTop = 0;
  s.hideTaskbarButton = 1;
  s.raiseDisplayOnAlarm = 1;
  s.notifyFlags = NotifyPreAlarm | NotifyMessageBalloon;
  s.preAlarmMinutes = 5;
  s.startMode = 0;
  s.startMinutes = 0;
  s.startHour = 0;
  s.startMinute = 0;
  s.autoStart = 0;
  s.wakeFromSleep = 1;
  s.showAlarmWindow = 1;
  return s;
}

Preset factoryPreset() { return Preset{0, catalogText(140), defaultSettings()}; }

// Starts from the defaults and changes only what differs, so a new default also reaches these
// presets. Names come from catalog entries 141 to 143 for numbers 1 to 3; another number gets no
// changes beyond its own number and name.
Preset builtinPreset(int number) {
  Preset p{static_cast<int8_t>(number), catalogText(140 + number), defaultSettings()};
  TimerSettings& s = p.settings;
  if (number == 1) {
    s.dialCentreColour = 0x10FFFFFF;
    s.dialEdgeColour = 0x01FFFFFF;
    s.dialMarkColour = 0xA0202020;
    s.targetColour = 0x504040A0;
    s.showRemainingText = 1;
    s.displaySize = 640;
    s.lockDisplayPosition = 1;
    s.raiseDisplayOnAlarm = 0;
  } else if (number == 2) {
    s.dialCentreColour = 0x20303030;
    s.dialEdgeColour = 0x80FFFFFF;
    s.dialMarkColour = 0xFF101010;
    s.targetColour = 0x901010BB;
    s.gradientMiddle = 125;
    s.displayX = 20;
    s.displayY = 90;
    s.displaySize = 60;
    s.keepOnTop = 1;
    s.raiseDisplayOnAlarm = 0;
  } else if (number == 3) {
    s.alarmRepeatCount = 1;
    s.endAction = 5;
    s.soundSource = 3;
    s.showDisplay = 0;
    s.notifyFlags = 0;
    s.showAlarmWindow = 0;
  }
  return p;
}

int8_t currentValue(int8_t TimerSettings::*field) { return loadField(field); }
int16_t currentValue(int16_t TimerSettings::*field) { return loadField(field); }
uint32_t currentValue(uint32_t TimerSettings::*field) { return loadField(field); }
// The setters store what they are given; an out-of-range value is only noticed when validate is
// called.
void setCurrentValue(int8_t TimerSettings::*field, int8_t value) { storeField(field, value); }
void setCurrentValue(int16_t TimerSettings::*field, int16_t value) { storeField(field, value); }
void setCurrentValue(uint32_t TimerSettings::*field, uint32_t value) { storeField(field, value); }

// Returns a copy made under the lock, so the caller can use it while another thread replaces the
// text.
std::string currentText(std::string TimerSettings::*field) {
  std::lock_guard<std::mutex> hold(textLock);
  return current.*field;
}

void setCurrentText(std::string TimerSettings::*field, const std::string& text) {
  std::lock_guard<std::mutex> hold(textLock);
  current.*field = text;
}

// Holds textLock for the whole copy, so it cannot overlap with setCurrentSettings and return half
// of an old and half of a new record. setCurrentValue does not take this lock, so a single number
// may still change during the copy.
TimerSettings currentSettings() {
  TimerSettings s{};
  const SettingsField* fields = settingsFields();
  std::lock_guard<std::mutex> hold(textLock);
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    if (f.i8) s.*f.i8 = loadField(f.i8);
    else if (f.i16) s.*f.i16 = loadField(f.i16);
    else if (f.u32) s.*f.u32 = loadField(f.u32);
    else s.*f.text = current.*f.text;
  }
  return s;
}

// Leaves the resolved paths alone. After a change to the program, the sound file, the end action
// or the sound source they stay as they were until resolvePaths runs.
void setCurrentSettings(const TimerSettings& s) {
  const SettingsField* fields = settingsFields();
  std::lock_guard<std::mutex> hold(textLock);
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    if (f.i8) storeField(f.i8, s.*f.i8);
    else if (f.i16) storeField(f.i16, s.*f.i16);
    else if (f.u32) storeField(f.u32, s.*f.u32);
    else current.*f.text = s.*f.text;
  }
}

std::string resolvedProgramPath() {
  std::lock_guard<std::mutex> hold(textLock);
  return currentProgramResolved;
}

std::string resolvedSoundPath() {
  std::lock_guard<std::mutex> hold(textLock);
  return currentSoundResolved;
}

void storeCurrentInto(int index) {
  // Copied before presetsMutex is taken, because currentSettings locks textLock.
  const TimerSettings s = currentSettings();
  std::lock_guard<std::mutex> g(presetsMutex);
  // The list may have become shorter since the caller chose the index, so it is checked under the
  // lock.
  if (index < 0 || index >= static_cast<int>(presets.size())) return;
  presets[index].settings = s;
}

// The candidate is checked before it becomes current, so the other threads
// never see a preset that is about to be replaced by preset 0.
void applyPreset(int index) {
  TimerSettings wanted{}, factory{};
  int found = 0, haveFactory = 0;
  {
    // Only copies are made under the lock; the check and the store below work on them after it is
    // released.
    std::lock_guard<std::mutex> g(presetsMutex);
    haveFactory = presets.empty() ? 0 : 1;
    if (haveFactory) factory = presets[0].settings;
    if (index >= 0 && index < static_cast<int>(presets.size())) {
      wanted = presets[index].settings;
      found = 1;
    }
  }
  if (!haveFactory) fatalError("Couldn't initialize program.");
  // An unknown index and a preset that fails the check both lead to the settings of preset 0. The
  // check is not strict, so the path arguments are never looked at and can be empty.
  setCurrentSettings(found && validateSettings(wanted, 0, std::string(), std::string()) == 1
                         ? wanted
                         : factory);
}

// Returns 1 when all checks pass, 0 when a field breaks its table rule and, in strict mode only,
// -1 when the chosen action, sound or start cannot be carried out. A strict failure replaces an
// earlier 0, so -1 does not mean that the ranges were in order.
int validateSettings(const TimerSettings& s, int strict, const std::string& programPathResolved,
                     const std::string& soundPathResolved) {
  int result = 1;
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    const SettingsField& f = fields[i];
    const int64_t v = fieldValue(s, f);
    if (f.check == CheckRange && (v < f.low || v > f.high)) result = 0;
    if (f.check == CheckNonZero && v == 0) result = 0;
    // The upper limit is the number of built-in sounds at run time, which is why the table row has
    // no useful bounds.
    if (f.check == CheckSoundIndex && (v < 0 || v >= builtinSoundLimit())) result = 0;
  }
  // The checks below touch the file system and depend on the resolved paths, so a plain range
  // check ends here.
  if (!strict) return result;

  if (s.endAction == 1 && s.messageText.empty()) result = -1;
  if (s.endAction == 3 && (charCount(programPathResolved) < 3 || !plat::pathExists(programPathResolved)))
    result = -1;
  if (s.soundSource == 2 && (charCount(soundPathResolved) < 8 || plat::isFolder(soundPathResolved) ||
                             plat::fileSize(soundPathResolved) < 1024))
    result = -1;
  // 1439 is one minute less than a day. The table allows up to 9999, so 2000 passes the plain
  // check but gives -1 here, and only while startMode is 1.
  if (s.startMode == 1 && (s.startMinutes < 1 || s.startMinutes > 1439)) result = -1;
  // The table lets hour and minute go up to 99; an entry of 24:00 is therefore caught only by the
  // strict check.
  if (s.startMode == 2 && (s.startHour < 0 || s.startHour > 23 || s.startMinute < 0 || s.startMinute > 59))
    result = -1;
  return result;
}

// A strict call judges the paths of the last resolvePaths call, so that has to run first when a
// path or its mode has changed.
int validate(int strict) {
  return validateSettings(currentSettings(), strict, resolvedProgramPath(), resolvedSoundPath());
}

void resolvePaths() {
  const char separator = plat::pathSeparator();
  const std::string& base = settingsLocation.programFolder;
  // The texts are read directly from current below. Calling currentText here would lock textLock a
  // second time on the same thread, which std::mutex does not allow.
  std::lock_guard<std::mutex> hold(textLock);
  // Both are cleared first, so a path from an earlier choice does not remain when its action or
  // sound source is no longer selected.
  currentProgramResolved.clear();
  currentSoundResolved.clear();
  if (loadField(&TimerSettings::endAction) == 3)
    currentProgramResolved = resolvePath(current.programPath, base, separator);
  if (loadField(&TimerSettings::soundSource) == 2)
    currentSoundResolved = resolvePath(current.soundFile, base, separator);
}
