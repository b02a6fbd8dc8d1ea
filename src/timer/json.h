// JSON views of settings and presets, for the tool and the test driver.
#pragma once
#include <string>
#include <vector>

#include "timer/settings.h"

// A JSON string literal; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(const std::string& text);
// The 43 fields under their names, in record order, on one line.
std::string settingsJson(const TimerSettings& s);
// selectedPreset and every preset with number, name and settings; pretty
// prints one item per line.
std::string presetsJson(const std::vector<Preset>& list, int selected, int pretty);
