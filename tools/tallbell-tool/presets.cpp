// tallbell-tool presets dump FILE: the presets list that the program builds
// from FILE, as JSON with a fixed key order.
#include <cstdio>
#include <string>
#include <vector>

#include "texts/catalog.h"
#include "tool.h"
#include "timer/json.h"
#include "timer/presets.h"

int toolPresets(const std::vector<std::string>& args) {
  if (args.size() != 2 || args[0] != "dump") {
    std::fputs("usage: tallbell-tool presets dump FILE\n", stderr);
    return 2;
  }
  if (!loadProgramStrings()) {
    std::fputs("tallbell-tool: the program strings do not load\n", stderr);
    return 1;
  }
  setCurrentLanguage(2);
  if (!loadLanguageCatalog()) {
    std::fputs("tallbell-tool: the English catalog does not load\n", stderr);
    return 1;
  }
  std::vector<Preset> list;
  int selected = 0;
  loadPresetsFrom(args[1], list, selected);
  std::fputs(presetsJson(list, selected, 1).c_str(), stdout);
  return 0;
}
