/*
 * Keeps the two entry forms in step by treating the panel's control texts as the state: each
 * conversion reads one form and the clock, then writes the other form. lastEditedTimeField tells
 * which form holds the user's wish, so the other is worked out afresh as time passes. Focus,
 * change and blur events drive the conversions while the user types, and the tray menu texts run
 * the same conversions before they are built. Limits are enforced on the form being written, and
 * on the typed form only at blur.
 */
#include "timer/timeentry.h"

#include "app/ids.h"
#include "base/datetime.h"
#include "base/text.h"
#include "display/display.h"
#include "platform/clock.h"
#include "platform/gui.h"
#include "texts/catalog.h"
#include "timer/countdown.h"
#include "timer/settings.h"

std::atomic<int> lastEditedTimeField{FieldNone};
std::atomic<int> focusedTimeField{FieldNone};
// The focused field's text when it got the focus; quick-panel thread only.
static std::string savedFieldText;

int64_t dateNow() {
  const plat::LocalTime t = plat::localTime();
  return makeDate(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

static std::string fieldText(int control) { return plat::controlText(QuickPanel, control); }
static void setField(int control, const std::string& text) {
  plat::setControlText(QuickPanel, control, text);
}

int64_t minutesUntil(int64_t now, int64_t hour, int64_t minute) {
  const DateFields f = dateFields(now);
  // The seconds of now stay in t, so the difference is a whole number of minutes. At 10:09:42,
  // 10:34 gives 25.
  int64_t t = now + (hour - f.hour) * 3600 + (minute - f.minute) * 60;
  int64_t d = (t - now) / 60;
  // A time already past today means tomorrow: at 10:09, 9:55 gives -14, and the added day makes it
  // 1426. Only one day is added.
  if (d < 0) {
    t += 86400;
    d = (t - now) / 60;
  }
  return d;
}

std::string minutesUntilClockTime() {
  return std::to_string(
      minutesUntil(dateNow(), readNumber(fieldText(HourField)), readNumber(fieldText(MinuteField))));
}

// The moment the minutes field names, counted from now.
static int64_t momentAfterMinutes() {
  // Widened before the multiplication so that a large typed number cannot overflow int.
  return dateNow() + static_cast<int64_t>(readNumber(fieldText(MinutesField))) * 60;
}

std::string hourAfterMinutes() { return formatDate(momentAfterMinutes(), "%hh"); }
std::string minuteAfterMinutes() { return formatDate(momentAfterMinutes(), "%ii"); }

int normaliseMinutes() {
  const int n = readNumber(fieldText(MinutesField));
  // Zero also counts as replaced, so a blur with 0 in the field sets the clock fields to the
  // present time.
  if (n < 1) {
    // The upper limit is 23 h 59 min, because a full day would show the same clock time as 0
    // minutes.
    setField(MinutesField, "0");
  } else if (n > 1439) {
    setField(MinutesField, "1439");
  } else {
    return 0;
  }
  return 1;
}

// Cuts a clock field to two characters, pads it with "0" and clamps it to
// limit; returns 1 when it clamped.
static int normaliseClockField(int control, int limit) {
  // "7" becomes "07" and "234" becomes "23", both without being reported; only a clamp, such as
  // hour "99" to "23", returns 1.
  std::string text = cutChars(fieldText(control), 2);
  while (charCount(text) < 2) text = "0" + text;
  int clamped = 0;
  if (readNumber(text) > limit) {
    text = std::to_string(limit);
    clamped = 1;
  }
  setField(control, text);
  return clamped;
}

int normaliseClockTime() {
  // Both fields are normalised before the results are combined, so a clamped hour does not leave
  // the minute unchecked.
  const int hour = normaliseClockField(HourField, 23);
  const int minute = normaliseClockField(MinuteField, 59);
  return hour | minute;
}

void clockFieldsFromMinutes() {
  setField(HourField, hourAfterMinutes());
  setField(MinuteField, minuteAfterMinutes());
  normaliseClockTime();
}

void minutesFieldFromClock() {
  setField(MinutesField, minutesUntilClockTime());
  normaliseMinutes();
}

void setQuickEntryIdle(int idle, int reset) {
  for (int control : {MinutesLabel, MinutesField, ClockLabel, HourField, ColonLabel, MinuteField})
    plat::enableControl(QuickPanel, control, idle);
  plat::enableControl(MainWindow, WakeFromSleepCheck, idle);
  plat::setControlState(QuickPanel, StartStopButton, idle ? 0 : 1);
  plat::setControlText(QuickPanel, StartStopButton, catalogText(idle ? 43 : 44));
  if (idle && reset) {
    // The 0 must be written first, since the two clock conversions read the minutes field.
    setField(MinutesField, "0");
    setField(HourField, hourAfterMinutes());
    setField(MinuteField, minuteAfterMinutes());
    lastEditedTimeField = FieldNone;
  }
  displayDirty = 1;
}

void prepareQuickEntry() {
  int focus = MinutesField;
  // The form edited last is kept and the other recomputed. With 25 minutes entered at 10:09 and
  // the panel reopened at 10:20, the clock fields show 10:45; with 10:34 entered, the minutes drop
  // from 25 to 14.
  switch (lastEditedTimeField.load()) {
    case FieldNone:
      setField(MinutesField, "0");
      setField(HourField, hourAfterMinutes());
      setField(MinuteField, minuteAfterMinutes());
      break;
    case FieldMinutes:
      clockFieldsFromMinutes();
      break;
    default:
      minutesFieldFromClock();
      focus = HourField;
      break;
  }
  plat::setFocus(QuickPanel, focus);
}

int fillQuickEntryAtStart() {
  const int mode = currentValue(&TimerSettings::startMode);
  if (mode == 1) {
    setField(MinutesField, std::to_string(currentValue(&TimerSettings::startMinutes)));
    lastEditedTimeField = FieldMinutes;
  } else if (mode == 2) {
    setField(HourField, std::to_string(currentValue(&TimerSettings::startHour)));
    setField(MinuteField, std::to_string(currentValue(&TimerSettings::startMinute)));
    lastEditedTimeField = FieldMinute;
  } else {
    return 0;
  }
  // With auto-start the fields keep the raw settings values, and the other form is not filled
  // here.
  if (currentValue(&TimerSettings::autoStart) == 1) return 1;
  if (mode == 1) {
    normaliseMinutes();
    clockFieldsFromMinutes();
  } else {
    normaliseClockTime();
    minutesFieldFromClock();
  }
  return 0;
}

static int fieldOf(int control) {
  switch (control) {
    case MinutesField: return FieldMinutes;
    case HourField: return FieldHour;
    case MinuteField: return FieldMinute;
    default: return FieldNone;
  }
}

void quickEntryEvent(int control, int controlEvent) {
  const int field = fieldOf(control);
  if (field == FieldNone) return;
  if (controlEvent == plat::ControlFocus) {
    focusedTimeField = field;
    savedFieldText = fieldText(control);
    plat::selectText(QuickPanel, control, 0, -1);
  } else if (controlEvent == plat::ControlChanged) {
    // The focused field decides the direction, not the control that reported the change, so text
    // written into the other form cannot turn the conversion round. The typed text itself is not
    // padded or clamped yet.
    const int focused = focusedTimeField;
    if (focused == FieldNone) return;
    if (focused == FieldMinutes) {
      clockFieldsFromMinutes();
    } else {
      minutesFieldFromClock();
      if (focused == FieldHour && charCount(fieldText(HourField)) == 2)
        plat::setFocus(QuickPanel, MinuteField);
    }
  } else if (controlEvent == plat::ControlBlur) {
    // A field left empty gets back the text it had on focus.
    if (fieldText(control).empty()) setField(control, savedFieldText);
    if (field == FieldMinutes) {
      if (normaliseMinutes()) clockFieldsFromMinutes();
    } else if (normaliseClockTime()) {
      // Clamped clock values give 0 to 1439, so the minutes need no further check.
      setField(MinutesField, minutesUntilClockTime());
    }
    // Leaving a field makes it the last edited one, even when its text did not change.
    lastEditedTimeField = field;
    focusedTimeField = FieldNone;
  }
}

QuickTimerMenu quickTimerMenuTexts() {
  QuickTimerMenu m{catalogText(33), std::string(), 0};
  const int last = lastEditedTimeField;
  if (last == FieldMinutes) {
    clockFieldsFromMinutes();
    if (readNumber(fieldText(MinutesField)) >= 1) {
      m.startable = 1;
      m.description =
          replaceAll(catalogText(34), "%ii", fieldText(MinutesField));
    }
  } else if (last != FieldNone) {
    minutesFieldFromClock();
    const int64_t now = dateNow();
    int64_t t = now + static_cast<int64_t>(readNumber(fieldText(MinutesField))) * 60;
    // Drops the seconds so the target is a full minute. At 10:09:42, 1 minute gives 10:10:00,
    // while 0 gives 10:09:00, which is not after now and so not startable.
    t -= dateFields(t).second;
    if (t > now) {
      m.startable = 1;
      m.description = formatDate(t, catalogText(35));
    }
  }
  const int running = timerRunning;
  // While a countdown runs the entry must stay usable whatever the fields hold, as it then carries
  // the button's running text.
  if (running) m.startable = 1;
  m.description += "\t" + catalogText(1) + "+A";
  m.start = catalogText(running ? 44 : 43) + "\tEnter";
  return m;
}

void refreshQuickTimerMenu() {
  const QuickTimerMenu m = quickTimerMenuTexts();
  plat::updateMenuEntry(TrayMenu, 84, m.description, plat::MenuEnabled);
  plat::updateMenuEntry(TrayMenu, 85, m.start, m.startable ? plat::MenuEnabled : plat::MenuGreyed);
}
