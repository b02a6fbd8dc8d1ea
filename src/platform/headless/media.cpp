// The headless stand-in for the operating system's text-command media
// interface: a fake device that answers the commands the program sends,
// prints them for the script's reader, and follows the program clock. What
// it plays, its replies and its failures are scripted by the driver.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/headless/internal.h"
#include "platform/media.h"

namespace {

// Status numbers of the media interface.
constexpr int statusOk = 0;
constexpr int statusUnknownCommand = 261;
constexpr int statusNoDevice = 263;  // unknown alias
constexpr int statusFileNotFound = 275;
constexpr int statusAliasInUse = 289;

constexpr int64_t defaultLengthMs = 3000;
// The program's reply buffer holds 260 characters with the terminator.
constexpr size_t maxReply = 259;

using Extensions = std::vector<std::pair<std::string, std::string>>;

Extensions defaultExtensions() {
  return {{"wav", "waveaudio"}, {"mid", "sequencer"}, {"rmi", "sequencer"},
          {"mp3", "MPEGVideo"}, {"wma", "MPEGVideo"}, {"asf", "MPEGVideo"},
          {"aif", "MPEGVideo"}, {"au", "MPEGVideo"}};
}

// One open device.
struct Device {
  std::string path;
  int volume = 1000;
  int playing = 0;           // played and its end not yet reported
  int64_t playedAt = 0;      // audible program milliseconds at play
  int64_t lengthMs = 0;      // how long this play lasts
};

struct MediaState {
  std::map<std::string, Device> devices;  // by lower-cased alias
  Extensions extensions = defaultExtensions();
  int extensionsFound = 1;
  int64_t lengthMs = defaultLengthMs;
  int replyScripted = 0;
  std::string replyText;
  std::map<std::string, int> failures;  // lower-cased first word -> status
};

// Taken before the clock's lock, never after it.
std::mutex mediaMutex;
MediaState media;

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The words of a command; a word in double quotes may hold blanks.
std::vector<std::string> splitCommand(const std::string& command) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < command.size()) {
    if (command[i] == ' ') {
      ++i;
      continue;
    }
    if (command[i] == '"') {
      const size_t end = command.find('"', i + 1);
      if (end == std::string::npos) return {};  // an open quote: no valid command
      words.push_back(command.substr(i + 1, end - i - 1));
      i = end + 1;
    } else {
      const size_t end = std::min(command.find(' ', i), command.size());
      words.push_back(command.substr(i, end - i));
      i = end;
    }
  }
  return words;
}

// Milliseconds of program time a listener has heard: skips are jumped over,
// as with the engine's sounds.
int64_t audibleMs() {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  return headless::ticksLocked() - headless::skippedLocked();
}

