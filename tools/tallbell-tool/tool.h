// Sub-commands of tallbell-tool. Each takes the words after its name and
// returns the process exit code (0 success, 1 bad input, 2 usage).
#pragma once
#include <string>
#include <vector>

int toolPresets(const std::vector<std::string>& args);
int toolPath(const std::vector<std::string>& args);
int toolTexts(const std::vector<std::string>& args);
int toolSound(const std::vector<std::string>& args);
int toolDial(const std::vector<std::string>& args);
int toolPicker(const std::vector<std::string>& args);
