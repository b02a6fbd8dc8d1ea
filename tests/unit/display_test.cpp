// The dial: layout, colour arithmetic, hand geometry, the progress ring, the
// states a frame shows, and the update thread's pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "app/windows.h"
#include "base/datetime.h"
#include "display/display.h"
#include "display/hands.h"
#include "platform/clock.h"
#include "platform/image.h"
#include "timer/settings.h"
#if __has_include("platform/headless/internal.h") && !defined(_WIN32)
#include "platform/headless/internal.h"
#define DISPLAY_TEST_HEADLESS 1
#endif

namespace {

int64_t at(int h, int m, int s) { return makeDate(2026, 12, 18, h, m, s); }

uint32_t alphaOf(uint32_t c) { return c >> 24; }

DialColours resetColours() { return DialColours{0x90EEEEEE, 0x40CCCCCC, 0xFF656565, 0x8000008F, 100}; }

TEST(Display, LayoutTable) {
  struct Row {
    int size;
    int centre, dotRing, dotRadius, tickOuter, tickInner, tickWidth, numeralRing, textY;
    int hourLen, hourWidth, minLen, minWidth, secLen, secWidth, cap, numeralPt, timePt;
  } rows[] = {
      {140, 70, 66, 1, 67, 60, 3, 51, 92, 28, 4, 42, 3, 58, 1, 3, 11, 13},
      {200, 100, 94, 2, 96, 85, 4, 73, 132, 40, 6, 60, 4, 82, 2, 4, 16, 18},
      {300, 150, 141, 3, 144, 128, 6, 110, 198, 60, 9, 90, 6, 124, 3, 6, 24, 27},
      // Ties: the written divisors make the dot radius and second hand 2.5 +
      // a hair (3), while 117.5 and 22.5 go to the even neighbour.
      {250, 125, 118, 3, 120, 106, 5, 91, 165, 50, 8, 75, 5, 103, 3, 5, 20, 22},
      // An odd size: C = S div 2.
      {141, 70, 66, 1, 67, 60, 3, 51, 92, 28, 4, 42, 3, 58, 1, 3, 11, 13},
  };
  for (const Row& r : rows) {
    const DisplayStyle s = layoutFor(r.size, resetColours());
    const int got[] = {s.centre,          s.minuteDotRing,   s.minuteDotRadius, s.hourTickOuter,
                       s.hourTickInner,   s.hourTickWidth,   s.numeralRing,     s.remainingTextY,
                       s.hourHandLength,  s.hourHandWidth,   s.minuteHandLength, s.minuteHandWidth,
                       s.secondHandLength, s.secondHandWidth, s.capRadius,       s.numeralFontSize,
                       s.timeFontSize};
    const int want[] = {r.centre,  r.dotRing,  r.dotRadius, r.tickOuter, r.tickInner, r.tickWidth,
                        r.numeralRing, r.textY, r.hourLen, r.hourWidth, r.minLen,  r.minWidth,
                        r.secLen,  r.secWidth, r.cap,       r.numeralPt, r.timePt};
    for (size_t i = 0; i < std::size(want); ++i)
      EXPECT_EQ(got[i], want[i]) << "size " << r.size << " field " << i;
  }
}

TEST(Display, PaletteOfTheResetColours) {
  const DisplayStyle s = layoutFor(140, resetColours());
  EXPECT_EQ(s.faceCentreColour, 0x90EEEEEEu);
  EXPECT_EQ(s.faceEdgeColour, 0x40CCCCCCu);
  EXPECT_EQ(s.minuteDotColour, 0xFF585858u);
  EXPECT_EQ(s.secondHandColour, 0xFF585858u);
  EXPECT_EQ(s.hourTickColour, 0xFF323232u);
  EXPECT_EQ(s.hourHandColour, 0xFF323232u);
  EXPECT_EQ(s.numeralColour, 0xFF3F3F3Fu);
  EXPECT_EQ(s.minuteHandColour, 0xFF3F3F3Fu);
  EXPECT_EQ(s.capColour, 0xFF656565u);
  EXPECT_EQ(s.targetHourHandColour, 0x8000008Fu);
  EXPECT_EQ(s.targetMinuteHandColour, 0x8000008Fu);
  // 143 - 25.5 (in double a hair above) lands on 117, not on the even 118.
  EXPECT_EQ(s.accentColour, 0x80000075u);
  EXPECT_EQ(s.ringStartColour, 0x33000075u);
  EXPECT_EQ(s.ringEndColour, 0x73000075u);
  EXPECT_EQ(s.ringClearColour, 0x00000075u);
  EXPECT_EQ(s.gradientMidStop, 0.5f);
  EXPECT_EQ(mixColours(s.faceCentreColour, s.faceEdgeColour, 0.0f), 0x68DDDDDDu);
}

TEST(Display, GradientMiddleStopAndItsClamp) {
  struct Case {
    int middle;
    float stop;
  } cases[] = {{0, 1.0f / 202.0f}, {100, 0.5f}, {200, 201.0f / 202.0f},
               // From a damaged presets file: kept within the slider's range.
               {-500, 1.0f / 202.0f}, {32000, 201.0f / 202.0f}};
  for (const Case& c : cases) {
    DialColours d = resetColours();
    d.gradientMiddle = c.middle;
    EXPECT_EQ(layoutFor(140, d).gradientMidStop, c.stop) << c.middle;
  }
}

TEST(Display, ColourArithmetic) {
  EXPECT_EQ(shiftColour(0xFF656565, -0.05f), 0x00585858u);
  EXPECT_EQ(keepAlpha(0xFF656565, 0x00585858), 0xFF585858u);
  // Channels below the amount stop at 0, above 255 at 255: no wrap-around.
  EXPECT_EQ(darken(0xC0300A05, 0.20f), 0xC0000000u);
  EXPECT_EQ(darken(0x80FF3C10, 0.20f), 0x80CC0900u);
  EXPECT_EQ(shiftColour(0x00F0FA05, 0.10f), 0x00FFFF1Fu);
  EXPECT_EQ(mixColours(0x90EEEEEE, 0x40CCCCCC, 0.0f), 0x68DDDDDDu);
  // 143 and 0 average to 71.5, which goes to the even 72.
  EXPECT_EQ(mixColours(0x0000008F, 0x00000000, 0.0f), 0x00000048u);
  EXPECT_EQ(mixColours(0x11223344, 0xAABBCCDD, -1.0f), 0x11223344u);
  EXPECT_EQ(mixColours(0x11223344, 0xAABBCCDD, 1.0f), 0xAABBCCDDu);

  EXPECT_EQ(setRed(0x11223344, 0x1AB), 0x112233ABu);
  EXPECT_EQ(setGreen(0x11223344, 0xAB), 0x1122AB44u);
  EXPECT_EQ(setBlue(0x11223344, 0xAB), 0x11AB3344u);
  EXPECT_EQ(setAlpha(0x11223344, -1), 0xFF223344u);
  EXPECT_EQ(clampByte(-1), 0);
  EXPECT_EQ(clampByte(256), 255);
  EXPECT_EQ(clampByte(77), 77);
}

TEST(Display, RemainingTextFormats) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "00:00"},       {59, "00:59"},         {3599, "59:59"},
               {3600, "01:00:00"}, {86399, "23:59:59"},   {90000, "01:00:00"},
               {-1, "00:00"},      {-7200, "00:00"}};
  for (const auto& c : cases) EXPECT_EQ(remainingText(c.seconds), c.text) << c.seconds;
}

