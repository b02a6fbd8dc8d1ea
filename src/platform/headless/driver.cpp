// The script driver: reads commands from standard input, one per line, and
// stands in for the user and the clock. The protocol is described in
// docs/driver.md.
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/query.h"
#include "platform/gui.h"
#include "platform/headless/internal.h"
#include "platform/headless/objects.h"
#include "platform/image.h"

namespace headless {

// overlay.cpp: the last frame presented on a window as a new image, or 0.
int overlayFrameImage(int window);
// power.cpp: the machine sleeps for ms of program time, or until an armed
// wake timer is due; daylight saving on moves the local clock an hour ahead
// of system time.
void systemSleep(int64_t ms);
void setDaylightSaving(int on);
// shell.cpp: off makes the system one without taskbar progress.
void setTaskbarProgress(int on);

namespace {

std::mutex outMutex;
std::mutex startMutex;
std::condition_variable startChanged;
bool startRequested = false;

// Exit code when the script ends while the program still runs.
constexpr int scriptEndedCode = 3;

void requestStart() {
  std::lock_guard<std::mutex> g(startMutex);
  startRequested = true;
  startChanged.notify_all();
}

// Parses a duration: a number with an optional unit ms, s (default), m or h.
bool parseDuration(const std::string& text, int64_t& ms) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return false;
  const std::string unit(end);
  double factor = 1000;
  if (unit == "ms") factor = 1;
  else if (unit == "m") factor = 60000;
  else if (unit == "h") factor = 3600000;
  else if (!unit.empty() && unit != "s") return false;
  ms = static_cast<int64_t>(v * factor);
  return true;
}

// Parses "YYYY-MM-DD HH:MM:SS" into local milliseconds of the date model.
bool parseMoment(const std::string& date, const std::string& time, int64_t& ms) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  if (std::sscanf(date.c_str(), "%d-%d-%d", &y, &mo, &d) != 3) return false;
  if (!time.empty() && std::sscanf(time.c_str(), "%d:%d:%d", &h, &mi, &s) < 2) return false;
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  ms = static_cast<int64_t>(timegm(&tm)) * 1000;
  return y >= 1970 && mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h < 24 && mi >= 0 &&
         mi < 60 && s >= 0 && s < 60;
}

std::string describeClock() {
  const int64_t ms = wallClockMs();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::lock_guard<std::mutex> g(clockMutex);
  return std::string("clock ") + buf + " tick " + std::to_string(ticksLocked());
}

// Parses a whole decimal number.
bool parseInt(const std::string& text, int& v) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long n = std::strtol(text.c_str(), &end, 10);
  if (*end || n < INT32_MIN || n > INT32_MAX) return false;
  v = static_cast<int>(n);
  return true;
}

// The rest of a command line after its first n words and the one blank that
// follows them (the text of "type", which may hold blanks of its own).
std::string restAfterWords(const std::string& line, int n) {
  size_t i = 0;
  for (int k = 0; k < n; ++k) {
    while (i < line.size() && line[i] == ' ') ++i;
    while (i < line.size() && line[i] != ' ') ++i;
  }
  return i < line.size() ? line.substr(i + 1) : std::string();
}

void reportError(const std::string& error) {
  if (!error.empty()) emit("error " + error);
}

// "system sleep D", "system daylight on|off", "system taskbar progress on|off".
bool runSystemCommand(const std::vector<std::string>& args) {
  int64_t ms = 0;
  if (args[0] == "sleep" && args.size() == 2 && parseDuration(args[1], ms) && ms >= 0) {
    systemSleep(ms);
  } else if (args[0] == "daylight" && args.size() == 2 && (args[1] == "on" || args[1] == "off")) {
    setDaylightSaving(args[1] == "on");
  } else if (args[0] == "taskbar" && args.size() == 3 && args[1] == "progress" &&
             (args[2] == "on" || args[2] == "off")) {
    setTaskbarProgress(args[2] == "on");
  } else {
    return false;
  }
  return true;
}

