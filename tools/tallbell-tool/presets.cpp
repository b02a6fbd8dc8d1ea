// tallbell-tool presets dump FILE: the presets list that the program builds
// from FILE, as JSON with a fixed key order.
// tallbell-tool presets write FILE [FIELD=VALUE ...]: a presets file whose
// selected preset 1 holds the factory settings with the given fields changed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "texts/catalog.h"
#include "tool.h"
#include "timer/json.h"
#include "timer/presets.h"

// Sets one field of a record from "name=value"; returns 0 for an unknown name.
static int setNamedField(TimerSettings& s, const std::string& assignment) {
  const size_t eq = assignment.find('=');
  if (eq == std::string::npos) return 0;
  const std::string name = assignment.substr(0, eq), value = assignment.substr(eq + 1);
  const SettingsField* fields = settingsFields();
  for (int i = 0; i < SettingsFieldCount; ++i) {
    if (name != fields[i].name) continue;
    if (fields[i].text) s.*fields[i].text = value;
    else setFieldValue(s, fields[i], std::strtoll(value.c_str(), nullptr, 0));
    return 1;
  }
  return 0;
}

int toolPresets(const std::vector<std::string>& args) {
  const bool dump = args.size() == 2 && args[0] == "dump";
  const bool write = args.size() >= 2 && args[0] == "write";
  if (!dump && !write) {
    std::fputs("usage: tallbell-tool presets dump FILE\n"
               "       tallbell-tool presets write FILE [FIELD=VALUE ...] [presets=N] [selected=N] [name=TEXT]\n", stderr);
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
  if (write) {
    // The built-in presets; preset 1 holds the factory settings changed as
    // asked, and is the one applied at start.
    defaultPresets(list, selected);
    list[1].settings = defaultSettings();
    selected = 1;
    int count = static_cast<int>(list.size());
    for (size_t i = 2; i < args.size(); ++i) {
      // Three names shape the list rather than preset 1's settings.
      const std::string& a = args[i];
      if (a.rfind("presets=", 0) == 0) {
        count = std::atoi(a.c_str() + 8);
      } else if (a.rfind("selected=", 0) == 0) {
        selected = std::atoi(a.c_str() + 9);
      } else if (a.rfind("name=", 0) == 0) {
        list[1].name = a.substr(5);
      } else if (!setNamedField(list[1].settings, a)) {
        std::fprintf(stderr, "tallbell-tool: no settings field %s\n", a.c_str());
        return 2;
      }
    }
    if (count < 1 || count > 255) {
      std::fputs("tallbell-tool: presets= takes 1 to 255\n", stderr);
      return 2;
    }
    const Preset model = list[1];
    list.resize(static_cast<size_t>(count < 2 ? 2 : count), model);
    for (int n = 4; n < count; ++n) {
      list[n].number = n;
      list[n].name = "Preset " + std::to_string(n);
    }
    list.resize(static_cast<size_t>(count));
    if (!savePresetsTo(args[1], list, selected)) {
      std::fprintf(stderr, "tallbell-tool: cannot write %s\n", args[1].c_str());
      return 1;
    }
    return 0;
  }
  loadPresetsFrom(args[1], list, selected);
  std::fputs(presetsJson(list, selected, 1).c_str(), stdout);
  return 0;
}
