#include "timer/countdown.h"

#include <memory>
#include <string>

#include "app/ids.h"
#include "app/tray.h"
#include "base/datetime.h"
#include "base/text.h"
#include "dialogs/messagebox.h"
#include "platform/clock.h"
#include "platform/gui.h"
#include "platform/shell.h"
#include "platform/tray.h"
#include "texts/catalog.h"
#include "timer/alarm.h"
#include "timer/settings.h"
#include "timer/timeentry.h"
#include "timer/wakeup.h"

std::atomic<int> timerRunning{0};
std::atomic<int> stopRequested{0};
std::atomic<int> targetReached{0};
std::atomic<int64_t> targetTime{-1};
std::atomic<int64_t> startTime{-1};

int runThreadAndWait(void (*fn)(), int ms) {
  std::shared_ptr<plat::Signal> done(plat::createSignal(), plat::destroySignal);
  if (!plat::startThread([fn, done] {
        fn();
        plat::setSignal(done.get());
      }))
    return 0;
  return plat::waitSignal(done.get(), ms);
}

int64_t countdownTarget(int64_t now, int& n, int minutesEntry) {
  int64_t target = now + static_cast<int64_t>(n) * 60;
  target -= dateFields(target).second;
  if (minutesEntry) {
    const int64_t r = (target - now - 1) % 60;
    if (r >= 1 && r <= 6) {
      ++n;
      target = now + static_cast<int64_t>(n) * 60;
      target -= dateFields(target).second;
    }
  }
  return target;
}

// Sets the target and the fields for n minutes from now; an extra minute
// shows in the fields too.
static void setTargetFromMinutes(int n) {
  const int64_t now = dateNow();
  int minutes = n;
  targetTime = countdownTarget(now, minutes, lastEditedTimeField == FieldMinutes);
  if (minutes != n) {
    plat::setControlText(QuickPanel, MinutesField, std::to_string(minutes));
    clockFieldsFromMinutes();
  }
  startTime = now;
}

static void runCountdown();

// The signal the countdown's loop waits on between its once-a-second steps
// (null when the system gives none; the loop then looks every 50 ms).
static plat::Signal* countdownSignal() {
  static plat::Signal* const s = plat::createSignal();
  return s;
}

void wakeCountdown() {
  if (plat::Signal* s = countdownSignal()) plat::setSignal(s);
}

int startStop() {
  if (timerRunning) {
    stopRequested = 1;
    wakeCountdown();
    return 1;
  }
  // NOTE: Return in the quick panel arrives while the field being typed in
  // still has the focus, before its focus loss records it as the last edited
  // one; the field in hand is the one the user edited last.
  const int focused = focusedTimeField;
  if (focused != FieldNone) lastEditedTimeField = focused;
  const int last = lastEditedTimeField;
  if (last == FieldMinutes) clockFieldsFromMinutes();
  else if (last != FieldNone) minutesFieldFromClock();

  const int n = readNumber(plat::controlText(QuickPanel, MinutesField));
  if (n < 1) {
    plat::setControlState(QuickPanel, StartStopButton, 0);
    return 0;
  }
  resolvePaths();
  if (validate(1) != 1) {
    showWarning(catalogText(193));
    plat::setControlState(QuickPanel, StartStopButton, 0);
    return 0;
  }
  setTargetFromMinutes(n);
  // Marked running before the thread starts, so that a second press at once
  // stops this countdown instead of starting another.
  timerRunning = 1;
  stopRequested = 0;
  if (!plat::startThread(runCountdown)) {
    timerRunning = 0;
    plat::setControlState(QuickPanel, StartStopButton, 0);
    return 0;
  }
  return 1;
}

// Sets targetReached once the wall clock reaches the target. Ends when
// `cycleOver` is set: the countdown's thread sets it when the cycle ends,
// whoever ended it, so a watch never outlives its cycle. Without a signal it
// looks every 50 ms.
static void clockWatch(plat::Signal* cycleOver) {
  for (;;) {
    if (dateNow() >= targetTime) {
      targetReached = 1;
      wakeCountdown();
      return;
    }
    if (stopRequested) return;
    if (!cycleOver) plat::sleepMs(50);
    else if (plat::waitSignalOrLocalTime(cycleOver, dateToLocalTime(targetTime), 50)) return;
  }
}

// " (HH:MM)" of the target, as the balloons show it.
static std::string targetSuffix() { return " (" + formatDate(targetTime, "%hh:%ii") + ")"; }

// The taskbar button's progress: completed share of 100, never negative.
static void sendProgress(plat::Taskbar* taskbar, int64_t percent) {
  if (!taskbar) return;
  const uint64_t completed = percent < 0 ? 0 : static_cast<uint64_t>(percent);
  plat::setTaskbarValue(taskbar, completed, completed > 100 ? completed : 100);
}

