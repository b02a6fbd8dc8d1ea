// The scripted clock: program time runs at `speed` times real time and can be
// set and skipped by the driver; every sleep and timed wait follows it.
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "platform/clock.h"
#include "platform/headless/internal.h"

namespace headless {

std::mutex clockMutex;
std::condition_variable clockChanged;

namespace {

using Real = std::chrono::steady_clock;

// Tick value when the backend starts: one hour after a pretend system start.
constexpr int64_t firstTick = 3600000;

struct ClockState {
  Real::time_point anchor = Real::now();
  int64_t tickAtAnchor = firstTick;
  double speed = 1.0;
  int64_t wallOffset = 0;  // wall-clock milliseconds minus ticks
  bool ready = false;
};
ClockState state;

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

bool waitUntil(std::unique_lock<std::mutex>& lock, int64_t deadlineTick,
               const std::function<bool()>& ready) {
  for (;;) {
    if (ready()) return true;
    const int64_t now = ticksLocked();
    if (deadlineTick >= 0 && now >= deadlineTick) return false;
    if (deadlineTick < 0 || state.speed <= 0.0) {
      // Frozen clock or no deadline: only a change can end the wait. A bounded
      // real wait keeps a missed wake-up from hanging the thread for long.
      clockChanged.wait_for(lock, std::chrono::milliseconds(200));
    } else {
      const double realMs = static_cast<double>(deadlineTick - now) / state.speed;
      clockChanged.wait_for(lock, std::chrono::duration<double, std::milli>(realMs + 0.05));
    }
  }
}

void notifyAll() { clockChanged.notify_all(); }

void setWallClock(int64_t localMs) {
  std::lock_guard<std::mutex> g(clockMutex);
  state.wallOffset = localMs - ticksLocked();
  clockChanged.notify_all();
}

void skipClock(int64_t ms) {
  std::lock_guard<std::mutex> g(clockMutex);
  reanchor();
  state.tickAtAnchor += ms;
  clockChanged.notify_all();
}

void setClockSpeed(double speed) {
  std::lock_guard<std::mutex> g(clockMutex);
  reanchor();
  state.speed = speed < 0 ? 0 : speed;
  clockChanged.notify_all();
}

int64_t wallClockMs() {
  std::lock_guard<std::mutex> g(clockMutex);
  return ticksLocked() + state.wallOffset;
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

struct Signal {
  bool set = false;
};

Signal* createSignal() { return new Signal; }
void destroySignal(Signal* s) { delete s; }

void setSignal(Signal* s) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  s->set = true;
  headless::clockChanged.notify_all();
}

void resetSignal(Signal* s) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  s->set = false;
}

int waitSignal(Signal* s, int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  const int64_t deadline = ms < 0 ? -1 : headless::ticksLocked() + ms;
  return headless::waitUntil(lock, deadline, [s] { return s->set; }) ? 1 : 0;
}

}  // namespace plat
