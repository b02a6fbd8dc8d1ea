// The shortcut in the user's Startup folder that starts the program at log-on.
#pragma once
#include "platform/shell.h"

// Writes a shortcut: an empty working folder becomes the target's folder
// (up to and including its last separator), the icon file "|" the target
// itself. Returns 1 when the shortcut file was saved, else 0.
int createShortcut(const plat::ShortcutSpec& shortcut);
// The program's own shortcut in the Startup folder, named after the program,
// in a normal window; 1 when it was saved, 0 when the folder is not
// available or the file could not be written.
int createAutostartLink();
// The main menu's autostart entry: asks first, then creates the shortcut and
// says whether that worked.
void offerAutostart();
