// The dial on the display window through the headless program: the frames it
// presents while counting down, after a wheel resize, and none while hidden.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "program.h"

namespace {

// Reads 8-bit RGBA PNG files (the snapshots) and prints, for each, its width,
// height, the pixels of the progress ring (on the rim, beyond 0.8 C, red
// above green: the timer colour) and the pixels of the inner disc (within
// 0.6 C) that differ from the first file.
const char* const pngStats = R"(
import sys, math
from rgbapng import readRgbaPng as load
first = None
for path in sys.argv[1:]:
    w, h, rows = load(path)
    c, ring, inner = w // 2, 0, 0
    for y in range(h):
        for x in range(w):
            r, g, b, a = rows[y][x * 4:x * 4 + 4]
            d = math.hypot(x - c, y - c)
            if d >= 0.8 * c and a > 0 and r > g + 8: ring += 1
            if first and d < 0.6 * c and first[2][y][x * 4:x * 4 + 4] != rows[y][x * 4:x * 4 + 4]:
                inner += 1
    first = first or (w, h, rows)
    print(w, h, ring, inner)
)";

struct Stats {
  int width = 0, height = 0, ring = 0, inner = 0;
};

// The statistics of each snapshot file, in order.
std::vector<Stats> snapshotStats(const TempDir& dir, const std::vector<std::string>& files) {
  writeWholeFile(dir.file("pngstats.py"), pngStats);
  std::string command = std::string("PYTHONPATH='") + TALLBELL_SOURCE_DIR + "/tests/tools' python3 '" +
                        dir.file("pngstats.py") + "'";
  for (const std::string& f : files) command += " '" + f + "'";
  int code = -1;
  std::istringstream out(runCommand(command, &code));
  EXPECT_EQ(code, 0) << out.str();
  std::vector<Stats> all;
  Stats s;
  while (out >> s.width >> s.height >> s.ring >> s.inner) all.push_back(s);
  EXPECT_EQ(all.size(), files.size()) << out.str();
  all.resize(files.size());
  return all;
}

TEST(Dial, CountingGrowsTheRingAndMovesTheHands) {
  Program p({"displaySize=140", "showProgressRing=1", "showTargetHands=0", "showRemainingText=0"});
  TempDir dir;
  const std::string early = dir.file("early.png"), later = dir.file("later.png");
  p.startMinutes(10);
  p.send("pause 300ms");
  p.send("snapshot 194 " + early);
  ASSERT_NE(p.expect("^snapshot 194 140 140$"), "");
  // Half of the countdown passes; the next frame follows the skipped counter.
  p.send("clock skip 300s");
  p.send("pause 300ms");
  p.send("snapshot 194 " + later);
  ASSERT_NE(p.expect("^snapshot 194 140 140$"), "");

  const std::vector<Stats> s = snapshotStats(dir, {early, later});
  EXPECT_GT(s[1].ring, 4 * s[0].ring + 200) << "early " << s[0].ring << ", later " << s[1].ring;
  EXPECT_GT(s[1].inner, 20) << "the minute and second hands moved";
}

TEST(Dial, WheelResizeChangesTheFrameSize) {
  Program p({"displaySize=150", "displayX=300", "displayY=200"});
  TempDir dir;
  p.send("pause 300ms");
  p.send("snapshot 194 " + dir.file("before.png"));
  ASSERT_NE(p.expect("^snapshot 194 150 150$"), "");
  p.send("wheel 194 1 10 10");
  p.send("pause 300ms");
  p.send("snapshot 194 " + dir.file("after.png"));
  ASSERT_NE(p.expect("^snapshot 194 154 154$"), "");
  const std::vector<Stats> s = snapshotStats(dir, {dir.file("before.png"), dir.file("after.png")});
  EXPECT_EQ(s[1].width, 154);
  EXPECT_EQ(s[1].height, 154);
}

// Width and height from a PNG file's header; 0 x 0 when it is not one.
void pngSize(const std::string& path, int& w, int& h) {
  const std::string b = readWholeFile(path);
  w = h = 0;
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return;
  const auto word = [&](size_t at) {
    return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
           (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
  };
  w = word(16);
  h = word(20);
}

TEST(DialTool, LayoutAndRenderOfAnyInput) {
  TempDir dir;
  const std::string tool = TALLBELL_TOOL;
  int code = -1;
  std::string out = runCommand(tool + " dial layout --size 250", &code);
  EXPECT_EQ(code, 0);
  for (const char* field : {"\"centre\": 125,", "\"minuteDotRadius\": 3,", "\"timeFontSize\": 22,",
                            "\"accentColour\": 2147483765,", "\"ringEndColour\": 1929379957,",
                            "\"gradientMidStop\": 0.5}"})
    EXPECT_NE(out.find(field), std::string::npos) << field << " in " << out;

  // A damaged presets file: a gradient middle, a size and colours no settings
  // window would give.
  const std::string presets = dir.file("Presets");
  runCommand(tool + " presets write '" + presets +
                 "' gradientMiddle=5000 displaySize=3000 targetColour=0 dialEdgeColour=0x00FFFFFF",
             &code);
  ASSERT_EQ(code, 0);
  out = runCommand(tool + " dial layout --presets '" + presets + "' --preset 1", &code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("\"centre\": 499,"), std::string::npos) << out;
  EXPECT_NE(out.find("\"gradientMidStop\": 0.995049477}"), std::string::npos) << out;

  const struct {
    std::string options;
    int size;
  } renders[] = {
      {"--presets '" + presets + "' --preset 1 --state running", 999},
      {"--size 5000 --face", 999},
      {"--size -3 --state alarm", 50},
      // Start, target and now at one moment: the ring counts as just started.
      {"--state running --now '2026-12-18 10:00:00' --start '2026-12-18 10:00:00' "
       "--target '2026-12-18 10:00:00'",
       140},
      {"--state ending --size 77", 77},
  };
  for (const auto& r : renders) {
    const std::string png = dir.file("dial.png");
    runCommand("rm -f '" + png + "'");
    out = runCommand(tool + " dial render '" + png + "' " + r.options, &code);
    EXPECT_EQ(code, 0) << r.options << ": " << out;
    int w = 0, h = 0;
    pngSize(png, w, h);
    EXPECT_EQ(w, r.size) << r.options;
    EXPECT_EQ(h, r.size) << r.options;
  }
  runCommand(tool + " dial render '" + dir.file("x.png") + "' --state paused 2>&1", &code);
  EXPECT_EQ(code, 1);
  runCommand(tool + " dial render '" + dir.file("x.png") + "' --now 'tomorrow' 2>&1", &code);
  EXPECT_EQ(code, 1);
}

TEST(Dial, HiddenDisplayGetsNoFrame) {
  Program p({"showDisplay=0"});
  TempDir dir;
  p.send("pause 300ms");
  p.send("snapshot 194 " + dir.file("none.png"));
  EXPECT_NE(p.expect("^error no frame on window 194$"), "");
}

}  // namespace
