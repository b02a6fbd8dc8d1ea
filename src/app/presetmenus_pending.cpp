// Stand-ins until the menus are built: the presets dialog already calls them.
#include "app/presetmenus.h"

void rebuildPresetMenus() {}
void updateSaveMenuItems(int) {}
