/*
 * Builds JSON text by plain string concatenation. A settings record is written by walking the
 * field table, so the names and their order come from there and a field added to the table appears
 * here by itself. Texts pass through jsonString, which repairs and escapes them, while number
 * fields are printed in decimal.
 */
#include "timer/json.h"

#include <cstdio>

#include "base/text.h"

std::string jsonString(const std::string& text) {
  const std::string clean = utf16To8(utf8To16(text));
  std::string out = "\"";
  for (const char ch : clean) {
    // Where char is signed, UTF-8 bytes from 0x80 up would be negative, fall below 0x20 and be
    // escaped; as unsigned values they are copied through.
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

// The settings object; with a line prefix every field goes on its own line.
static std::string settingsObject(const TimerSettings& s, const char* lineStart, const char* end) {
  const SettingsField* fields = settingsFields();
  std::string out = "{";
  for (int f = 0; f < SettingsFieldCount; ++f) {
    const SettingsField& field = fields[f];
    out += lineStart;
    out += std::string("\"") + field.name + "\": ";
    out += field.text ? jsonString(s.*field.text) : std::to_string(fieldValue(s, field));
    if (f + 1 < SettingsFieldCount) out += ",";
  }
  return out + end + "}";
}

std::string settingsJson(const TimerSettings& s) { return settingsObject(s, " ", " "); }

std::string presetsJson(const std::vector<Preset>& list, int selected, int pretty) {
  const char* nl = pretty ? "\n" : " ";
  // Compact output uses empty indents and a blank for nl, so the same concatenations serve both
  // layouts.
  const std::string in2 = pretty ? "  " : "", in4 = pretty ? "    " : "", in6 = pretty ? "      " : "";
  std::string out = "{" + std::string(nl) + in2 + "\"selectedPreset\": " + std::to_string(selected) +
                    "," + nl + in2 + "\"presets\": [";
  for (size_t i = 0; i < list.size(); ++i) {
    const Preset& p = list[i];
    out += i ? "," : "";
    out += nl + in4 + "{" + nl + in6 + "\"number\": " + std::to_string(p.number) + "," + nl;
    out += in6 + "\"name\": " + jsonString(p.name) + "," + nl + in6 + "\"settings\": ";
    out += pretty ? settingsObject(p.settings, "\n        ", "\n      ")
                  : settingsObject(p.settings, " ", " ");
    out += nl + in4 + "}";
  }
  // An empty list closes directly as [] without a line break inside.
  out += list.empty() ? "]" : nl + in2 + "]";
  return out + nl + "}" + (pretty ? "\n" : "");
}
