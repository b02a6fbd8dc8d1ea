// The quick-entry fields: minutes from now, or a clock time as hour and
// minute. Editing one form updates the other at once, so both always name the
// same target. The fields live in the quick panel (window 195).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// Controls of the quick panel that hold the entry.
enum {
  MinutesField = 198,
  HourField = 200,
  MinuteField = 202,
  StartStopButton = 203,
  MinutesLabel = 197,
  ClockLabel = 199,
  ColonLabel = 201,
};

enum TimeField { FieldNone = 0, FieldMinutes, FieldHour, FieldMinute };

// Which field the user edited last (FieldNone after every reset).
extern std::atomic<int> lastEditedTimeField;
// The entry field that has the keyboard focus, or FieldNone.
extern std::atomic<int> focusedTimeField;

// The current local wall-clock time as a date value.
int64_t dateNow();

// Minutes from now until hour:minute (today, or tomorrow when that is past);
// out-of-range values are used as they are. The seconds of now are kept, so the
// same hour and minute as now give 0.
int64_t minutesUntil(int64_t now, int64_t hour, int64_t minute);

// The fields' conversions (they read the fields and the clock).
std::string minutesUntilClockTime();
std::string hourAfterMinutes();
std::string minuteAfterMinutes();
// Clamp the fields; 1 when a value was replaced.
int normaliseMinutes();
int normaliseClockTime();
// Hour and minute fields from the minutes field, then normaliseClockTime.
void clockFieldsFromMinutes();
// Minutes field from the hour and minute fields, then normaliseMinutes.
void minutesFieldFromClock();

// The running (idle 0) or idle (idle 1) look of the fields and the Start/Stop
// button; reset puts "0" and the current time back into the fields.
void setQuickEntryIdle(int idle, int reset);
// Fills the fields before the quick panel opens, by lastEditedTimeField.
void prepareQuickEntry();
// Fills the fields from the applied settings at program start; returns 1
// when the settings ask for the countdown to start at once.
int fillQuickEntryAtStart();
// Linking rules: a focus, blur or text change of one of the three fields.
void quickEntryEvent(int control, int controlEvent);

// Texts of the quick timer's two tray menu entries.
struct QuickTimerMenu {
  std::string description;  // entry 84
  std::string start;        // entry 85
  int startable;
};
QuickTimerMenu quickTimerMenuTexts();
// Rewrites the quick timer's two entries of the tray menu.
void refreshQuickTimerMenu();
