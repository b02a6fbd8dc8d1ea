// The notification-area icon on Qt: QSystemTrayIcon (StatusNotifierItem where
// the desktop has a watcher, the XEmbed tray otherwise). Clicks become
// EventTray of the owner window's thread. Balloons are desktop notifications
// where the session has a notification server.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

#include <map>
#include <mutex>
#include <set>

#include "platform/tray.h"
#include "platform/qt/internal.h"

namespace {

std::map<int, QSystemTrayIcon*> icons;  // GUI thread only
// The numbers of the icons in `icons`, for trayIconExists, which the
// countdown asks every second: answered without a trip to the GUI thread.
std::mutex existingMutex;
std::set<int> existing;

// The tray event of an activation, or 0.
int trayEventOf(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger: return plat::TrayLeftDown;
    case QSystemTrayIcon::DoubleClick: return plat::TrayLeftDouble;
    case QSystemTrayIcon::Context: return plat::TrayRightDown;
    case QSystemTrayIcon::MiddleClick: return plat::TrayMiddleDown;
    default: return 0;
  }
}

const QString notifications = QStringLiteral("org.freedesktop.Notifications");

// Whether the session bus has a notification server, running or startable.
bool haveNotificationServer() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(notifications).value()) return true;
  return bus.interface()->activatableServiceNames().value().contains(notifications);
}

const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");

void sendNotify(const QString& title, const QString& body, const QString& icon) {
  QDBusMessage m = QDBusMessage::createMethodCall(notifications, notificationsPath, notifications,
                                                  QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("tallbell"));
  m << QCoreApplication::applicationName() << uint(0) << icon << title << body << QStringList()
    << hints << int(-1);
  QDBusConnection::sessionBus().send(m);
}

// Sends the balloon to the notification server without waiting for it. The
// server is asked first whether it reads markup in the body (each time: a
// server may be replaced by one of another kind, and balloons are rare); the
// balloon goes out from the answer. Both calls go on one connection to one
// server, so balloons arrive in the order they were shown.
void notify(const QString& title, const QString& text, int balloonIcon) {
  QString icon;
  if (balloonIcon == plat::BalloonInfo) icon = QStringLiteral("dialog-information");
  else if (balloonIcon == plat::BalloonWarning) icon = QStringLiteral("dialog-warning");
  else if (balloonIcon == plat::BalloonError) icon = QStringLiteral("dialog-error");
  const QDBusMessage ask = QDBusMessage::createMethodCall(
      notifications, notificationsPath, notifications, QStringLiteral("GetCapabilities"));
  // A server that does not answer within this time gets the plain text.
  const int askTimeoutMs = 2000;
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(ask, askTimeoutMs), QCoreApplication::instance());
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [title, text, icon](QDBusPendingCallWatcher* w) {
                     const QDBusPendingReply<QStringList> caps = *w;
                     const bool markup = !caps.isError() &&
                                         caps.value().contains(QStringLiteral("body-markup"));
                     // Entities for the characters that start markup, so that a
                     // message such as "Tea & <cake>" shows as typed instead of
                     // breaking the server's parse.
                     sendNotify(title, markup ? text.toHtmlEscaped() : text, icon);
                     w->deleteLater();
                   });
}

// The icon of the number, or null; GUI thread only.
QSystemTrayIcon* iconOf(int icon) {
  auto it = icons.find(icon);
  return it == icons.end() ? nullptr : it->second;
}

template <typename F>
void withIcon(int icon, F fn) {
  qtb::onGui([&] {
    if (QSystemTrayIcon* i = iconOf(icon)) fn(i);
  });
}

}  // namespace

namespace plat {

// NOTE: without a tray host the icon is kept and shows once a host appears;
// the call then answers 0, as the system has no notification area now.
int addTrayIcon(int window, int icon, int image) {
  int ok = 0;
  qtb::onGui([&] {
    if (!qtb::topWidget(window)) return;
    auto it = icons.find(icon);
    if (it != icons.end()) delete it->second;
    auto* t = new QSystemTrayIcon(qtb::namedIcon(image));
    QObject::connect(t, &QSystemTrayIcon::activated, t,
                     [window, icon](QSystemTrayIcon::ActivationReason reason) {
                       const int kind = trayEventOf(reason);
                       if (kind) qtb::queueWindowEvent(window, EventTray, icon, kind);
                     });
    icons[icon] = t;
    {
      std::lock_guard<std::mutex> g(existingMutex);
      existing.insert(icon);
    }
    t->show();
    ok = QSystemTrayIcon::isSystemTrayAvailable() ? 1 : 0;
  });
  return ok;
}

void removeTrayIcon(int icon) {
  qtb::onGui([icon] {
    auto it = icons.find(icon);
    if (it == icons.end()) return;
    delete it->second;
    icons.erase(it);
    std::lock_guard<std::mutex> g(existingMutex);
    existing.erase(icon);
  });
}

int trayIconExists(int icon) {
  std::lock_guard<std::mutex> g(existingMutex);
  return existing.count(icon) ? 1 : 0;
}

void setTrayImage(int icon, int image) {
  withIcon(icon, [image](QSystemTrayIcon* t) { t->setIcon(qtb::namedIcon(image)); });
}

void setTrayTooltip(int icon, const std::string& text) {
  QString t = QString::fromStdString(text);
  if (t.size() > 63) t.truncate(63);
  // Posted, as the window title is: it changes every second of a countdown.
  qtb::postGui([icon, t] {
    if (QSystemTrayIcon* i = iconOf(icon)) i->setToolTip(t);
  });
}

// NOTE: QSystemTrayIcon::showMessage on a StatusNotifierItem also marks the
// icon as needing attention for the balloon's time: panels then show the
// balloon's text as the tooltip and an attention icon in place of the
// program's image (a countdown's first seconds would show neither its time
// nor its running image). So a balloon goes to the notification server
// itself whenever there is one; Qt's own balloon by the icon serves where
// there is none.
int showTrayBalloon(int icon, const std::string& title, const std::string& text, int balloonIcon,
                    int realtime) {
  (void)realtime;
  int ok = 0;
  withIcon(icon, [&](QSystemTrayIcon* t) {
    if (haveNotificationServer()) {
      notify(QString::fromStdString(title), QString::fromStdString(text), balloonIcon);
      ok = 1;
      return;
    }
    if (!QSystemTrayIcon::supportsMessages() || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    if (balloonIcon == BalloonInfo) kind = QSystemTrayIcon::Information;
    else if (balloonIcon == BalloonWarning) kind = QSystemTrayIcon::Warning;
    else if (balloonIcon == BalloonError) kind = QSystemTrayIcon::Critical;
    t->showMessage(QString::fromStdString(title), QString::fromStdString(text), kind);
    ok = 1;
  });
  return ok;
}

// Qt registers the icon again by itself when the tray host restarts, so the
// program has nothing to re-add and is not told.
void watchTaskbarRestart(int) {}

}  // namespace plat