TEST(Display, HandGeometry) {
  // The preview's 10:09:42.
  EXPECT_FLOAT_EQ(hourHandValue(10, 9), 50.75f);
  EXPECT_EQ(hourHandValue(22, 9), hourHandValue(10, 9));
  EXPECT_EQ(hourHandValue(0, 0), 0.0f);
  const struct {
    float value;
    int x, y;
  } cases[] = {{0, 70, 28}, {15, 112, 70}, {30, 70, 112}, {45, 28, 70}, {7.5f, 100, 40}};
  for (const auto& c : cases) {
    const DialPoint p = handEnd(70, c.value, 42);
    EXPECT_EQ(p.x, c.x) << c.value;
    EXPECT_EQ(p.y, c.y) << c.value;
  }
}

TEST(Display, RingFraction) {
  EXPECT_FLOAT_EQ(ringFraction(at(9, 55, 23), at(10, 34, 0), at(10, 9, 42)), 1458.0f / 2317.0f);
  EXPECT_TRUE(std::isnan(ringFraction(at(10, 0, 0), at(10, 0, 0), at(10, 0, 0))));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float in, out;
  } cases[] = {{nan, 1}, {-0.5f, 0}, {1.5f, 1}, {-inf, 0}, {inf, 1}, {0.25f, 0.25f}};
  for (const auto& c : cases) EXPECT_EQ(clampFraction(c.in), c.out) << c.in;
}

