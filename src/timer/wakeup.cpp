#include "timer/wakeup.h"

#include <string>

#include "base/datetime.h"
#include "platform/power.h"
#include "texts/catalog.h"
#include "timer/countdown.h"
#include "timer/settings.h"

plat::LocalTime dateToLocalTime(int64_t date) {
  const DateFields d = dateFields(date);
  return plat::LocalTime{d.year, d.month, d.day, d.hour, d.minute, d.second, 0};
}

void runWakeTimer(plat::Signal* cycleOver) {
  if (!currentValue(&TimerSettings::wakeFromSleep)) return;
  plat::WakeTimer* timer = plat::createWakeTimer(programText(0) + " " + programText(4));
  if (!timer) return;
  // The system converts the local due time to its own time now, with the
  // daylight-saving bias of this moment, so a change of the bias during the
  // cycle moves the wake-up by that much.
  const int64_t due = targetTime;
  const int armed = plat::setWakeTimer(timer, dateToLocalTime(due));
  if (armed != 1) {
    // -1: armed, but the system cannot wake for it; the clock watch alone
    // ends the countdown.
    if (armed < 0) plat::cancelWakeTimer(timer);
    plat::closeWakeTimer(timer);
    return;
  }
  // While the cycle counts down the thread sleeps until the timer fires or
  // the cycle ends; during the alarm that follows it looks every 500 ms.
  plat::Signal* until = cycleOver;
  for (;;) {
    const int r = until ? plat::waitWakeTimerOrSignal(timer, until, -1)
                        : plat::waitWakeTimer(timer, 500);
    if (r == 1) {
      // A timer that a change of the daylight bias moved past its cycle's end
      // must not end the next cycle early.
      if (targetTime == due) {
        targetReached = 1;
        wakeCountdown();
      }
      break;
    }
    if (r < 0) break;
    // Ends with the user's stop, and when the countdown has moved on to a new
    // target (a restart after this cycle's alarm).
    if (stopRequested || targetTime != due) {
      plat::cancelWakeTimer(timer);
      break;
    }
    if (until && plat::waitSignal(until, 0)) until = nullptr;
  }
  plat::closeWakeTimer(timer);
}
