// Read-only descriptions of the program's state for the scripted test driver.
#pragma once
#include <string>

// One line describing `what` (location, options, language, settings, presets),
// or "unknown" for a name the program does not know.
std::string describeState(const std::string& what);
