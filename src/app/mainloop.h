// The main thread's event loop.
#pragma once
#include "platform/gui.h"

// Serves the main thread's events that cannot wait while a dialog of that
// thread runs its own loop: posted state changes, the tray icon, a taskbar
// restart and a display change. Returns 1 when ev was one of them.
int serveBackgroundEvent(const plat::Event& ev);

// Serves the main thread's events as they come; never returns.
[[noreturn]] void mainLoop();
