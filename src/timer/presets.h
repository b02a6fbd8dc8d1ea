// The presets file: the settings-file header, selectedPreset (1 byte), then
// one record per user preset. Files of older program versions are read with
// the defaults of the fields they lack.
#pragma once
#include <string>
#include <vector>

#include "timer/settings.h"

// First bytes of every record (written as a 32-bit number).
constexpr int PresetRecordMarker = 0xFEED;
// The list holds preset 0 and at most nine user presets.
constexpr int MaxPresets = 10;

// The list without a usable presets file: presets 0..3, selected 0.
void defaultPresets(std::vector<Preset>& list, int& selected);
// Builds the list from the bytes of a presets file: preset 0, then the
// file's records; unusable bytes give defaultPresets.
void presetsFromBytes(const std::string& bytes, std::vector<Preset>& list, int& selected);
// The bytes of a presets file holding every preset of list whose number is
// not 0. Texts end at their first line break or zero byte, which the format
// cannot hold.
std::string presetsToBytes(const std::vector<Preset>& list, int selected);

// Reads the presets file at path (defaultPresets when it cannot be read).
void loadPresetsFrom(const std::string& path, std::vector<Preset>& list, int& selected);
// Writes the presets file at path in one step: a failed save leaves the old
// file as it was. Returns 1 on success.
int savePresetsTo(const std::string& path, const std::vector<Preset>& list, int selected);

// Rebuilds presets and selectedPreset from settingsLocation.presetsFile.
void loadPresets();
// Writes presets and selectedPreset to settingsLocation.presetsFile; 1 on success.
int savePresets();
