// Power requests of the headless backend are printed, never carried out; the
// driver can make the system refuse them. The wake timer runs on the program
// clock and fires when the wall clock reaches its time.
#include "platform/power.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <set>

#include "platform/headless/internal.h"

namespace headless {

namespace {
std::atomic<int> powerRefused{0};
std::atomic<int> wakeUnsupported{0};

// Prints the request; 1 when the pretend system takes it.
int powerRequest(const std::string& line) {
  emit(line);
  if (!powerRefused) return 1;
  emit("power refused");
  return 0;
}
}  // namespace

void setPowerRefused(int on) { powerRefused = on ? 1 : 0; }
void setWakeUnsupported(int on) { wakeUnsupported = on ? 1 : 0; }

}  // namespace headless

namespace plat {

void enableShutdownPrivilege() { headless::emit("privilege shutdown"); }

int suspendSystem(int hibernate) {
  return headless::powerRequest(hibernate ? "power hibernate" : "power standby");
}

int shutDownSystem() { return headless::powerRequest("power shutdown"); }

struct WakeTimer {
  std::string name;
  int armed = 0;
  int64_t due = 0;  // local wall-clock milliseconds
  std::set<headless::Waiter*> waiters;
};

WakeTimer* createWakeTimer(const std::string& name) {
  WakeTimer* t = new WakeTimer;
  t->name = name;
  return t;
}

int setWakeTimer(WakeTimer* t, const LocalTime& due) {
  if (headless::wakeUnsupported) return -1;
  std::tm tm{};
  tm.tm_year = due.year - 1900;
  tm.tm_mon = due.month - 1;
  tm.tm_mday = due.day;
  tm.tm_hour = due.hour;
  tm.tm_min = due.minute;
  tm.tm_sec = due.second;
  const int64_t ms = static_cast<int64_t>(timegm(&tm)) * 1000 + due.millisecond;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", due.year, due.month, due.day,
                due.hour, due.minute, due.second);
  std::lock_guard<std::mutex> g(headless::clockMutex);
  t->armed = 1;
  t->due = ms;
  for (headless::Waiter* w : t->waiters) w->cv.notify_one();
  headless::emit("wake set " + headless::quote(t->name) + " " + text);
  return 1;
}

int waitWakeTimer(WakeTimer* t, int ms) {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  const int64_t deadline = ms < 0 ? -1 : headless::ticksLocked() + ms;
  headless::Waiter& w = headless::threadWaiter();
  t->waiters.insert(&w);
  int fired = 0;
  for (;;) {
    const int64_t wall = headless::wallClockLocked();
    if (t->armed && wall >= t->due) {
      t->armed = 0;  // a synchronisation timer: one wait takes the signal
      fired = 1;
      break;
    }
    const int64_t now = headless::ticksLocked();
    if (deadline >= 0 && now >= deadline) break;
    // The wall clock runs with the ticks, so the due time is a tick too; a
    // change of the wall clock wakes every sleeper to look again.
    int64_t wake = deadline;
    if (t->armed) {
      const int64_t dueTick = now + (t->due - wall);
      wake = wake < 0 ? dueTick : std::min(wake, dueTick);
    }
    headless::waitOnce(lock, w, wake);
  }
  t->waiters.erase(&w);
  return fired;
}

void cancelWakeTimer(WakeTimer* t) {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  if (!t->armed) return;
  t->armed = 0;
  headless::emit("wake cancel " + headless::quote(t->name));
}

void closeWakeTimer(WakeTimer* t) { delete t; }

}  // namespace plat