// The commands of the user's hands: keys, typing, clicks, the mouse, menus,
// the tray icon and the system around the program. Returns false when the
// line is none of them.
bool runUserCommand(const std::string& line, const std::string& word, std::istringstream& in) {
  std::vector<std::string> args;
  for (std::string a; in >> a;) args.push_back(a);
  std::vector<int> nums(args.size(), 0);
  std::vector<bool> isNum(args.size(), false);
  for (size_t i = 0; i < args.size(); ++i) isNum[i] = parseInt(args[i], nums[i]);
  auto numbers = [&](size_t from, size_t count) {
    if (args.size() != from + count) return false;
    for (size_t i = from; i < from + count; ++i)
      if (!isNum[i]) return false;
    return true;
  };
  if (word == "key" && args.size() == 2 && isNum[0]) {
    int key = 0, modifiers = 0;
    if (!parseKeyCombo(args[1], key, modifiers)) reportError("unknown key " + args[1]);
    else reportError(userKey(nums[0], key, modifiers));
  } else if (word == "type" && args.size() >= 2 && isNum[0] && isNum[1]) {
    reportError(userType(nums[0], nums[1], restAfterWords(line, 3)));
  } else if (word == "click" && numbers(0, 2)) {
    reportError(userClick(nums[0], nums[1]));
  } else if (word == "mouse" && args.size() == 4 && isNum[0] && numbers(2, 2)) {
    reportError(userMouse(nums[0], args[1], nums[2], nums[3]));
  } else if (word == "wheel" && numbers(0, 4)) {
    reportError(userWheel(nums[0], nums[1], nums[2], nums[3]));
  } else if (word == "drag" && numbers(0, 3)) {
    reportError(userDrag(nums[0], nums[1], nums[2]));
  } else if (word == "select" && numbers(0, 3)) {
    reportError(userSelect(nums[0], nums[1], nums[2]));
  } else if (word == "pointer" && numbers(0, 2)) {
    userPointer(nums[0], nums[1]);
  } else if (word == "close" && numbers(0, 1)) {
    reportError(userClose(nums[0]));
  } else if (word == "activate" && args.size() == 1 && args[0] == "other") {
    userActivateOther();
  } else if ((word == "choose" || word == "menu") && args.size() == 1 &&
             (isNum[0] || args[0] == "none")) {
    reportError(userChoose(nums[0], isNum[0] ? 0 : 1));
  } else if (word == "menubar" && numbers(0, 2)) {
    reportError(userMenuBar(nums[0], nums[1]));
  } else if (word == "tray" && args.size() == 1) {
    reportError(userTray(args[0]));
  } else if (word == "power" && args.size() == 2 && args[0] == "refuse" &&
             (args[1] == "on" || args[1] == "off")) {
    setPowerRefused(args[1] == "on");
  } else if (word == "wake" && args.size() == 2 && args[0] == "unsupported" &&
             (args[1] == "on" || args[1] == "off")) {
    setWakeUnsupported(args[1] == "on");
  } else if (word == "system" && !args.empty() && runSystemCommand(args)) {
  } else if (word == "shell" && args.size() == 1 && args[0] == "restart") {
    userShellRestart();
  } else if (word == "display" && args.size() == 1 && args[0] == "changed") {
    userDisplayChanged();
  } else {
    return false;
  }
  return true;
}

// Reads a text in the protocol's quotes ("..." with \" \\ \n \r \t escapes)
// that makes up all of text; false when text is not one.
bool unquote(const std::string& text, std::string& out) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  out.clear();
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    char c = text[i];
    if (c == '"') return false;
    if (c == '\\') {
      if (i + 2 >= text.size()) return false;
      c = text[++i];
      if (c == 'n') c = '\n';
      else if (c == 'r') c = '\r';
      else if (c == 't') c = '\t';
      else if (c != '"' && c != '\\') return false;
    }
    out += c;
  }
  return true;
}

// The sound device and the media device the user's system has: "sound ..."
// and "media ..." commands. Returns false when the line is none of them.
bool runSoundCommand(const std::string& line, const std::string& word, std::istringstream& in) {
  std::vector<std::string> args;
  for (std::string a; in >> a;) args.push_back(a);
  if (word == "sound") {
    if (args.size() != 2 || args[0] != "output" || args[1] != "none") return false;
    setSoundOutputNone(1);
    return true;
  }
  if (word != "media" || args.empty()) return false;
  const std::string& what = args[0];
  if (what == "extensions" && args.size() == 2 && args[1] == "missing") {
    setMediaExtensions({}, 0);
  } else if (what == "extensions") {
    std::vector<std::pair<std::string, std::string>> list;
    for (size_t i = 1; i < args.size(); ++i) {
      const size_t eq = args[i].find('=');
      if (eq == 0 || eq == std::string::npos) return false;
      list.emplace_back(args[i].substr(0, eq), args[i].substr(eq + 1));
    }
    setMediaExtensions(list, 1);
  } else if (what == "length" && args.size() == 2) {
    int64_t ms = 0;
    if (!parseDuration(args[1], ms) || ms < 0) return false;
    setMediaLength(ms);
  } else if (what == "reply" && args.size() == 2 && args[1] == "auto") {
    setMediaReply(0, std::string());
  } else if (what == "reply") {
    std::string text;
    const std::string rest = restAfterWords(line, 2);
    const size_t from = rest.find_first_not_of(' ');
    if (from == std::string::npos || !unquote(rest.substr(from), text)) return false;
    setMediaReply(1, text);
  } else if (what == "fail" && args.size() == 3) {
    int status = 0;
    if (!parseInt(args[2], status)) return false;
    setMediaFail(args[1], status);
  } else {
    return false;
  }
  return true;
}

