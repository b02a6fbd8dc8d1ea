// Starting programs, opening documents, shortcut files and the taskbar button.
#pragma once
#include <cstdint>
#include <string>

namespace plat {

// Starts a process from a full command line in folder; returns 1 when created.
int runProgram(const std::string& commandLine, const std::string& folder);
// Opens a file with the shell's default verb; returns 1 on success.
int openDocument(const std::string& path, const std::string& arguments, const std::string& folder);

// A shortcut to a program. showCommand 1 is a normal window; hotKey 0 none.
struct ShortcutSpec {
  std::string target, linkFile, workingFolder, arguments, description, iconFile;
  int showCommand, hotKey, iconIndex;
};
// Writes the shortcut file at linkFile, replacing any file there in one
// step, so that no half-written shortcut is ever left; returns 1 on success.
// Windows writes a shell link (.lnk); desktops that follow the freedesktop
// rules get a desktop entry, whose Name is the link file's name.
int writeShortcut(const ShortcutSpec& shortcut);
// The ending of the platform's shortcut files: ".lnk" or ".desktop".
std::string shortcutFileExtension();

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
