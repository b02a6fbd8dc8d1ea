// The menu bar of the settings window and the tray menu: how they are built at
// start, and the entries that change at run time (presets, save entries).
#pragma once
#include <string>

// Builds the tray menu with its quick-timer entries left empty.
void buildTrayMenu();
// Builds the settings window's menu bar and attaches it to MainWindow.
void buildMainMenu();
// Ticks the language in use, fills the preset and save entries.
void fillMenusAtStart();
// Rewrites the preset entries of both menus from the presets list.
void rebuildPresetMenus();
// Re-creates the save entries 57 and 58 at the end of the bar's first menu,
// each greyed unless enable is set and it can be used.
void updateSaveMenuItems(int enable);
// The text of a preset entry: the name, a tab and its Ctrl+digit shortcut.
std::string presetEntryText(const std::string& name, int position);
