#include "platform/common/desktopentry.h"

#include <cstring>

#include "base/text.h"

namespace plat {

namespace {

// Characters that make an Exec argument need its double quotes. Control
// characters are quoted as well, although only the line end is listed.
int needsQuotes(const std::string& argument) {
  if (argument.empty()) return 1;
  for (unsigned char c : argument)
    if (c < 0x20 || c == 0x7f || std::strchr(" \"'\\><~|&;$*?#`()", c)) return 1;
  return 0;
}

std::string doublePercent(const std::string& text) { return replaceAll(text, "%", "%%"); }

// The base name of a path without its extension (both separators count).
std::string linkName(const std::string& linkFile) {
  const size_t slash = linkFile.find_last_of("/\\");
  std::string name = slash == std::string::npos ? linkFile : linkFile.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

}  // namespace

std::string desktopExecArgument(const std::string& argument) {
  const std::string text = doublePercent(argument);
  if (!needsQuotes(argument)) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string desktopStringValue(const std::string& value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == ' ' && i == 0) out += "\\s";
    else out += c;
  }
  return out;
}

int desktopEntryText(const ShortcutSpec& s, std::string& text) {
  if (s.target.empty()) return 0;
  for (const std::string* t : {&s.target, &s.linkFile, &s.workingFolder, &s.arguments,
                               &s.description, &s.iconFile})
    if (!isValidUtf8(*t)) return 0;
  // The arguments are a command line of their own, taken as they stand.
  std::string exec = desktopExecArgument(s.target);
  if (!s.arguments.empty()) exec += " " + doublePercent(s.arguments);
  std::string name = linkName(s.linkFile);
  if (name.empty()) name = linkName(s.target);
  text = "[Desktop Entry]\nType=Application\nName=" + desktopStringValue(name) + "\n";
  if (!s.description.empty()) text += "Comment=" + desktopStringValue(s.description) + "\n";
  text += "Exec=" + desktopStringValue(exec) + "\n";
  if (!s.workingFolder.empty()) text += "Path=" + desktopStringValue(s.workingFolder) + "\n";
  // A program file is no icon image; other icon files are named as given.
  if (!s.iconFile.empty() && s.iconFile != s.target)
    text += "Icon=" + desktopStringValue(s.iconFile) + "\n";
  text += "Terminal=false\n";
  return 1;
}

}  // namespace plat
