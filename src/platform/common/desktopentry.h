// Freedesktop desktop entries: on desktops that follow the Desktop Entry
// rules a shortcut is a small key file, and the one in the autostart folder
// starts the program at log-on.
#pragma once
#include <string>

#include "platform/shell.h"

namespace plat {

// One argument of an Exec key before the key's own escapes: "%" doubled, and
// the whole argument in double quotes with \" \` \$ \\ inside when it holds
// a reserved character (blank, quote, backslash, shell operator, ...).
std::string desktopExecArgument(const std::string& argument);
// A value written by the string rules: \\ \n \t \r, and \s for a leading blank.
std::string desktopStringValue(const std::string& value);
// The entry that stands for the shortcut: the target's Exec line with the
// arguments, the working folder as Path, the link file's name as Name, the
// description as Comment. Returns 0 when no valid entry can be made (no
// target, or a text that is not UTF-8).
int desktopEntryText(const ShortcutSpec& shortcut, std::string& text);

}  // namespace plat
