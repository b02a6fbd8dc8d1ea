// Time and threads on Linux: the local clock, the monotonic counter, sleeps,
// threads and waitable flags.
#include "platform/clock.h"

#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

#include "platform/common/localtm.h"
#include "platform/qt/internal.h"

namespace qtb {

namespace {

long utcOffsetAt(time_t t) {
  tm l{};
  localtime_r(&t, &l);
  return l.tm_gmtoff;
}

}  // namespace

time_t localTimeDeadline(time_t now, const plat::LocalTime& due) {
  tm local{};
  localtime_r(&now, &local);
  const long offset = local.tm_gmtoff;  // timegm below overwrites it
  tm d = plat::brokenDownTime(due);
  // Local seconds to go, both dates read as if they were UTC.
  const time_t left = timegm(&d) - timegm(&local);
  if (left <= 0) return now;
  // At most an hour at a time, so that two changes of the offset never fall
  // into one wait.
  time_t end = now + std::min<time_t>(left, 3600);
  if (utcOffsetAt(end) != offset) {
    // The first second with the new offset: the local time jumps there.
    time_t unchanged = now;
    while (end - unchanged > 1) {
      const time_t mid = unchanged + (end - unchanged) / 2;
      if (utcOffsetAt(mid) == offset) unchanged = mid;
      else end = mid;
    }
  }
  return end;
}

}  // namespace qtb

namespace plat {

struct Signal {
  std::mutex mutex;
  std::condition_variable cv;
  bool set = false;
  int fd = -1;  // an eventfd readable while set, made for the first poll on it
};

LocalTime localTime() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm t{};
  localtime_r(&ts.tv_sec, &t);
  return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                   static_cast<int>(ts.tv_nsec / 1000000)};
}

// Milliseconds of CLOCK_MONOTONIC (since system start, not counting suspend).
uint64_t tickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

void sleepMs(int ms) {
  timespec ts{ms > 0 ? ms / 1000 : 0, ms > 0 ? (ms % 1000) * 1000000L : 0};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

namespace {

void* threadEntry(void* arg) {
  auto* fn = static_cast<std::function<void()>*>(arg);
  (*fn)();
  delete fn;
  return nullptr;
}

std::atomic<int> nextThreadId{1};

}  // namespace

// NOTE: std::thread reports a failed start only by throwing, which this
// program (built without exceptions) cannot catch; pthread_create returns it.
int startThread(std::function<void()> fn) {
  auto* heapFn = new std::function<void()>(std::move(fn));
  pthread_t t;
  if (pthread_create(&t, nullptr, threadEntry, heapFn) != 0) {
    delete heapFn;
    return 0;
  }
  pthread_detach(t);
  return 1;
}

int currentThreadId() {
  thread_local int id = nextThreadId.fetch_add(1);
  return id;
}

Signal* createSignal() { return new Signal; }

void destroySignal(Signal* s) {
  if (s && s->fd >= 0) close(s->fd);
  delete s;
}

// NOTE: the waiter may destroy the signal as soon as it sees it set, so the
// notification happens while the lock is still held.
void setSignal(Signal* s) {
  std::lock_guard<std::mutex> g(s->mutex);
  if (!s->set && s->fd >= 0) eventfd_write(s->fd, 1);
  s->set = true;
  s->cv.notify_all();
}

void resetSignal(Signal* s) {
  std::lock_guard<std::mutex> g(s->mutex);
  eventfd_t drained = 0;
  if (s->set && s->fd >= 0) eventfd_read(s->fd, &drained);
  s->set = false;
}

int waitSignal(Signal* s, int ms) {
  std::unique_lock<std::mutex> lock(s->mutex);
  if (ms < 0) s->cv.wait(lock, [s] { return s->set; });
  else s->cv.wait_for(lock, std::chrono::milliseconds(ms), [s] { return s->set; });
  return s->set ? 1 : 0;
}

// NOTE: the wait is on an absolute CLOCK_REALTIME deadline (a futex wait with
// FUTEX_CLOCK_REALTIME under the condition variable), which the kernel keeps
// right when the clock is set, and which expires at once after a resume that
// passed it. The local time also moves at a change of the UTC offset, so the
// deadline never lies past the next change.
int waitSignalOrLocalTime(Signal* s, const LocalTime& due, int) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const auto deadline =
      std::chrono::system_clock::from_time_t(qtb::localTimeDeadline(now.tv_sec, due));
  std::unique_lock<std::mutex> lock(s->mutex);
  s->cv.wait_until(lock, deadline, [s] { return s->set; });
  return s->set ? 1 : 0;
}

}  // namespace plat

int qtb::signalFd(plat::Signal* s) {
  std::lock_guard<std::mutex> g(s->mutex);
  if (s->fd < 0) {
    s->fd = eventfd(s->set ? 1 : 0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  return s->fd;
}