std::string trimBlanks(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return std::string();
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// The mode a status query of the device would report now (mediaMutex held):
// "playing" until the play's length has passed, then "stopped", unless the
// script says otherwise. A device whose status queries fail has vanished.
std::string currentMode(const Device& d) {
  if (media.failures.count("status")) return std::string();
  if (media.replyScripted) return media.replyText;
  return d.playing && audibleMs() - d.playedAt < d.lengthMs ? "playing" : "stopped";
}

// Reports, once, the end of a play that the device no longer reports as
// playing: its length has passed, or the script made it stop or vanish
// (mediaMutex held).
void settle(Device& d) {
  if (d.playing && trimBlanks(currentMode(d)) != "playing") {
    d.playing = 0;
    headless::emit("sound end");
  }
}

int regularFileWithData(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

int parseVolume(const std::string& text, int& v) {
  if (text.empty() || text.size() > 4) return 0;
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  v = std::atoi(text.c_str());
  return v <= 1000;
}

// Carries out a command (mediaMutex held): prints it, except a status query,
// and then its effects.
int runMedia(const std::string& command, std::string& reply) {
  const std::vector<std::string> w = splitCommand(command);
  const std::string verb = w.empty() ? std::string() : lower(w[0]);
  const int quiet = verb == "status";
  auto report = [&](int status) {
    if (!quiet) headless::emit("media " + headless::quote(command) + " " + std::to_string(status));
    return status;
  };

  const auto failure = media.failures.find(verb);
  if (failure != media.failures.end()) {
    if (quiet && w.size() >= 2) {
      const auto d = media.devices.find(lower(w[1]));
      if (d != media.devices.end()) settle(d->second);
    }
    return report(failure->second);
  }

  if (verb == "open") {
    if (w.size() != 6 || lower(w[2]) != "type" || lower(w[4]) != "alias")
      return report(statusUnknownCommand);
    if (!regularFileWithData(w[1])) return report(statusFileNotFound);
    const std::string alias = lower(w[5]);
    if (media.devices.count(alias)) return report(statusAliasInUse);
    report(statusOk);
    media.devices[alias].path = w[1];
    return statusOk;
  }
  if (verb != "set" && verb != "setaudio" && verb != "play" && verb != "status" &&
      verb != "close")
    return report(statusUnknownCommand);
  if (w.size() < 2) return report(statusUnknownCommand);
  const auto found = media.devices.find(lower(w[1]));
  if (found == media.devices.end()) return report(statusNoDevice);
  Device& d = found->second;

  if (verb == "set") {
    const std::string format = w.size() == 5 ? lower(w[4]) : std::string();
    if (w.size() != 5 || lower(w[2]) != "time" || lower(w[3]) != "format" ||
        (format != "ms" && format != "hms" && format != "samples"))
      return report(statusUnknownCommand);
    return report(statusOk);
  }
  if (verb == "setaudio") {
    int v = 0;
    if (w.size() != 5 || lower(w[2]) != "volume" || lower(w[3]) != "to" || !parseVolume(w[4], v))
      return report(statusUnknownCommand);
    settle(d);
    report(statusOk);
    if (d.playing) headless::emit("sound volume " + std::to_string(v));
    d.volume = v;
    return statusOk;
  }
  if (verb == "play") {
    if (w.size() != 2) return report(statusUnknownCommand);
    settle(d);
    report(statusOk);
    // Playing again starts from the beginning; the first run counts as stopped.
    if (d.playing) headless::emit("sound stop");
    d.playing = 1;
    d.playedAt = audibleMs();
    d.lengthMs = media.lengthMs;
    headless::emit("sound play media " + headless::quote(d.path) +
                   " volume=" + std::to_string(d.volume) + " pan=0");
    return statusOk;
  }
  if (verb == "status") {
    if (w.size() != 3 || lower(w[2]) != "mode") return statusUnknownCommand;
    reply = currentMode(d);
    settle(d);
    return statusOk;
  }
  // close
  if (w.size() != 2) return report(statusUnknownCommand);
  settle(d);
  report(statusOk);
  if (d.playing) headless::emit("sound stop");
  media.devices.erase(found);
  return statusOk;
}

}  // namespace

namespace headless {

void setMediaExtensions(const Extensions& list, int found) {
  std::lock_guard<std::mutex> g(mediaMutex);
  media.extensions = found ? list : Extensions();
  media.extensionsFound = found ? 1 : 0;
}

Extensions mediaExtensionList(int& found) {
  std::lock_guard<std::mutex> g(mediaMutex);
  found = media.extensionsFound;
  return media.extensions;
}

void setMediaLength(int64_t ms) {
  std::lock_guard<std::mutex> g(mediaMutex);
  media.lengthMs = ms < 0 ? 0 : ms;
}

void setMediaReply(int scripted, const std::string& text) {
  std::lock_guard<std::mutex> g(mediaMutex);
  media.replyScripted = scripted ? 1 : 0;
  media.replyText = text.substr(0, maxReply);
}

void setMediaFail(const std::string& word, int status) {
  std::lock_guard<std::mutex> g(mediaMutex);
  if (status == 0) media.failures.erase(lower(word));
  else media.failures[lower(word)] = status;
}

void resetMedia() {
  std::lock_guard<std::mutex> g(mediaMutex);
  media = MediaState();
}

}  // namespace headless

namespace plat {

int mediaCommand(const std::string& command, std::string* reply) {
  std::lock_guard<std::mutex> g(mediaMutex);
  std::string text;
  const int status = runMedia(command, text);
  if (reply) *reply = text;
  return status;
}

}  // namespace plat
