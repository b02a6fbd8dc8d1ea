// The program's three windows, their threads and event loops, how they are
// shown, hidden and placed, and the snapshot that lets the settings window be
// cancelled.
#pragma once
#include <atomic>

#include "app/ids.h"
#include "timer/settings.h"

extern std::atomic<int> mainWindowVisible;
extern std::atomic<int> displayWindowVisible;
extern std::atomic<int> quickPanelVisible;
extern std::atomic<int> infoDialogOpen;
// 1 while the agreement dialog is on screen (at start-up or viewed from a menu).
extern std::atomic<int> agreementDialogOpen;
// Side length of the square display window in pixels.
extern std::atomic<int> currentDisplaySize;

// The settings fields the settings window changes at once, before the user
// confirms, kept so that its close box can undo them.
extern TimerSettings liveSnapshot;

// Shows (show 1) or hides one window, or pops up the tray menu (83) for the
// owner window; mode picks the placement variant.
void showWindowPart(int target, int show, int activate, int owner = 0, int mode = 0);
// Copies the display window's geometry into the settings; with snapshot also
// keeps the live fields in liveSnapshot.
void saveViewSettings(int snapshot);
// Applies the view settings to the display window; with fromSnapshot first
// copies liveSnapshot back into the settings.
void restoreViewSettings(int fromSnapshot);
// Menu events of the tray menu and the display window's shortcuts.
void sharedMenuHandler(int id);
// Applies the preset at list position n from a menu or Ctrl+digit.
void applyPresetFromMenu(int n);

// Mouse-wheel resize of a square of size S by a wheel delta (120 a notch):
// returns 0 when the event is ignored, else 1 with the new size and the shift
// of the left and top edges that keeps the centre.
int wheelResize(int size, int wheelDelta, int& newSize, int& shift);

// Creates MainWindow (hidden, centred) with its menu bar; returns 1 on success.
int createMainWindow();
// Starts the display thread and waits until its window exists.
void startDisplayThread();
// Starts the quick-panel thread and waits until its Start/Stop button exists.
void startQuickPanelThread();
// Closes the three windows, dropping shortcuts and anchors first.
void closeProgramWindows();
