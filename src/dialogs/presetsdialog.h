// The presets dialog: saves the current settings as a preset, deletes, moves
// and resets presets, and chooses the preset applied at program start.
#pragma once

// Opens the dialog: mode 0 shows it for managing the presets; mode 1 (quick
// save) keeps it invisible, adds a preset at once and closes.
void openPresetsDialog(int quickSave);
