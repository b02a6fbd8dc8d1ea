// The scripted clock: program time runs at `speed` times real time and can be
// set and skipped by the driver; every sleep and timed wait follows it.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <set>
#include <thread>

#include "platform/clock.h"
#include "platform/common/localtm.h"
#include "platform/headless/internal.h"

namespace headless {

std::mutex clockMutex;

namespace {

using Real = std::chrono::steady_clock;

// Tick value when the backend starts: one hour after a pretend system start.
constexpr int64_t firstTick = 3600000;

struct ClockState {
  Real::time_point anchor = Real::now();
  int64_t tickAtAnchor = firstTick;
  double speed = 1.0;
  int64_t wallOffset = 0;  // wall-clock milliseconds minus ticks
  int64_t skipped = 0;     // milliseconds added by skips since the start
  bool ready = false;
};
ClockState state;
// Threads asleep in waitOnce (guarded by clockMutex).
// NOTE: never destroyed: a thread may still sleep in a timed wait while the
// process exits, and it unregisters itself after the static destructors ran.
std::set<Waiter*>& sleepers = *new std::set<Waiter*>;

int64_t localNowMs() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Local wall-clock time taken as if it were UTC (the program's date model).
  return static_cast<int64_t>(timegm(&tm)) * 1000;
}

void ensureReady() {
  if (!state.ready) {
    state.ready = true;
    state.wallOffset = localNowMs() - firstTick;
  }
}

void reanchor() {
  const int64_t now = ticksLocked();
  state.anchor = Real::now();
  state.tickAtAnchor = now;
}

}  // namespace

int64_t ticksLocked() {
  ensureReady();
  const double realMs =
      std::chrono::duration<double, std::milli>(Real::now() - state.anchor).count();
  return state.tickAtAnchor + static_cast<int64_t>(realMs * state.speed);
}

Waiter& threadWaiter() {
  thread_local Waiter w;
  return w;
}

int64_t wallClockLocked() { return ticksLocked() + state.wallOffset; }

int64_t skippedLocked() { return state.skipped; }

void waitOnce(std::unique_lock<std::mutex>& lock, Waiter& w, int64_t deadlineTick) {
  // Registered only while asleep, so a clock change reaches exactly the
  // threads that sleep; the registration and the wait happen under the lock,
  // so no wake-up falls between the caller's check and the sleep.
  sleepers.insert(&w);
  if (deadlineTick < 0 || state.speed <= 0.0) {
    // Without a deadline, or with a frozen clock, only a change ends the wait.
    w.cv.wait(lock);
  } else {
    const int64_t now = ticksLocked();
    if (now < deadlineTick) {
      // Capped so that a far deadline at a slow speed cannot overflow the
      // clock arithmetic; the caller simply waits again.
      const double realMs =
          std::min(static_cast<double>(deadlineTick - now) / state.speed, 3600000.0);
      w.cv.wait_for(lock, std::chrono::duration<double, std::milli>(realMs + 0.05));
    }
  }
  sleepers.erase(&w);
}

bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineTick,
               const std::function<bool()>& ready, Waiter& w) {
  for (;;) {
    if (ready()) return true;
    if (deadlineTick >= 0 && ticksLocked() >= deadlineTick) return false;
    waitOnce(lock, w, deadlineTick);
  }
}

void notifyAll() {
  for (Waiter* w : sleepers) w->cv.notify_one();
}

void setWallClock(int64_t localMs) {
  std::lock_guard<std::mutex> g(clockMutex);
  state.wallOffset = localMs - ticksLocked();
  notifyAll();
}

void skipClock(int64_t ms) {
  std::lock_guard<std::mutex> g(clockMutex);
  reanchor();
  state.tickAtAnchor += ms;
  state.skipped += ms;
  notifyAll();
}

void setClockSpeed(double speed) {
  std::lock_guard<std::mutex> g(clockMutex);
  reanchor();
  state.speed = speed < 0 ? 0 : speed;
  notifyAll();
}

int64_t wallClockMs() {
  std::lock_guard<std::mutex> g(clockMutex);
  return wallClockLocked();
}

}  // namespace headless

namespace plat {

LocalTime localTime() {
  const int64_t ms = headless::wallClockMs();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ms % 1000)};
}

uint64_t tickCount() {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  return static_cast<uint64_t>(headless::ticksLocked());
}

void sleepMs(int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  const int64_t deadline = headless::ticksLocked() + (ms > 0 ? ms : 0);
  headless::waitUntil(lock, deadline, [] { return false; });
}

int startThread(std::function<void()> fn) {
  std::thread t(std::move(fn));
  t.detach();
  return 1;
}

int currentThreadId() {
  static std::atomic<int> next{1};
  thread_local int id = next++;
  return id;
}

Signal* createSignal() { return new Signal; }
void destroySignal(Signal* s) { delete s; }

void setSignal(Signal* s) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  s->set = true;
  for (headless::Waiter* w : s->waiters) w->cv.notify_one();
}

void resetSignal(Signal* s) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  s->set = false;
}

int waitSignal(Signal* s, int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  const int64_t deadline = ms < 0 ? -1 : headless::ticksLocked() + ms;
  headless::Waiter& w = headless::threadWaiter();
  s->waiters.insert(&w);
  const bool set = headless::waitUntil(lock, deadline, [s] { return s->set; }, w);
  s->waiters.erase(&w);
  return set ? 1 : 0;
}

// The scripted clock wakes every sleeper when it is set, skipped or sped up,
// so the wait ends exactly when the wall clock reaches the due second.
int waitSignalOrLocalTime(Signal* s, const LocalTime& due, int) {
  std::tm d = plat::brokenDownTime(due);
  const int64_t dueMs = static_cast<int64_t>(timegm(&d)) * 1000;
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  headless::Waiter& w = headless::threadWaiter();
  s->waiters.insert(&w);
  auto ready = [s, dueMs] { return s->set || headless::wallClockLocked() >= dueMs; };
  // A clock set back makes the tick deadline come early; the loop then works
  // out the rest again.
  while (!ready()) {
    const int64_t left = dueMs - headless::wallClockLocked();
    headless::waitUntil(lock, headless::ticksLocked() + left, ready, w);
  }
  s->waiters.erase(&w);
  return s->set ? 1 : 0;
}

}  // namespace plat
