// tallbell-tool presets dump FILE: the presets list that the program builds
// from FILE, as JSON with a fixed key order.
#include <cstdio>
#include <string>
#include <vector>

#include "app/text.h"
#include "texts/catalog.h"
#include "tool.h"
#include "timer/presets.h"

// A JSON string literal. Bytes that are not UTF-8 become U+FFFD.
static std::string jsonString(const std::string& text) {
  const std::string clean = utf16To8(utf8To16(text));
  std::string out = "\"";
  for (const char ch : clean) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c < 0x20) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04x", c);
      out += code;
    } else out += ch;
  }
  return out + "\"";
}

// The list as JSON: selectedPreset, then every preset with its number, name
// and settings fields in record order.
static std::string presetsJson(const std::vector<Preset>& list, int selected) {
  std::string out = "{\n  \"selectedPreset\": " + std::to_string(selected) + ",\n  \"presets\": [";
  const SettingsField* fields = settingsFields();
  for (size_t i = 0; i < list.size(); ++i) {
    const Preset& p = list[i];
    out += i ? ",\n" : "\n";
    out += "    {\n      \"number\": " + std::to_string(p.number) + ",\n";
    out += "      \"name\": " + jsonString(p.name) + ",\n      \"settings\": {\n";
    for (int f = 0; f < SettingsFieldCount; ++f) {
      const SettingsField& field = fields[f];
      out += std::string("        \"") + field.name + "\": ";
      out += field.text ? jsonString(p.settings.*field.text) : std::to_string(fieldValue(p.settings, field));
      out += f + 1 < SettingsFieldCount ? ",\n" : "\n";
    }
    out += "      }\n    }";
  }
  out += list.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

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
  std::fputs(presetsJson(list, selected).c_str(), stdout);
  return 0;
}
