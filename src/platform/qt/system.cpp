// Process services on Linux: the single instance per user (a lock file in
// $XDG_RUNTIME_DIR), the user's language from the locale, the message font.
#include <QDBusConnection>
#include <QDBusMessage>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/internal.h"
#include "platform/system.h"

namespace {

// The Windows language identifier of a POSIX locale name such as "de_CH.UTF-8";
// 0 when the language is not one the program knows.
int languageOfLocale(const char* locale) {
  if (!locale || !*locale) return 0;
  struct Entry {
    const char* prefix;
    int id;
  };
  // Longer prefixes first, so that a region picks its own identifier.
  static const Entry table[] = {
      {"pt_PT", 0x0816}, {"pt", 0x0416}, {"ca", 0x0403}, {"de", 0x0407}, {"en", 0x0409},
      {"es", 0x0C0A},    {"fr", 0x040C}, {"it", 0x0410}, {"sv", 0x041D}, {"tr", 0x041F},
  };
  for (const Entry& e : table) {
    const size_t n = std::strlen(e.prefix);
    if (std::strncmp(locale, e.prefix, n) == 0 &&
        (locale[n] == 0 || locale[n] == '_' || locale[n] == '.' || locale[n] == '@'))
      return e.id;
  }
  return 0;
}

}  // namespace

namespace plat {

int initPlatform() { return 1; }

void endProcess(int code) {
  std::fflush(nullptr);
  ::_exit(code);
}

int acquireSingleInstance(const std::string& name) {
  // NOTE: $XDG_RUNTIME_DIR is the user's own (mode 0700) and cleared at log
  // out; without it the lock goes to /tmp under a name with the user's id.
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  std::string safe;
  for (char c : name) safe += (c == '/') ? '_' : c;
  if (dir && dir[0] == '/') path = std::string(dir) + "/" + safe + ".lock";
  else path = "/tmp/" + safe + "." + std::to_string(::getuid()) + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;  // no way to tell: behave as the only instance
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return 1;
  }
  return 0;  // the descriptor stays open, holding the lock until the process ends
}

// LC_ALL, then LC_MESSAGES, then LANG, as gettext reads them; English otherwise.
int userLanguageId() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      const int id = languageOfLocale(v);
      return id ? id : 0x0409;
    }
  }
  return 0x0409;
}

std::vector<std::pair<std::string, std::string>> mediaExtensions(int& found) {
  return qtb::gstreamerExtensions(found);
}

// The message font of the desktop: Liberation Sans, 12 pixels (9 points at 96 dpi).
int readMessageFontSetting(const std::string& name, FontSpec& font) {
  if (name != "MessageFont") return 0;
  font = FontSpec{"Liberation Sans", -12, 400, 0, 0, 0, 1, 0};
  return 1;
}

// Asks the session's screen saver (org.freedesktop.ScreenSaver) to count a
// user's activity, which ends the blanking and turns the monitors on; without
// a session bus or screen saver nothing happens.
void wakeMonitors() {
  qtb::onGui([] {
    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                    QStringLiteral("/ScreenSaver"),
                                                    QStringLiteral("org.freedesktop.ScreenSaver"),
                                                    QStringLiteral("SimulateUserActivity"));
    QDBusConnection::sessionBus().send(m);
  });
}

// Only the headless build reports notices.
void notice(const std::string&) {}

}  // namespace plat