// The display resources for a size and settings, and the countdown flags at
// rest; everything is put back afterwards.
class DialFixture : public ::testing::Test {
 protected:
  void SetUp() override { use(defaultSettings(), 140); }
  void TearDown() override { use(defaultSettings(), 140); }

  void use(const TimerSettings& s, int size) {
    setCurrentSettings(s);
    currentDisplaySize = size;
    rebuildDisplay();
    displayDirty = 0;
  }
  void useFlags(int ring, int hands, int text) {
    TimerSettings s = defaultSettings();
    s.showProgressRing = static_cast<int8_t>(ring);
    s.showTargetHands = static_cast<int8_t>(hands);
    s.showRemainingText = static_cast<int8_t>(text);
    use(s, 140);
  }
  // The frame of a state, as a copy of its pixels.
  std::vector<uint32_t> frame(const DialState& st) {
    std::lock_guard<std::mutex> hold(displayLock);
    composeFrameFrom(st);
    const uint32_t* p = plat::imagePixels(dialFrameImage);
    return std::vector<uint32_t>(p, p + 140 * 140);
  }
  static DialState idle() { return DialState{0, 0, 0, 0, 0, at(10, 9, 42)}; }
  static DialState running() {
    return DialState{1, 0, 0, at(9, 55, 23), at(10, 34, 0), at(10, 9, 42)};
  }
  // Bounding box of the pixels where two frames differ; empty when none.
  struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
  };
  static Box difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    Box box;
    for (int y = 0; y < 140; ++y)
      for (int x = 0; x < 140; ++x)
        if (a[y * 140 + x] != b[y * 140 + x]) {
          box.left = std::min(box.left, x), box.right = std::max(box.right, x);
          box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
        }
    return box;
  }
};

TEST_F(DialFixture, FaceIsRoundAndTransparentOutside) {
  std::lock_guard<std::mutex> hold(displayLock);
  const uint32_t* p = plat::imagePixels(dialFaceImage);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(plat::imageWidth(dialFaceImage), 140);
  EXPECT_EQ(p[0], 0u) << "corner";
  EXPECT_EQ(p[70 * 140 + 0], 0u) << "left edge: the rim reaches C - 1 at most";
  EXPECT_NE(alphaOf(p[70 * 140 + 1]), 0u) << "rim";
  EXPECT_EQ(p[70 * 140 + 70], 0x90EEEEEEu) << "the gradient's centre colour";
}

