// The dial's shared state: the redraw request and the rebuild of the display
// resources for the current size and settings.
#pragma once
#include <atomic>

// 1 asks the display update thread to compose a frame now.
extern std::atomic<int> displayDirty;

// Rebuilds the display resources for currentDisplaySize and the current
// settings, then asks for a redraw.
void rebuildDisplay();
