// Process-wide services of the operating system.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace plat {

// Initialises the platform's facilities; returns 1 on success.
int initPlatform();
// Ends the process with the exit code; does not return.
[[noreturn]] void endProcess(int code);

// Creates the named single-instance object; returns 1 when another instance
// already holds the name. The object lives until the process ends.
int acquireSingleInstance(const std::string& name);

// The user's default language identifier (Windows LANGID numbering).
int userLanguageId();

// The "mci extensions" list: extension key and device type, in stored order.
// found is 0 when the list does not exist at all.
std::vector<std::pair<std::string, std::string>> mediaExtensions(int& found);

// A logical font as the program describes it (independent of the OS record).
struct FontSpec {
  std::string face;  // at most 31 characters
  int height;        // negative: character height in pixels
  int weight;        // 400 normal, 700 bold
  int italic, underline, strikeOut;
  int charSet;
  int quality;
};
// Reads the user's message-font setting called name; returns 1 when found.
int readMessageFontSetting(const std::string& name, FontSpec& font);

// Turns the monitors on (wakes the screen).
void wakeMonitors();

// Tells an outside observer of something a user notices that no other call
// shows ("alarm start", "alarm cycle 3"). The Windows build ignores it.
void notice(const std::string& line);

}  // namespace plat
