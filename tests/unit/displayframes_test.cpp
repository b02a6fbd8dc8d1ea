// Whole dial frames, pixel for pixel outside the texts: every backend must
// compose the same frames, so these sums are the same constants on each.
// Text is the one thing a backend renders its own way (its glyphs), so the
// places of the numerals and of the timer's text are left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "app/windows.h"
#include "base/datetime.h"
#include "display/display.h"
#include "platform/image.h"
#include "platform/gui.h"
#include "timer/settings.h"

namespace {

int64_t at(int h, int m, int s) { return makeDate(2026, 12, 18, h, m, s); }

// Where the sum looks: everything but the texts. A text is left out across
// its width (the backends' fonts share their advances) plus a margin for
// overhangs, and over rows around the row it is centred on, as far as its
// font's pixel size reaches: the cell heights of the backends' fonts may
// differ by a pixel, the pixel size is the same.
struct Hole {
  int x0, x1, y0, y1;  // inclusive
};

Hole holeOf(const DialBox& b, int points) {
  const int px = static_cast<int>(std::lround(points * plat::screenDpiY() / 72.0));
  const int reach = px * 3 / 4 + 2;
  return Hole{b.x - 2, b.x + b.w + 1, b.midY - reach, b.midY + reach};
}

// FNV-1a over the index and value of every pixel outside the holes; also
// counts the pixels left out.
uint64_t frameSum(const uint32_t* p, int size, const std::vector<Hole>& holes, int& skipped) {
  std::vector<uint8_t> out(static_cast<size_t>(size) * size, 0);
  for (const Hole& b : holes)
    for (int y = std::max(b.y0, 0); y <= std::min(b.y1, size - 1); ++y)
      for (int x = std::max(b.x0, 0); x <= std::min(b.x1, size - 1); ++x)
        out[static_cast<size_t>(y) * size + x] = 1;
  uint64_t h = 1469598103934665603ull;
  skipped = 0;
  for (int k = 0; k < size * size; ++k) {
    if (out[static_cast<size_t>(k)]) {
      ++skipped;
      continue;
    }
    const uint32_t words[2] = {static_cast<uint32_t>(k), p[k]};
    for (uint32_t w : words)
      for (int shift = 0; shift < 32; shift += 8) {
        h ^= (w >> shift) & 0xFF;
        h *= 1099511628211ull;
      }
  }
  return h;
}

TEST(DisplayFrames, SameNonTextPixelsOnEveryBackend) {
  struct Case {
    const char* name;
    int size;
    DialState state;
    uint64_t sum;
  } cases[] = {
      {"idle", 140, DialState{0, 0, 0, 0, 0, at(10, 9, 42)}, 10331476348470557782ull},
      {"counting", 140, DialState{1, 0, 0, at(9, 55, 23), at(10, 34, 0), at(10, 9, 42)}, 9579704282340855670ull},
      {"alarm", 140, DialState{1, 1, 0, at(9, 55, 23), at(10, 9, 0), at(10, 9, 42)}, 8686102698442050377ull},
      {"idle", 301, DialState{0, 0, 0, 0, 0, at(3, 47, 5)}, 15273178803065907283ull},
      {"counting", 301, DialState{1, 0, 0, at(2, 0, 0), at(5, 30, 0), at(3, 47, 5)}, 6065814100767331055ull},
      {"alarm", 301, DialState{1, 1, 0, at(2, 0, 0), at(3, 47, 0), at(3, 47, 5)}, 7087276647004322836ull},
  };
  TimerSettings s = defaultSettings();
  s.showProgressRing = 1;
  s.showTargetHands = 1;
  s.showRemainingText = 1;
  setCurrentSettings(s);
  for (const Case& c : cases) {
    currentDisplaySize = c.size;
    rebuildDisplay();
    std::lock_guard<std::mutex> hold(displayLock);
    composeFrameFrom(c.state);
    const uint32_t* p = plat::imagePixels(dialFrameImage);
    ASSERT_NE(p, nullptr);
    const std::vector<DialBox> boxes = frameTextBoxes(c.state);
    ASSERT_EQ(boxes.size(), c.state.timerRunning ? 13u : 12u) << c.name << " " << c.size;
    std::vector<Hole> holes;
    for (size_t i = 0; i < boxes.size(); ++i)
      holes.push_back(holeOf(boxes[i], i < 12 ? displayStyle.numeralFontSize : displayStyle.timeFontSize));
    int skipped = 0;
    EXPECT_EQ(frameSum(p, c.size, holes, skipped), c.sum) << c.name << " " << c.size;
    // The sum covers most of the frame: the text boxes are small.
    EXPECT_LT(skipped, c.size * c.size / 3) << c.name << " " << c.size;
  }
  setCurrentSettings(defaultSettings());
  currentDisplaySize = 140;
  rebuildDisplay();
  displayDirty = 0;
}

}  // namespace
