// tallbell-tool dial layout: the dial's style for a size and settings, as JSON.
// tallbell-tool dial render OUT.png: one frame (or the static face) of the
// dial as the display window would show it, as an 8-bit RGBA PNG file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "app/windows.h"
#include "base/datetime.h"
#include "display/display.h"
#include "platform/files.h"
#include "platform/image.h"
#include "texts/catalog.h"
#include "timer/presets.h"
#include "timer/timeentry.h"
#include "tool.h"

namespace {

int dialUsage() {
  std::fputs(
      "usage: tallbell-tool dial layout [--size S] [--presets FILE [--preset N]]\n"
      "       tallbell-tool dial render OUT.png [--size S] [--presets FILE [--preset N]]\n"
      "             [--now \"YYYY-MM-DD HH:MM:SS\"] [--start \"...\" --target \"...\"]\n"
      "             [--state idle|running|alarm|ending] [--face]\n",
      stderr);
  return 2;
}

// "YYYY-MM-DD HH:MM:SS" as a date value; -1 when it is not one.
int64_t parseDate(const std::string& text) {
  int y, mo, d, h, mi, s;
  char tail;
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6)
    return -1;
  return makeDate(y, mo, d, h, mi, s);
}

// A whole decimal number (sign allowed); 0 when text is not one.
int parseInt(const std::string& text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < -1000000 || v > 1000000) return 0;
  value = static_cast<int>(v);
  return 1;
}

struct DialOptions {
  std::string out;
  int size = 0;
  int sizeGiven = 0;
  std::string presetsFile;
  int preset = -1;
  std::string now, start, target;
  std::string state = "idle";
  int face = 0;
};

// Reads the options after the sub-command; 0 on a bad or unknown word.
int parseOptions(const std::vector<std::string>& args, size_t from, int render, DialOptions& o) {
  for (size_t i = from; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--face" && render) {
      o.face = 1;
    } else if (!hasValue) {
      return 0;
    } else if (a == "--size") {
      if (!parseInt(args[++i], o.size)) return 0;
      o.sizeGiven = 1;
    } else if (a == "--presets") {
      o.presetsFile = args[++i];
    } else if (a == "--preset") {
      if (!parseInt(args[++i], o.preset)) return 0;
    } else if (render && a == "--now") {
      o.now = args[++i];
    } else if (render && a == "--start") {
      o.start = args[++i];
    } else if (render && a == "--target") {
      o.target = args[++i];
    } else if (render && a == "--state") {
      o.state = args[++i];
    } else {
      return 0;
    }
  }
  return 1;
}

// Makes the settings current: the factory ones, or a preset of a presets
// file; sets the display size. Returns 0 with a message on failure.
int applyDialSettings(const DialOptions& o) {
  TimerSettings s = defaultSettings();
  if (!o.presetsFile.empty()) {
    std::vector<Preset> list;
    int selected = 0;
    loadPresetsFrom(o.presetsFile, list, selected);
    const int n = o.preset >= 0 ? o.preset : selected;
    if (n < 0 || n >= static_cast<int>(list.size())) {
      std::fprintf(stderr, "tallbell-tool: no preset %d in %s\n", n, o.presetsFile.c_str());
      return 0;
    }
    s = list[n].settings;
  }
  setCurrentSettings(s);
  // The sizes the display window can take.
  currentDisplaySize = std::clamp(o.sizeGiven ? o.size : static_cast<int>(s.displaySize), 50, 999);
  return 1;
}

