// The modal loop of the program's own dialogs: a dialog runs on the thread of
// the window that opened it and takes that thread's events meanwhile.
#pragma once
#include <string>

#include "platform/gui.h"

// Waits for the next event of the dialog window. On the main thread the
// events that cannot wait (posted state changes, the tray icon, a taskbar
// restart) are served meanwhile; other windows' events are dropped: the
// dialog's parent is disabled.
void waitDialogEvent(int dialog, plat::Event& ev);
// 1 when ev ends the dialog through the button: its click, or the menu event
// a key bound to it raises.
int isButtonEvent(const plat::Event& ev, int button);
// Adds a push button.
void addDialogButton(int window, int id, int x, int y, int width, int height,
                     const std::string& text);
// Closes a dialog window: shortcuts and anchors go first.
void closeDialogWindow(int window);
// Moves the window so that a window of the given client height is centred
// vertically on the screen, as the program's dialogs are placed.
void centreDialogVertically(int window, int height);
