// Starting programs, opening documents, shortcut files and the taskbar button.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Starts a process from a full command line in folder; returns 1 when created.
int runProgram(const std::string& commandLine, const std::string& folder);
// Opens a file with the shell's default verb; returns 1 on success.
int openDocument(const std::string& path, const std::string& arguments, const std::string& folder);

struct ShortcutSpec {
  std::string target, linkFile, workingFolder, arguments, description, iconFile;
  int showCommand, hotKey, iconIndex;
};
// Writes a shortcut file; returns 1 on success.
int writeShortcut(const ShortcutSpec& shortcut);

// Taskbar progress of a window's button.
enum { TaskbarNoProgress = 0, TaskbarNormal = 2 };
struct Taskbar;
// Returns null when the system has no taskbar progress.
Taskbar* openTaskbar(int window);
void setTaskbarValue(Taskbar* t, uint64_t completed, uint64_t total);
void setTaskbarState(Taskbar* t, int state);
void closeTaskbar(Taskbar* t);
// Removes (hide 1) or adds the window's taskbar button; returns the shell's result.
int setTaskbarButton(int window, int hide);

}  // namespace plat