// Queries of the backend's own objects; false for the program's own names.
bool runBackendQuery(const std::string& a, const std::string& b) {
  std::vector<std::string> lines;
  int n = 0;
  if (a == "windows" && b.empty()) {
    lines = describeWindows();
  } else if (a == "controls" && parseInt(b, n)) {
    if (!describeControls(n, lines)) reportError("no window " + b);
  } else if (a == "layout" && parseInt(b, n)) {
    if (!describeLayout(n, lines)) reportError("no window " + b);
  } else if (a == "items" && parseInt(b, n)) {
    if (!describeItems(n, lines)) reportError("no window " + b);
  } else if (a == "tray" && b.empty()) {
    lines.push_back(describeTray());
  } else if (a == "cursor" && b.empty()) {
    lines.push_back(describeCursor());
  } else if (a == "active" && b.empty()) {
    std::lock_guard<std::mutex> g(clockMutex);
    lines.push_back("active " + std::to_string(activeWindow));
  } else if (a == "menu" && parseInt(b, n)) {
    if (!describeMenu(n, lines)) reportError("no menu " + b);
  } else {
    return false;
  }
  for (const std::string& l : lines) emit("state " + l);
  return true;
}

// Writes the image as a PNG file; 1 when the whole file was written.
int writePngFile(int image, const std::string& file) {
  std::string bytes;
  const int encoded = plat::encodePng(image, bytes);
  bool written = false;
  if (std::FILE* f = encoded ? std::fopen(file.c_str(), "wb") : nullptr) {
    written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0) written = false;
  }
  return written ? 1 : 0;
}

// "picture WINDOW CONTROL FILE": writes the image an image control or image
// button shows, as it is now, as a PNG file.
void runPicture(const std::string& line) {
  std::istringstream in(line);
  std::string word, wText, cText;
  in >> word >> wText >> cText;
  int window = 0, control = 0;
  const std::string file = restAfterWords(line, 3);
  if (!parseInt(wText, window) || !parseInt(cText, control) || file.empty()) {
    emit("error unknown command: " + line);
    return;
  }
  if (!plat::windowExists(window)) {
    reportError("no window " + wText);
    return;
  }
  if (!plat::controlExists(window, control)) {
    reportError("no control " + cText + " in window " + wText);
    return;
  }
  const int image = controlImage(window, control);
  if (!plat::imageWidth(image)) {
    reportError("no image on control " + cText);
    return;
  }
  // Always RGBA: a 24-bit image is written opaque.
  const int w = plat::imageWidth(image), h = plat::imageHeight(image);
  const int copy = plat::createImage(w, h, 32);
  const int bits = plat::imageBits(image);
  if (copy) {
    const uint32_t* from = plat::imagePixels(image);
    uint32_t* to = plat::imagePixels(copy);
    const uint32_t opaque = bits == 24 ? 0xFF000000u : 0u;
    for (int i = 0; i < w * h; ++i) to[i] = from[i] | opaque;
  }
  const int written = copy && writePngFile(copy, file);
  if (copy) plat::destroyImage(copy);
  if (!written) {
    reportError("cannot write " + file);
    return;
  }
  emit("picture " + wText + " " + cText + " " + std::to_string(w) + " " + std::to_string(h) +
       " bits=" + std::to_string(bits));
}

// "snapshot WINDOW FILE": writes the window's last presented frame as an
// RGBA PNG file with straight alpha.
void runSnapshot(const std::string& line) {
  std::istringstream in(line);
  std::string word, number;
  in >> word >> number;
  int window = 0;
  const std::string file = restAfterWords(line, 2);
  if (!parseInt(number, window) || file.empty()) {
    emit("error unknown command: " + line);
    return;
  }
  if (!plat::windowExists(window)) {
    reportError("no window " + number);
    return;
  }
  const int image = overlayFrameImage(window);
  if (!image) {
    reportError("no frame on window " + number);
    return;
  }
  const int w = plat::imageWidth(image), h = plat::imageHeight(image);
  const int written = writePngFile(image, file);
  plat::destroyImage(image);
  if (!written) {
    reportError("cannot write " + file);
    return;
  }
  emit("snapshot " + number + " " + std::to_string(w) + " " + std::to_string(h));
}

