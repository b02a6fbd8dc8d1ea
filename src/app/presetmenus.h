// The preset entries of the main menu and the tray menu, and the two save
// entries of the main menu.
#pragma once

// Rewrites the preset entries of both menus from the presets list.
void rebuildPresetMenus();
// Re-creates the save entries with their enabled states.
void updateSaveMenuItems(int enable);