TEST_F(DialFixture, FrameIsTheLayersInOrder) {
  // The frame, built from its layers the long way: face blended over a
  // transparent image, clock hands, timer layer, then the ring image blended
  // over all of them.
  useFlags(1, 1, 1);
  const DialState st = running();
  const std::vector<uint32_t> composed = frame(st);
  std::lock_guard<std::mutex> hold(displayLock);
  const int image = plat::createImage(140, 140, 32);
  plat::drawImage(image, dialFaceImage, 0, 0, plat::BlendAlpha);
  drawClockHands(image, st.now);
  drawTimerLayer(image, st.targetTime, st.now, 0);
  const int ring = makeProgressRing(ringFraction(st.startTime, st.targetTime, st.now));
  ASSERT_NE(ring, 0);
  plat::drawImage(image, ring, 0, 0, plat::BlendAlpha);
  const uint32_t* p = plat::imagePixels(image);
  int differing = 0;
  for (int k = 0; k < 140 * 140; ++k) differing += p[k] != composed[k];
  EXPECT_EQ(differing, 0);
  plat::destroyImage(ring);
  plat::destroyImage(image);
}

TEST_F(DialFixture, TimerLayerOnlyWhileRunning) {
  // Every option on: with timerRunning clear nothing of the timer shows,
  // even when the alarm flag is set.
  useFlags(1, 1, 1);
  const std::vector<uint32_t> base = frame(idle());
  DialState st = running();
  st.timerRunning = 0;
  st.alarmActive = 1;
  EXPECT_TRUE(difference(frame(st), base).empty());
  st.alarmActive = 0;
  st.endActionBusy = 1;
  EXPECT_TRUE(difference(frame(st), base).empty());
}

