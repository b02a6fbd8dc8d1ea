// The main thread's event loop.
#pragma once

// Serves the main thread's events, waking at least every 100 ms; never returns.
[[noreturn]] void mainLoop();
