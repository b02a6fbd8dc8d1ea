// The countdown: from the quick-entry fields to a target time, a worker
// thread that counts down to it, the alarm, a restart and the end action.
#pragma once
#include <atomic>
#include <cstdint>

// 1 from the start of a countdown until it has finished all its work.
extern std::atomic<int> timerRunning;
// Set when the user stops the countdown or the alarm.
extern std::atomic<int> stopRequested;
// Set by the clock watch when the target time has come.
extern std::atomic<int> targetReached;
// The alarm moment (always a whole minute) and the start of the countdown.
extern std::atomic<int64_t> targetTime;
extern std::atomic<int64_t> startTime;

// Wakes the countdown's loop after stopRequested or targetReached was set.
void wakeCountdown();

// The target for n minutes from now, on the start of a minute. With
// minutesEntry set, a countdown entered at second 53..58 gets one minute more
// (n is raised then).
int64_t countdownTarget(int64_t now, int& n, int minutesEntry);

// Starts a countdown from the fields, or asks a running one to stop.
// Returns 1 when it started or stopped one, 0 when it did nothing.
int startStop();

// Runs fn on a thread of its own and waits for it at most ms (ms < 0: for
// ever); returns 1 when it ended in time.
int runThreadAndWait(void (*fn)(), int ms);