TEST_F(DialFixture, EachOptionDrawsInItsOwnPlace) {
  // The ring lies on the rim (from 0.75 C = 52.5 outwards); the text is
  // centred under the centre around remainingTextY = 92; the target hands
  // (10:34) reach the hour hand's 28 and the minute hand's 42 pixels.
  struct Case {
    int ring, hands, text;
  } cases[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (const Case& c : cases) {
    useFlags(c.ring, c.hands, c.text);
    const std::vector<uint32_t> base = frame(idle()), withTimer = frame(running());
    const Box box = difference(withTimer, base);
    ASSERT_FALSE(box.empty()) << c.ring << c.hands << c.text;
    int misplaced = 0;
    for (int y = 0; y < 140; ++y)
      for (int x = 0; x < 140; ++x) {
        if (withTimer[y * 140 + x] == base[y * 140 + x]) continue;
        const double d = std::hypot(x - 70, y - 70);
        misplaced += (c.ring && d < 52.0) || (c.hands && d > 45.0);
      }
    EXPECT_EQ(misplaced, 0) << c.ring << c.hands << c.text;
    if (c.text) {
      EXPECT_NEAR((box.left + box.right) / 2.0, 70, 2);
      EXPECT_NEAR((box.top + box.bottom) / 2.0, 92, 4);
      EXPECT_GT(box.top, 75);
    }
  }
}

TEST_F(DialFixture, AlarmShowsOnlyTheMessage) {
  useFlags(1, 1, 1);
  const std::vector<uint32_t> base = frame(idle());
  DialState st = running();
  st.alarmActive = 1;
  const Box box = difference(frame(st), base);
  ASSERT_FALSE(box.empty()) << "the message";
  // Centred in the window, far from the rim (no ring) and from the text line.
  EXPECT_NEAR((box.left + box.right) / 2.0, 70, 2);
  EXPECT_NEAR((box.top + box.bottom) / 2.0, 70, 3);
  EXPECT_LT(box.bottom, 85);

  // The end action: hands and text, no ring.
  st.alarmActive = 0;
  st.endActionBusy = 1;
  const std::vector<uint32_t> ending = frame(st);
  useFlags(0, 1, 1);
  EXPECT_TRUE(difference(ending, frame(st)).empty()) << "no ring while the end action runs";
  EXPECT_FALSE(difference(ending, frame(idle())).empty());
}

TEST_F(DialFixture, AlarmMessageAlphaFlickersWithin128To255) {
  const int image = plat::createImage(140, 140, 32);
  std::set<uint32_t> seen;
  for (int i = 0; i < 300; ++i) {
    plat::fillRect(image, 0, 0, 140, 140, 0, plat::BlendCopy);
    drawTimerLayer(image, at(10, 34, 0), at(10, 9, 42), 1);
    uint32_t top = 0;
    int otherColour = 0;
    const uint32_t* p = plat::imagePixels(image);
    for (int k = 0; k < 140 * 140; ++k) {
      top = std::max(top, alphaOf(p[k]));
      otherColour += p[k] != 0 && (p[k] & 0xFFFFFFu) != 0x000075u;
    }
    EXPECT_EQ(otherColour, 0) << "only the accent colour";
    // Fully covered glyph pixels carry the message's alpha.
    EXPECT_GE(top, 128u);
    EXPECT_LE(top, 255u);
    seen.insert(top);
  }
  plat::destroyImage(image);
  EXPECT_GT(seen.size(), 40u) << "a new alpha every frame";
}

// Alpha of the ring at an angle (degrees clockwise from twelve) and a
// distance from the centre of a 140 ring.
uint32_t ringAlpha(int image, double degrees, double distance) {
  const double rad = degrees * 3.14159265358979 / 180.0;
  const int x = static_cast<int>(std::lround(70 + std::sin(rad) * distance));
  const int y = static_cast<int>(std::lround(70 - std::cos(rad) * distance));
  return alphaOf(plat::imagePixels(image)[y * 140 + x]);
}

TEST_F(DialFixture, ProgressRingShapes) {
  std::lock_guard<std::mutex> hold(displayLock);
  const auto pixels = [](float f) {
    const int image = makeProgressRing(f);
    EXPECT_NE(image, 0);
    const uint32_t* p = plat::imagePixels(image);
    std::vector<uint32_t> v(p, p + 140 * 140);
    plat::destroyImage(image);
    return v;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(pixels(nan), pixels(1.0f)) << "NaN counts as 1";
  EXPECT_EQ(pixels(1.7f), pixels(1.0f));
  EXPECT_EQ(pixels(-0.3f), pixels(0.0f));

  for (float f : {0.0f, 0.37f, 1.0f}) {
    const std::vector<uint32_t> v = pixels(f);
    int inside = 0, otherColour = 0;
    for (int y = 0; y < 140; ++y)
      for (int x = 0; x < 140; ++x) {
        const uint32_t c = v[y * 140 + x];
        inside += std::hypot(x - 70, y - 70) < 52.5 && alphaOf(c) != 0;
        otherColour += c != 0 && (c & 0xFFFFFFu) != 0x000075u;
      }
    EXPECT_EQ(inside, 0) << "nothing within 0.75 C, fraction " << f;
    EXPECT_EQ(otherColour, 0) << "only the accent colour, fraction " << f;
  }

  // Countdown just started: only a 3.6 degree wedge after twelve o'clock.
  int image = makeProgressRing(1.0f);
  EXPECT_GT(ringAlpha(image, 1.0, 66), 0u);
  for (double deg : {6.0, 90.0, 180.0, 270.0, 358.0}) EXPECT_EQ(ringAlpha(image, deg, 66), 0u) << deg;
  plat::destroyImage(image);

  // Target reached: the whole ring, fading out towards twelve o'clock.
  image = makeProgressRing(0.0f);
  const uint32_t three = ringAlpha(image, 90, 66), six = ringAlpha(image, 180, 66),
                 nine = ringAlpha(image, 270, 66);
  EXPECT_GT(three, six);
  EXPECT_GT(six, nine);
  EXPECT_GT(nine, 0u);
  EXPECT_LE(ringAlpha(image, 3, 66), 0x33u) << "starts at the start colour's alpha";
  plat::destroyImage(image);

  // Half way: the arc ends at six o'clock.
  image = makeProgressRing(0.5f);
  EXPECT_GT(ringAlpha(image, 170, 66), 0u);
  EXPECT_EQ(ringAlpha(image, 190, 66), 0u);
  plat::destroyImage(image);
}

TEST_F(DialFixture, UpdatePassWaitsForShowDisplayAndTheLock) {
#ifdef DISPLAY_TEST_HEADLESS
  // A frozen counter: no second boundary passes unless the test moves it.
  headless::setClockSpeed(0);
#endif
  TimerSettings s = defaultSettings();
  s.showDisplay = 0;
  use(s, 140);
  // Not yet a second since the last draw: only requests count.
  UpdatePass pass{plat::tickCount(), 0};
  EXPECT_EQ(displayUpdatePass(pass), 0) << "nothing asked";
  displayDirty = 1;
  EXPECT_EQ(displayUpdatePass(pass), 0) << "hidden";
  EXPECT_EQ(displayDirty.load(), 1) << "the request waits";

  setCurrentValue(&TimerSettings::showDisplay, int8_t{1});
  int busy = 0;
  {
    // A rebuild holds the lock (on another thread, as the main thread would).
    displayLock.lock();
    std::thread t([&] { busy = displayUpdatePass(pass); });
    t.join();
    displayLock.unlock();
  }
  EXPECT_EQ(busy, 0);
  EXPECT_EQ(displayDirty.load(), 1);
  EXPECT_EQ(displayUpdatePass(pass), 1) << "the first pass after the lock is free";
  EXPECT_EQ(displayDirty.load(), 0);
  EXPECT_EQ(pass.lastSecond % 1000, 0u);
#ifdef DISPLAY_TEST_HEADLESS
  EXPECT_EQ(displayUpdatePass(pass), 0) << "done until the next second";
  headless::skipClock(1001);
  EXPECT_EQ(displayUpdatePass(pass), 1) << "a new second of the counter";
  headless::setClockSpeed(1);
#else
  pass.lastSecond -= 2000;
  EXPECT_EQ(displayUpdatePass(pass), 1) << "a new second of the counter";
#endif
}

// After a pass the thread sleeps until the counter is past the next second
// (strictly more than 1000 ms after the second last drawn), at least 20 ms,
// and polls every 20 ms while a due draw is held back.
TEST(DisplayUpdates, SleepLastsUntilTheNextCounterSecond) {
  const uint64_t second = 7000;
  const struct {
    uint64_t tick;
    int dirty, wait;
  } cases[] = {
      {second + 3, 0, 998},   // just drawn at the boundary
      {second + 500, 0, 501},
      {second + 980, 0, 21},
      {second + 985, 0, 20},  // a frame asked for late in the second
      {second + 1000, 0, 20}, // not yet due: the boundary itself
      {second + 1001, 0, 20}, // due but not drawn: hidden or lock busy
      {second + 3, 1, 20},    // a request not yet served
  };
  const UpdatePass pass{second, 0};
  for (const auto& c : cases) {
    displayDirty = c.dirty;
    EXPECT_EQ(displayUpdateWait(pass, c.tick), c.wait) << c.tick - second << " dirty " << c.dirty;
  }
  displayDirty = 0;
}

// A redraw request wakes the sleeping thread through its signal; clearing
// the request does not.
TEST(DisplayUpdates, RequestsSetTheThreadsSignal) {
  plat::Signal* wake = plat::createSignal();
  ASSERT_NE(wake, nullptr);
  displayDirty = 1;
  listenForRedraws(wake);
  EXPECT_EQ(plat::waitSignal(wake, 0), 0) << "only stores from now on count";
  displayDirty = 0;
  EXPECT_EQ(plat::waitSignal(wake, 0), 0);
  displayDirty = 1;
  EXPECT_EQ(plat::waitSignal(wake, 0), 1);
  EXPECT_EQ(displayDirty.load(), 1);
  listenForRedraws(nullptr);
  plat::resetSignal(wake);
  displayDirty = 1;
  EXPECT_EQ(plat::waitSignal(wake, 0), 0);
  displayDirty = 0;
  plat::destroySignal(wake);
}

}  // namespace
