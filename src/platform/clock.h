// Time and threads: every reading of the clock and every wait of the program
// goes through here, so a test clock can be set, skipped and sped up.
#pragma once
#include <cstdint>
#include <functional>

namespace plat {

// Local wall-clock date and time, as the user's clock shows it.
struct LocalTime {
  int year, month, day, hour, minute, second, millisecond;
};

// Current local wall-clock time.
LocalTime localTime();

// Milliseconds since an arbitrary start (system start on Windows); never goes back.
uint64_t tickCount();

// Sleeps the calling thread for ms milliseconds of program time.
void sleepMs(int ms);

// Starts fn on a new detached thread; returns 1 on success.
int startThread(std::function<void()> fn);

// Id of the calling thread (a small number unique within the process).
int currentThreadId();

// A waitable flag: one side sets it, the other waits for it with a time-out.
// Waits follow the program clock like sleepMs.
struct Signal;
Signal* createSignal();
void destroySignal(Signal* s);
void setSignal(Signal* s);
void resetSignal(Signal* s);
// Waits until the signal is set or ms passed (ms < 0: no time-out); returns 1 when set.
int waitSignal(Signal* s, int ms);
// Waits until the signal is set or the local wall clock shows `due` (its
// millisecond ignored); returns 1 when set. Where the system keeps such a
// wait right across changes of the wall clock (a clock set, a daylight-saving
// change) it ends at `due`; elsewhere it ends after pollMs at the latest. It
// may also end earlier, so the caller looks at the clock again after it.
int waitSignalOrLocalTime(Signal* s, const LocalTime& due, int pollMs);

}  // namespace plat