void runCommand(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  if (word.empty() || word[0] == '#') return;
  {
    std::istringstream user(line);
    std::string skip;
    user >> skip;
    if (runUserCommand(line, word, user)) return;
  }
  if (word == "sound" || word == "media") {
    std::istringstream rest(line);
    std::string skip;
    rest >> skip;
    if (!runSoundCommand(line, word, rest)) emit("error unknown command: " + line);
    return;
  }
  if (word == "snapshot") {
    runSnapshot(line);
    return;
  }
  if (word == "picture") {
    runPicture(line);
    return;
  }
  std::string a, b;
  in >> a >> b;
  int64_t ms = 0;
  if (word == "start") {
    requestStart();
    if (!waitForProgramReady(10000)) emit("timeout start");
  } else if (word == "wait" && a == "idle") {
    int64_t wait = 10000;
    if (!b.empty() && !parseDuration(b, wait)) wait = 10000;
    if (!waitForProgramReady(static_cast<int>(wait))) emit("timeout idle");
  } else if (word == "clock" && a.empty()) {
    emit(describeClock());
  } else if (word == "clock" && a == "set" && parseMoment(b, [&] {
               std::string t;
               in >> t;
               return t;
             }(), ms)) {
    setWallClock(ms);
  } else if (word == "clock" && a == "skip" && parseDuration(b, ms) && ms >= 0) {
    skipClock(ms);
  } else if (word == "clock" && a == "speed" && !b.empty()) {
    setClockSpeed(std::strtod(b.c_str(), nullptr));
  } else if (word == "answer" && a == "text") {
    const int r = answerInputBox(restAfterWords(line, 2), 10000);
    if (r == 0) emit("error no input box to answer");
    if (r < 0) emit("error the oldest requester has no text field");
  } else if (word == "answer" && (a == "file" || (a == "cancel" && b.empty()))) {
    // The path is the rest of the line after "answer file ", blanks and all.
    std::string path;
    if (a == "file") {
      const size_t at = line.find("file") + 4;
      path = at < line.size() ? line.substr(at + 1) : std::string();
    }
    const int r = answerFileDialog(a == "file", path, 10000);
    if (r == 0) emit("error no file dialog to answer");
    if (r < 0) emit("error the oldest requester is a message box");
  } else if (word == "answer" && (a == "ok" || a == "yes" || a == "no")) {
    int64_t wait = 10000;
    if (!b.empty() && !parseDuration(b, wait)) wait = 10000;
    const int r = answerBox(a, static_cast<int>(wait));
    if (r == 0) emit("error no message box to answer");
    if (r == -1) emit("error the message box has no " + a + " button");
    if (r == -2) emit("error the oldest requester is a file dialog");
  } else if (word == "wait" && a == "box") {
    int64_t wait = 10000;
    if (!b.empty() && !parseDuration(b, wait)) wait = 10000;
    if (!waitForBox(static_cast<int>(wait))) emit("timeout box");
  } else if (word == "wait" && a == "exit") {
    int64_t wait = 10000;
    if (!b.empty() && !parseDuration(b, wait)) wait = 10000;
    // The process ends from another thread; reaching the end of this pause
    // means it did not.
    std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    emit("timeout exit");
  } else if (word == "pause" && parseDuration(a, ms)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  } else if (word == "language" && !a.empty()) {
    setDriverLanguageId(static_cast<int>(std::strtol(a.c_str(), nullptr, 0)));
  } else if (word == "query" && runBackendQuery(a, b)) {
  } else if (word == "query" && !a.empty()) {
    emit("state " + a + " " + describeState(a));
  } else {
    emit("error unknown command: " + line);
  }
}

void readScript() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    runCommand(line);
  }
  // The user has left: the session ends with the script, once the program has
  // finished reacting to the last command (an answered box may end it).
  requestStart();
  waitForProgramReady(2000);
  emit("end of script");
  std::fflush(stdout);
  ::_exit(scriptEndedCode);
}

}  // namespace

namespace {
std::function<void(const std::string&)> outputObserver;  // guarded by outMutex
}

void emit(const std::string& line) {
  std::lock_guard<std::mutex> g(outMutex);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
  if (outputObserver) outputObserver(line);
}

void observeOutput(std::function<void(const std::string&)> fn) {
  std::lock_guard<std::mutex> g(outMutex);
  outputObserver = std::move(fn);
}

std::string quote(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

namespace {
std::atomic<bool> running{false};
}

bool driverRunning() { return running; }

void runDriverLine(const std::string& line) { runCommand(line); }

void startDriver() {
  running = true;
  std::thread(readScript).detach();
  std::unique_lock<std::mutex> lock(startMutex);
  startChanged.wait(lock, [] { return startRequested; });
}

}  // namespace headless
