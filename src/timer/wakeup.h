// The wake-up timer of a countdown cycle: asks the system to wake the
// computer from standby or hibernation at the target time, and reports the
// target as reached when that timer fires.
#pragma once
#include <cstdint>

#include "platform/clock.h"

// The local wall-clock fields of a date value, as the system's timer takes them.
plat::LocalTime dateToLocalTime(int64_t date);

// Thread body, started once per countdown cycle. Reads wakeFromSleep once;
// with it off no timer is created. Sets targetReached when the timer fires;
// ends at a stop that ends the cycle (cycleOver set), cancelling the timer,
// and within 500 ms of a later stop or a new target. cycleOver may be null:
// then it looks every 500 ms throughout.
void runWakeTimer(plat::Signal* cycleOver);
