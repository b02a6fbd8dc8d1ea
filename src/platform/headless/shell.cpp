// Programs, documents, shortcut files and the taskbar button in the headless
// backend: every request is printed for the script; nothing is ever started.
#include "platform/shell.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/headless/internal.h"

namespace {

int isRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? 1 : 0;
}

int pathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? 1 : 0;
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

int writeShortcut(const ShortcutSpec& s) {
  // A shortcut is written as a small text file of its fields, so that a test
  // finds the file where the program put it and can read what it points to.
  std::FILE* f = std::fopen(s.linkFile.c_str(), "wb");
  if (!f) return 0;
  const std::string body =
      "target=" + s.target + "\nworkingFolder=" + s.workingFolder + "\narguments=" + s.arguments +
      "\ndescription=" + s.description + "\niconFile=" + s.iconFile +
      "\nshowCommand=" + std::to_string(s.showCommand) + "\nhotKey=" + std::to_string(s.hotKey) +
      "\niconIndex=" + std::to_string(s.iconIndex) + "\n";
  const bool ok = std::fwrite(body.data(), 1, body.size(), f) == body.size();
  if (std::fclose(f) != 0 || !ok) return 0;
  headless::emit("shortcut " + headless::quote(s.linkFile) +
                 " target=" + headless::quote(s.target));
  return 1;
}

struct Taskbar {
  int window;
  int percent;  // last progress printed, -1 none yet
};

Taskbar* openTaskbar(int window) { return new Taskbar{window, -1}; }

void setTaskbarValue(Taskbar* t, uint64_t completed, uint64_t total) {
  if (!t) return;
  const int percent = total ? static_cast<int>(completed * 100 / total) : 0;
  if (percent == t->percent) return;
  t->percent = percent;
  headless::emit("taskbar progress " + std::to_string(percent));
}

void setTaskbarState(Taskbar* t, int state) {
  if (t) headless::emit("taskbar state " + std::to_string(state));
}

void closeTaskbar(Taskbar* t) { delete t; }

int setTaskbarButton(int window, int hide) {
  headless::emit("taskbar button " + std::to_string(window) + (hide ? " hidden" : " shown"));
  return 0;  // S_OK
}

}  // namespace plat
