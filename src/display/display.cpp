#include "display/display.h"

std::atomic<int> displayDirty{0};

// The dial's images and fonts are not drawn yet: the display window shows an
// empty transparent frame, so a rebuild only asks for the next redraw.
void rebuildDisplay() { displayDirty = 1; }