void printLayout() {
  const DisplayStyle& s = displayStyle;
  const struct {
    const char* name;
    long long value;
  } fields[] = {
      {"centre", s.centre},
      {"minuteDotRing", s.minuteDotRing},
      {"minuteDotRadius", s.minuteDotRadius},
      {"hourTickOuter", s.hourTickOuter},
      {"hourTickInner", s.hourTickInner},
      {"hourTickWidth", s.hourTickWidth},
      {"numeralRing", s.numeralRing},
      {"remainingTextY", s.remainingTextY},
      {"hourHandLength", s.hourHandLength},
      {"hourHandWidth", s.hourHandWidth},
      {"minuteHandLength", s.minuteHandLength},
      {"minuteHandWidth", s.minuteHandWidth},
      {"secondHandLength", s.secondHandLength},
      {"secondHandWidth", s.secondHandWidth},
      {"capRadius", s.capRadius},
      {"numeralFontSize", s.numeralFontSize},
      {"timeFontSize", s.timeFontSize},
      {"faceCentreColour", s.faceCentreColour},
      {"faceEdgeColour", s.faceEdgeColour},
      {"minuteDotColour", s.minuteDotColour},
      {"hourTickColour", s.hourTickColour},
      {"numeralColour", s.numeralColour},
      {"hourHandColour", s.hourHandColour},
      {"minuteHandColour", s.minuteHandColour},
      {"secondHandColour", s.secondHandColour},
      {"capColour", s.capColour},
      {"targetHourHandColour", s.targetHourHandColour},
      {"targetMinuteHandColour", s.targetMinuteHandColour},
      {"accentColour", s.accentColour},
      {"ringStartColour", s.ringStartColour},
      {"ringEndColour", s.ringEndColour},
      {"ringClearColour", s.ringClearColour},
  };
  std::printf("{");
  for (const auto& f : fields) std::printf("\"%s\": %lld, ", f.name, f.value);
  std::printf("\"gradientMidStop\": %.9g}\n", static_cast<double>(s.gradientMidStop));
}

// The countdown state the render options describe; 0 with a message when
// they do not make one.
int dialState(const DialOptions& o, DialState& st) {
  st = DialState{};
  st.now = o.now.empty() ? dateNow() : parseDate(o.now);
  if (st.now < 0) {
    std::fprintf(stderr, "tallbell-tool: bad --now %s\n", o.now.c_str());
    return 0;
  }
  if (o.state == "idle") return 1;
  if (o.state != "running" && o.state != "alarm" && o.state != "ending") {
    std::fprintf(stderr, "tallbell-tool: unknown state %s\n", o.state.c_str());
    return 0;
  }
  st.timerRunning = 1;
  st.alarmActive = o.state == "alarm";
  st.endActionBusy = o.state == "ending";
  // Without times: five minutes gone of a quarter of an hour.
  st.startTime = o.start.empty() ? st.now - 300 : parseDate(o.start);
  st.targetTime = o.target.empty() ? st.now + 600 : parseDate(o.target);
  if (st.startTime < 0 || st.targetTime < 0) {
    std::fputs("tallbell-tool: bad --start or --target\n", stderr);
    return 0;
  }
  return 1;
}

int renderDial(const DialOptions& o) {
  DialState st{};
  if (!dialState(o, st)) return 1;
  rebuildDisplay();
  std::string bytes;
  int encoded = 0;
  {
    std::lock_guard<std::mutex> hold(displayLock);
    if (!o.face) composeFrameFrom(st);
    encoded = plat::encodePng(o.face ? dialFaceImage : dialFrameImage, bytes);
  }
  if (!encoded) {
    std::fputs("tallbell-tool: the dial image cannot be made\n", stderr);
    return 1;
  }
  if (!plat::replaceFile(o.out, bytes)) {
    std::fprintf(stderr, "tallbell-tool: cannot write %s\n", o.out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int toolDial(const std::vector<std::string>& args) {
  const bool layout = !args.empty() && args[0] == "layout";
  const bool render = args.size() >= 2 && args[0] == "render";
  DialOptions o;
  if ((!layout && !render) || !parseOptions(args, render ? 2 : 1, render, o)) return dialUsage();
  if (render) o.out = args[1];
  // The program strings and the English catalog: preset names and the alarm
  // message come from them.
  if (!loadProgramStrings()) {
    std::fputs("tallbell-tool: the program strings do not load\n", stderr);
    return 1;
  }
  setCurrentLanguage(2);
  if (!loadLanguageCatalog()) {
    std::fputs("tallbell-tool: the English catalog does not load\n", stderr);
    return 1;
  }
  if (!applyDialSettings(o)) return 1;
  if (layout) {
    computeLayout();
    printLayout();
    return 0;
  }
  return renderDial(o);
}
