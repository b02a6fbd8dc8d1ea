// Shared state of the headless backend: the scripted clock and the driver's output.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace headless {

// The one lock of the backend's clock; every timed wait sleeps on clockChanged.
extern std::mutex clockMutex;
extern std::condition_variable clockChanged;

// Program ticks in milliseconds (advance with real time times the speed, and by skips).
int64_t ticksLocked();
// Waits (clockMutex held by lock) until ready() or the program clock reaches
// deadlineTick (< 0: no deadline); returns ready().
bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineTick,
               const std::function<bool()>& ready);
// Wakes every waiter after a change that may satisfy its condition.
void notifyAll();

// Clock control for the driver.
void setWallClock(int64_t localMs);
void skipClock(int64_t ms);
void setClockSpeed(double speed);
int64_t wallClockMs();

// Prints one line for the script's reader (thread-safe, flushed).
void emit(const std::string& line);
// Quotes a text for the protocol: "..." with \" \\ \n \r \t escapes.
std::string quote(const std::string& text);

// Driver settings that stand in for the user's system.
int driverLanguageId();
void setDriverLanguageId(int id);

}  // namespace headless

namespace headless {
int answerBox(const std::string& answer, int realMs);
void markMainThread();
// True while the main thread waits for events with none queued (clockMutex held).
bool mainThreadIdleLocked();
// Waits up to realMs until the main thread is idle or a message box is open.
int waitForProgramReady(int realMs);
int waitForBox(int realMs);
// Reads the script until "start" (or its end) on a thread of its own; returns
// when the program should start. The rest of the script runs alongside it.
void startDriver();
// True once startDriver has run: a script answers message boxes.
bool driverRunning();
}  // namespace headless