// Elapsed share of the countdown in percent, rounded to the nearest.
static int64_t elapsedPercent(int64_t now) {
  const int64_t span = targetTime - startTime;
  if (span == 0) return 0;
  const int64_t elapsed = now - startTime;
  const int64_t scaled = 200 * elapsed / span;  // twice the percentage, for rounding
  return scaled >= 0 ? (scaled + 1) / 2 : -((-scaled + 1) / 2);
}

static void updateMinutesField() {
  plat::setControlText(QuickPanel, MinutesField, minutesUntilClockTime());
}

// The once-a-second update of tooltip, title, progress, the minutes field and
// the pre-alarm balloon.
static void secondTick(plat::Taskbar* taskbar, bool& preAlarmShown) {
  const int64_t now = dateNow();
  const int64_t target = targetTime;
  const int64_t remaining = target - now;
  setTrayText(formatDate(remaining > 0 ? remaining : 0, "%hh:%ii:%ss"));
  sendProgress(taskbar, elapsedPercent(now));
  updateMinutesField();
  const int8_t flags = currentValue(&TimerSettings::notifyFlags);
  const int64_t lead = static_cast<int64_t>(currentValue(&TimerSettings::preAlarmMinutes)) * 60;
  if ((flags & NotifyPreAlarm) && !preAlarmShown && remaining <= lead &&
      target - startTime >= lead + 6) {
    preAlarmShown = true;
    const std::string minutes = std::to_string(currentValue(&TimerSettings::preAlarmMinutes));
    showBalloon(catalogText(103) + ": " +
                    replaceAll(removeMnemonics(catalogText(34)), "%ii", minutes) + targetSuffix(),
                plat::BalloonInfo, 0);
  }
}

static void runCountdown() {
  plat::Taskbar* taskbar = plat::openTaskbar(DisplayWindow);
  if (taskbar) {
    sendProgress(taskbar, 0);
    plat::setTaskbarState(taskbar, plat::TaskbarNormal);
  }
  // startStop marked the countdown running and cleared stopRequested before
  // this thread started; clearing it again here would lose a stop pressed
  // in the meantime.
  targetReached = 0;
  bool preAlarmShown = false;
  bool restarted = false;
  uint64_t lastTick = 0;
  setQuickEntryIdle(0, 0);
  setTrayState(TrayRunning);

  for (;;) {
    // Shared with the clock watch, which may end first (at the target).
    const std::shared_ptr<plat::Signal> cycleOver(plat::createSignal(), [](plat::Signal* s) {
      if (s) plat::destroySignal(s);
    });
    plat::startThread([cycleOver] { clockWatch(cycleOver.get()); });
    plat::startThread([cycleOver] { runWakeTimer(cycleOver.get()); });
    if (currentValue(&TimerSettings::notifyFlags) & NotifyStart) {
      const std::string minutes = plat::controlText(QuickPanel, MinutesField);
      showBalloon(replaceAll(removeMnemonics(catalogText(34)), "%ii", minutes) + targetSuffix(),
                  plat::BalloonInfo, 0);
    }
    // Between the steps the loop sleeps until the next second or until the
    // clock watch, the wake-up timer or a stop wakes it. The signal is reset
    // before the flags are read, so a wake-up after the read ends the wait.
    plat::Signal* const wake = countdownSignal();
    for (;;) {
      if (wake) plat::resetSignal(wake);
      if (targetReached || stopRequested) break;
      uint64_t t = plat::tickCount();
      if (t > lastTick + 1000) {
        lastTick = t - t % 1000;
        secondTick(taskbar, preAlarmShown);
        t = plat::tickCount();
      }
      if (!wake) {
        plat::sleepMs(50);
        continue;
      }
      const uint64_t next = lastTick + 1001;
      plat::waitSignal(wake, next > t ? static_cast<int>(next - t) : 0);
    }
    if (cycleOver) plat::setSignal(cycleOver.get());
    if (targetReached && !stopRequested) {
      setTrayText(catalogText(195));
      sendProgress(taskbar, 100);
      updateMinutesField();
      runThreadAndWait(runAlarm, -1);
    }
    if (targetReached && !stopRequested && currentValue(&TimerSettings::alarmRepeatMode) == 1 &&
        currentValue(&TimerSettings::restartAfterAlarm) == 1) {
      stopRequested = 0;
      targetReached = 0;
      preAlarmShown = false;
      restarted = true;
      const int minutes = currentValue(&TimerSettings::restartMinutes);
      plat::setControlText(QuickPanel, MinutesField, std::to_string(minutes));
      clockFieldsFromMinutes();
      setTargetFromMinutes(minutes);
      continue;
    }
    break;
  }

  if (targetReached || restarted) runThreadAndWait(runEndAction, -1);
  setTrayState(TrayIdle);
  setTrayText(std::string());
  setQuickEntryIdle(1, !stopRequested || restarted);
  timerRunning = 0;
  if (taskbar) {
    plat::setTaskbarState(taskbar, plat::TaskbarNoProgress);
    plat::closeTaskbar(taskbar);
  }
}
