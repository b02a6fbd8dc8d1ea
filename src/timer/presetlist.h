// Editing the presets list in memory: adding, deleting and moving presets
// keeps every preset's number equal to its list position.
#pragma once
#include <string>
#include <vector>

#include "timer/settings.h"

// Longest preset name kept, in characters; longer answers are cut.
constexpr size_t MaxPresetNameChars = 255;

// A name typed by the user as the presets file can hold it: line breaks, tabs
// and other control characters become blanks, malformed UTF-8 is repaired,
// the name is cut to MaxPresetNameChars and trimmed. Empty when nothing is left.
std::string cleanPresetName(const std::string& typed);
// Position (1..9) of the first user preset whose name equals name regardless
// of letter case, or 0.
int findPresetByName(const std::vector<Preset>& list, const std::string& name);
// Appends a preset with the given name and settings; returns its position,
// or 0 when the list is full.
int appendPreset(std::vector<Preset>& list, const std::string& name, const TimerSettings& s);
// Removes the user preset at position index and renumbers the ones after it.
// Returns 1 when a preset was removed.
int deletePreset(std::vector<Preset>& list, int index);
// Swaps the user preset at position index with its neighbour (dir -1: the one
// before, +1: the one after), exchanging their numbers. Returns the moved
// preset's new position, or 0 when it cannot move that way.
int movePreset(std::vector<Preset>& list, int index, int dir);
// The line a preset gets in the dialog's lists and the menus: "3)  Name".
std::string presetLine(const Preset& p);

// Which of the dialog's buttons can be used, for userCount user presets and
// the selected line (0-based, -1 none).
struct PresetButtons {
  int add, remove, up, down;
};
PresetButtons presetButtons(int userCount, int selectedLine);
