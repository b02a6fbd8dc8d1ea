// The timer settings record, the presets list, and the one current
// configuration that the timer, sound and display threads read.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// One complete timer configuration. The fields are in record order and have
// the widths of the presets file, so order and types are part of that format.
struct TimerSettings {
  int8_t alarmRepeatMode;      // 1 fixed count of cycles, 2 until stopped
  int8_t alarmRepeatCount;     // cycles in mode 1
  int8_t restartAfterAlarm;    // count down again after the last cycle
  int8_t restartMinutes;       // length of the restarted countdown
  int8_t endAction;            // 0 none, 1 message, 2 quit, 3 run, 4 standby, 5 hibernate, 6 shut down
  std::string messageText;     // message of end action 1
  std::string programPath;     // program of end action 3, as typed
  std::string programArguments;
  int8_t confirmStandby;       // only the value 1 asks
  int8_t confirmHibernate;
  int8_t confirmShutdown;
  int8_t soundSource;          // 1 built-in, 2 file, 3 none
  int8_t builtinSoundIndex;    // position in the built-in sound table
  std::string soundFile;       // sound file of source 2, as typed
  int8_t soundVolume;          // percent
  int8_t soundBalance;         // 0..20, 10 centre
  int8_t limitSoundDuration;
  int16_t soundDurationSeconds;
  uint32_t dialCentreColour;   // colours are 0xAABBGGRR
  uint32_t dialEdgeColour;
  uint32_t dialMarkColour;
  uint32_t targetColour;
  int16_t gradientMiddle;
  int8_t showProgressRing;
  int8_t showTargetHands;
  int8_t showRemainingText;
  int16_t displayX;            // (0, 0) centres the display on the screen
  int16_t displayY;
  int16_t displaySize;
  int8_t lockDisplayPosition;
  int8_t showDisplay;
  int8_t keepOnTop;
  int8_t hideTaskbarButton;
  int8_t raiseDisplayOnAlarm;
  int8_t notifyFlags;          // NotifyStart | NotifyPreAlarm | NotifyAlarm | NotifyMessageBalloon
  int8_t preAlarmMinutes;
  int8_t startMode;            // 0 none, 1 minutes, 2 clock time
  int16_t startMinutes;
  int8_t startHour;
  int8_t startMinute;
  int8_t autoStart;
  int8_t wakeFromSleep;
  int8_t showAlarmWindow;

  bool operator==(const TimerSettings&) const = default;
};

enum { NotifyStart = 1, NotifyPreAlarm = 2, NotifyAlarm = 4, NotifyMessageBalloon = 8 };

constexpr int SettingsFieldCount = 43;

// How a field is checked by validate.
enum FieldCheck {
  CheckNone,        // texts and the confirm flags
  CheckRange,       // low..high
  CheckNonZero,     // colours
  CheckSoundIndex,  // 0..number of built-in sounds - 1
};

// Describes one field of TimerSettings: its code name, its width in bytes
// (0 for a text) and where it lives. Exactly one member pointer is set.
struct SettingsField {
  const char* name;
  int width;
  int8_t TimerSettings::*i8;
  int16_t TimerSettings::*i16;
  uint32_t TimerSettings::*u32;
  std::string TimerSettings::*text;
  FieldCheck check;
  int low, high;
};

// The 43 fields in record order.
const SettingsField* settingsFields();
// A number field's value (colours as unsigned); 0 for a text field.
int64_t fieldValue(const TimerSettings& s, const SettingsField& f);
// Stores a number into a number field, cut to its width.
void setFieldValue(TimerSettings& s, const SettingsField& f, int64_t value);

// The factory defaults (preset 0).
TimerSettings defaultSettings();

// A named configuration; number equals the position in the presets list.
struct Preset {
  int8_t number;
  std::string name;
  TimerSettings settings;

  bool operator==(const Preset&) const = default;
};

// Preset 0 with its catalog name.
Preset factoryPreset();
// Built-in preset 1, 2 or 3 with its catalog name (created when there is no
// usable presets file).
Preset builtinPreset(int number);

// The presets list (position 0 is the factory preset) and the preset applied
// at program start. The presets dialog changes them on the main thread while
// the display thread applies presets from the tray menu, so both are read and
// written only while presetsMutex is held. The lock is held for copies and
// small edits only: never across a dialog, a message box, a GUI call that can
// wait for another thread, or displayLock (which is taken after it is
// released), so it cannot take part in a deadlock.
extern std::vector<Preset> presets;
extern int selectedPreset;
extern std::mutex presetsMutex;

// Copies of the list and of selectedPreset, taken under presetsMutex.
void presetsSnapshot(std::vector<Preset>& list, int& selected);
int currentSelectedPreset();

// The current settings.
//
// The timer, alarm, wake-up, sound and display threads read the current
// settings while the settings window, the display window and the preview
// threads write them. Access goes through the functions below only:
//  - every number field is read and written whole through a relaxed atomic
//    view, so a reader sees either the old or the new value of a field, never
//    a torn one (there is no lock around the record as a whole);
//  - the four texts and the two resolved paths are guarded by one small
//    mutex; readers get a copy, so a text can be replaced while another
//    thread keeps using the copy it took.
// A reader that needs several fields consistent with each other (validate,
// the presets dialog) takes a snapshot with currentSettings().
int8_t currentValue(int8_t TimerSettings::*field);
int16_t currentValue(int16_t TimerSettings::*field);
uint32_t currentValue(uint32_t TimerSettings::*field);
std::string currentText(std::string TimerSettings::*field);
void setCurrentValue(int8_t TimerSettings::*field, int8_t value);
void setCurrentValue(int16_t TimerSettings::*field, int16_t value);
void setCurrentValue(uint32_t TimerSettings::*field, uint32_t value);
void setCurrentText(std::string TimerSettings::*field, const std::string& text);
// A copy of the whole current record.
TimerSettings currentSettings();
// Replaces the whole current record (field by field).
void setCurrentSettings(const TimerSettings& s);

// The two derived paths of resolvePaths (copies; empty when not resolved).
std::string resolvedProgramPath();
std::string resolvedSoundPath();

// Copies the current settings into the preset at list position index,
// keeping its number and name; nothing happens without such a preset.
void storeCurrentInto(int index);
// Makes the preset at list position index current when it passes the range
// checks, else preset 0; without a preset 0 the program ends with a fatal error.
void applyPreset(int index);
// Checks the current settings: 1 valid, 0 a range check failed, -1 a strict
// check failed (strict checks only with strict set; -1 wins over 0).
int validate(int strict);
// The checks of validate on any record, with the resolved paths given.
int validateSettings(const TimerSettings& s, int strict, const std::string& programPathResolved,
                     const std::string& soundPathResolved);
// Empties both resolved paths, then resolves the program path (end action 3)
// and the sound file (source 2) against the program's folder.
void resolvePaths();

