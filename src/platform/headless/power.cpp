// Power requests of the headless backend are printed, never carried out; the
// driver can make the system refuse them. The wake timer runs on the program
// clock in system time: the local wall clock minus the daylight-saving bias,
// taken when the timer is armed. The driver can put the pretend machine to
// sleep, which a due wake timer ends early.
#include "platform/power.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <set>

#include "platform/common/localtm.h"
#include "platform/headless/internal.h"

namespace plat {
struct WakeTimer {
  std::string name;
  int armed = 0;
  int64_t due = 0;  // system-time milliseconds
  std::set<headless::Waiter*> waiters;
};
}  // namespace plat

namespace headless {

namespace {
std::atomic<int> powerRefused{0};
std::atomic<int> wakeUnsupported{0};
// Both guarded by clockMutex. NOTE: never destroyed, like the clock's
// sleepers: a timer thread may still close its timer while the process exits.
std::set<plat::WakeTimer*>& wakeTimers = *new std::set<plat::WakeTimer*>;
int64_t daylightBias = 0;  // milliseconds the local clock runs ahead of system time

constexpr int64_t hourMs = 3600000;

// Prints the request; 1 when the pretend system takes it.
int powerRequest(const std::string& line) {
  emit(line);
  if (!powerRefused) return 1;
  emit("power refused");
  return 0;
}
}  // namespace

// System time in milliseconds (clockMutex held).
static int64_t systemTimeLocked() { return wallClockLocked() - daylightBias; }

void setPowerRefused(int on) { powerRefused = on ? 1 : 0; }
void setWakeUnsupported(int on) { wakeUnsupported = on ? 1 : 0; }

void systemSleep(int64_t ms) {
  int64_t span = ms;
  bool byTimer = false;
  {
    std::lock_guard<std::mutex> g(clockMutex);
    const int64_t now = systemTimeLocked();
    for (const plat::WakeTimer* t : wakeTimers) {
      if (!t->armed) continue;
      const int64_t left = std::max<int64_t>(t->due - now, 0);
      if (left <= span) {
        span = left;
        byTimer = true;
      }
    }
  }
  // Printed before the clock moves, so that it comes before anything the
  // woken program does.
  emit(byTimer ? "system wake timer" : "system wake");
  skipClock(span);
}

void setDaylightSaving(int on) {
  int64_t wall = 0;
  {
    std::lock_guard<std::mutex> g(clockMutex);
    const int64_t bias = on ? hourMs : 0;
    if (bias == daylightBias) return;
    wall = wallClockLocked() + (bias - daylightBias);
    // Whichever change lowers system time comes first, so that no waiter
    // sees it run ahead in between and fires early.
    if (on) daylightBias = bias;
  }
  setWallClock(wall);
  if (!on) {
    std::lock_guard<std::mutex> g(clockMutex);
    daylightBias = 0;
    notifyAll();
  }
}

}  // namespace headless

namespace plat {

void enableShutdownPrivilege() { headless::emit("privilege shutdown"); }

int suspendSystem(int hibernate) {
  return headless::powerRequest(hibernate ? "power hibernate" : "power standby");
}

int shutDownSystem() { return headless::powerRequest("power shutdown"); }

WakeTimer* createWakeTimer(const std::string& name) {
  WakeTimer* t = new WakeTimer;
  t->name = name;
  std::lock_guard<std::mutex> g(headless::clockMutex);
  headless::wakeTimers.insert(t);
  return t;
}

int setWakeTimer(WakeTimer* t, const LocalTime& due) {
  if (headless::wakeUnsupported) return -1;
  std::tm tm = plat::brokenDownTime(due);
  const int64_t ms = static_cast<int64_t>(timegm(&tm)) * 1000 + due.millisecond;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", due.year, due.month, due.day,
                due.hour, due.minute, due.second);
  std::lock_guard<std::mutex> g(headless::clockMutex);
  t->armed = 1;
  t->due = ms - headless::daylightBias;
  for (headless::Waiter* w : t->waiters) w->cv.notify_one();
  headless::emit("wake set " + headless::quote(t->name) + " " + text);
  return 1;
}

int waitWakeTimerOrSignal(WakeTimer* t, Signal* s, int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  const int64_t deadline = ms < 0 ? -1 : headless::ticksLocked() + ms;
  headless::Waiter& w = headless::threadWaiter();
  t->waiters.insert(&w);
  if (s) s->waiters.insert(&w);
  int fired = 0;
  for (;;) {
    const int64_t system = headless::systemTimeLocked();
    if (t->armed && system >= t->due) {
      t->armed = 0;  // a synchronisation timer: one wait takes the signal
      fired = 1;
      break;
    }
    if (s && s->set) break;
    const int64_t now = headless::ticksLocked();
    if (deadline >= 0 && now >= deadline) break;
    // System time runs with the ticks, so the due time is a tick too; a
    // change of the wall clock wakes every sleeper to look again.
    int64_t wake = deadline;
    if (t->armed) {
      const int64_t dueTick = now + (t->due - system);
      wake = wake < 0 ? dueTick : std::min(wake, dueTick);
    }
    headless::waitOnce(lock, w, wake);
  }
  t->waiters.erase(&w);
  if (s) s->waiters.erase(&w);
  return fired;
}

int waitWakeTimer(WakeTimer* t, int ms) { return waitWakeTimerOrSignal(t, nullptr, ms); }

void cancelWakeTimer(WakeTimer* t) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  if (!t->armed) return;
  t->armed = 0;
  headless::emit("wake cancel " + headless::quote(t->name));
}

void closeWakeTimer(WakeTimer* t) {
  if (!t) return;
  {
    std::lock_guard<std::mutex> g(headless::clockMutex);
    headless::wakeTimers.erase(t);
  }
  delete t;
}

}  // namespace plat
