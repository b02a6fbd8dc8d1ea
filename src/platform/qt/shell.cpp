// Starting programs, opening documents, desktop entries and the taskbar
// button on Linux. Programs start without a shell, so no text of a command
// line is ever run as shell syntax.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>
#include <QWidget>

#include <spawn.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/shell.h"

#include "platform/common/desktopentry.h"
#include "platform/files.h"
#include "platform/qt/internal.h"

extern char** environ;

namespace {

// Splits a command line into words: blanks separate them, double quotes
// group blanks into a word and are dropped, a backslash before a quote
// makes the quote a plain character.
std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  int inWord = 0, quoted = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
      word += '"';
      inWord = 1;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
      inWord = 1;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = 0;
    } else {
      word += c;
      inWord = 1;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Starts argv[0] (searched on PATH when it has no slash) in folder; returns 1 when it started.
int spawn(const std::vector<std::string>& args, const std::string& folder) {
  if (args.empty() || args[0].empty()) return 0;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  const int r = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return r == 0 ? 1 : 0;
}

}  // namespace

namespace plat {

int runProgram(const std::string& commandLine, const std::string& folder) {
  return spawn(splitCommandLine(commandLine), folder);
}

// xdg-open opens a document with the desktop's default program.
int openDocument(const std::string& path, const std::string& arguments, const std::string& folder) {
  (void)arguments;
  if (path.empty() || access(path.c_str(), F_OK) != 0) return 0;
  return spawn({"xdg-open", path}, folder);
}

// Writes a desktop entry (the autostart folder reads those) at linkFile, in
// one step: a failed write leaves the old entry as it was.
int writeShortcut(const ShortcutSpec& s) {
  std::string text;
  return desktopEntryText(s, text) && replaceFile(s.linkFile, text) ? 1 : 0;
}

std::string shortcutFileExtension() { return ".desktop"; }

// Taskbar progress through the launcher-entry interface that docks and
// panels read (com.canonical.Unity.LauncherEntry on the session bus): a
// signal with the progress for the program's desktop entry. Without a
// session bus the system has no taskbar progress.
struct Taskbar {
  uint64_t completed = 0, total = 0;
  int state = TaskbarNoProgress;
  // What the last signal said (-1: nothing sent yet); the countdown sends
  // its progress every second, and it changes far less often.
  double sentProgress = -1;
  int sentShown = -1;
};

namespace {

void sendProgress(Taskbar& t) {
  const int shown = t.state != TaskbarNoProgress && t.total > 0;
  const double progress =
      shown ? static_cast<double>(t.completed) / static_cast<double>(t.total) : 0.0;
  if (shown == t.sentShown && progress == t.sentProgress) return;
  t.sentShown = shown;
  t.sentProgress = progress;
  qtb::onGui([&] {
    QDBusMessage m = QDBusMessage::createSignal(QStringLiteral("/org/tallbell/Tallbell"),
                                                QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                QStringLiteral("Update"));
    QVariantMap props;
    props.insert(QStringLiteral("progress"), progress);
    props.insert(QStringLiteral("progress-visible"), shown != 0);
    m << QStringLiteral("application://tallbell.desktop") << props;
    QDBusConnection::sessionBus().send(m);
  });
}

}  // namespace

Taskbar* openTaskbar(int) {
  int bus = 0;
  qtb::onGui([&] { bus = QDBusConnection::sessionBus().isConnected() ? 1 : 0; });
  return bus ? new Taskbar : nullptr;
}

void setTaskbarValue(Taskbar* t, uint64_t completed, uint64_t total) {
  if (!t) return;
  t->completed = completed;
  t->total = total;
  sendProgress(*t);
}

void setTaskbarState(Taskbar* t, int state) {
  if (!t) return;
  t->state = state;
  sendProgress(*t);
}

void closeTaskbar(Taskbar* t) {
  if (!t) return;
  t->state = TaskbarNoProgress;
  sendProgress(*t);
  delete t;
}

// A tool window has no taskbar button on X11 (_NET_WM_STATE_SKIP_TASKBAR).
int setTaskbarButton(int window, int hide) {
  int result = 1;
  qtb::onGui([&] {
    QWidget* top = qtb::topWidget(window);
    if (!top) return;
    if (top->windowFlags().testFlag(Qt::Tool) != (hide != 0)) qtb::setTopFlag(top, Qt::Tool, hide);
    result = 0;
  });
  return result;
}

}  // namespace plat
