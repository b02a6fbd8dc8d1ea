// Programs, documents, shortcut files and the taskbar button in the headless
// backend: every request is printed for the script; nothing is ever started.
// Shortcuts are real files, written as on a freedesktop desktop.
#include "platform/shell.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdio>

#include "platform/common/desktopentry.h"
#include "platform/files.h"
#include "platform/headless/internal.h"

namespace headless {
namespace {
std::atomic<int> taskbarProgressMissing{0};
}
// Off: the system has no taskbar progress (before Windows 7).
void setTaskbarProgress(int on) { taskbarProgressMissing = on ? 0 : 1; }
}  // namespace headless

namespace {

int isRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

// The program file a command line names: its first token, a leading quoted
// token without its quotes.
std::string programOf(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    const size_t end = commandLine.find('"', 1);
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find_first_of(" \t"));
}

}  // namespace

namespace plat {

int runProgram(const std::string& commandLine, const std::string& folder) {
  headless::emit("run " + headless::quote(commandLine) + " folder=" + headless::quote(folder));
  if (isRegularFile(programOf(commandLine))) return 1;
  headless::emit("run failed");
  return 0;
}

int openDocument(const std::string& path, const std::string& arguments, const std::string& folder) {
  headless::emit("open " + headless::quote(path) + " args=" + headless::quote(arguments) +
                 " folder=" + headless::quote(folder));
  if (pathExists(path)) return 1;
  headless::emit("open failed");
  return 0;
}

// The shortcut is the freedesktop autostart form: a desktop entry.
int writeShortcut(const ShortcutSpec& s) {
  std::string text;
  if (!desktopEntryText(s, text) || !replaceFile(s.linkFile, text)) return 0;
  headless::emit("shortcut " + headless::quote(s.linkFile) +
                 " target=" + headless::quote(s.target));
  return 1;
}

std::string shortcutFileExtension() { return ".desktop"; }

// The button's progress is printed as "taskbar VALUE/TOTAL STATE" whenever
// what the button shows changes, from the first state set on.
struct Taskbar {
  int window;
  uint64_t completed, total;
  int state;    // -1 until the first state is set
  int printed;  // 1 once a line was printed
  uint64_t shownCompleted, shownTotal;
  int shownState;
};

static void showTaskbar(Taskbar* t) {
  if (t->state < 0) return;
  if (t->printed && t->completed == t->shownCompleted && t->total == t->shownTotal &&
      t->state == t->shownState)
    return;
  t->printed = 1;
  t->shownCompleted = t->completed;
  t->shownTotal = t->total;
  t->shownState = t->state;
  headless::emit("taskbar " + std::to_string(t->completed) + "/" + std::to_string(t->total) + " " +
                 std::to_string(t->state));
}

Taskbar* openTaskbar(int window) {
  if (headless::taskbarProgressMissing) return nullptr;
  return new Taskbar{window, 0, 0, -1, 0, 0, 0, 0};
}

void setTaskbarValue(Taskbar* t, uint64_t completed, uint64_t total) {
  if (!t) return;
  t->completed = completed;
  t->total = total;
  showTaskbar(t);
}

void setTaskbarState(Taskbar* t, int state) {
  if (!t) return;
  t->state = state;
  showTaskbar(t);
}

void closeTaskbar(Taskbar* t) { delete t; }

int setTaskbarButton(int window, int hide) {
  headless::emit("taskbar button " + std::to_string(window) + (hide ? " hidden" : " shown"));
  return 0;  // S_OK
}

}  // namespace plat
