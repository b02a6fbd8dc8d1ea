// Power on Linux: standby, hibernation and power-off through logind's
// manager on the system bus; the wake-up timer is a timerfd on
// CLOCK_REALTIME_ALARM, which needs the CAP_WAKE_ALARM capability.
#include <QDBusConnection>
#include <QDBusInterface>

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/common/localtm.h"
#include "platform/power.h"
#include "platform/qt/internal.h"

namespace {

// Calls a logind manager method with interactive=true (polkit may ask the
// user); returns 1 when logind accepted it.
int callLogind(const char* method) {
  int ok = 0;
  qtb::onGui([&] {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return;
    QDBusInterface manager(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), bus);
    if (!manager.isValid()) return;
    manager.setTimeout(5000);
    const QDBusMessage reply = manager.call(QString::fromLatin1(method), true);
    ok = reply.type() == QDBusMessage::ReplyMessage ? 1 : 0;
  });
  return ok;
}

}  // namespace

namespace plat {

struct WakeTimer {
  int fd = -1;       // CLOCK_REALTIME_ALARM timer, -1 when the system cannot wake
};

// logind decides by polkit; there is no privilege of the process to enable.
void enableShutdownPrivilege() {}

int suspendSystem(int hibernate) { return callLogind(hibernate ? "Hibernate" : "Suspend"); }

int shutDownSystem() { return callLogind("PowerOff"); }

WakeTimer* createWakeTimer(const std::string&) {
  auto* t = new WakeTimer;
  t->fd = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC | TFD_NONBLOCK);
  return t;
}

int setWakeTimer(WakeTimer* t, const LocalTime& due) {
  if (!t) return 0;
  std::tm tm = plat::brokenDownTime(due);
  tm.tm_isdst = -1;
  const time_t when = std::mktime(&tm);
  if (when == static_cast<time_t>(-1)) return 0;
  itimerspec spec{};
  spec.it_value.tv_sec = when;
  spec.it_value.tv_nsec = static_cast<long>(due.millisecond) * 1000000L;
  if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0) spec.it_value.tv_nsec = 1;
  if (t->fd < 0) return -1;  // no CAP_WAKE_ALARM: the system cannot wake for us
  return timerfd_settime(t->fd, TFD_TIMER_ABSTIME, &spec, nullptr) == 0 ? 1 : 0;
}

int waitWakeTimerOrSignal(WakeTimer* t, Signal* s, int ms) {
  if (!t || t->fd < 0) return -1;
  const int signalFd = s ? qtb::signalFd(s) : -1;
  pollfd p[2] = {{t->fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
  // Should no descriptor be had for the signal, it is looked at every 50 ms.
  const bool sliced = s && signalFd < 0;
  const uint64_t end = ms < 0 ? 0 : tickCount() + static_cast<uint64_t>(ms);
  for (;;) {
    int wait = -1;
    if (ms >= 0) {
      const uint64_t now = tickCount();
      wait = now < end ? static_cast<int>(end - now) : 0;
    }
    if (sliced && (wait < 0 || wait > 50)) wait = 50;
    const int n = poll(p, signalFd >= 0 ? 2 : 1, wait);
    if (n < 0) return errno == EINTR ? 0 : -1;
    if (p[0].revents & POLLIN) {
      uint64_t expirations = 0;
      return read(t->fd, &expirations, sizeof expirations) == sizeof expirations ? 1 : 0;
    }
    if (n > 0 || !sliced || waitSignal(s, 0)) return 0;
    if (ms >= 0 && tickCount() >= end) return 0;
  }
}

int waitWakeTimer(WakeTimer* t, int ms) { return waitWakeTimerOrSignal(t, nullptr, ms); }

void cancelWakeTimer(WakeTimer* t) {
  if (!t || t->fd < 0) return;
  itimerspec off{};
  timerfd_settime(t->fd, 0, &off, nullptr);
}

void closeWakeTimer(WakeTimer* t) {
  if (!t) return;
  if (t->fd >= 0) close(t->fd);
  delete t;
}

}  // namespace plat
