#include "display/display.h"

#include <cmath>
#include <cstring>
#include <string>

#include "app/windows.h"
#include "base/random.h"
#include "dialogs/messagebox.h"
#include "display/hands.h"
#include "platform/gui.h"
#include "platform/image.h"
#include "texts/catalog.h"
#include "timer/alarm.h"
#include "timer/countdown.h"
#include "timer/timeentry.h"

std::mutex displayLock;
RedrawRequest displayDirty;

int dialFaceImage = 0;
int dialFrameImage = 0;
int numeralFont = 0;
int timeFont = 0;

// Catalog entry of the alarm message.
constexpr int AlarmMessageText = 195;
// Proof quality: the platform's best glyph rendering.
constexpr int ProofQuality = 2;
constexpr int BoldStyle = 0x100;

// Font of the given size in points at the screen's vertical resolution.
static int dialFont(int points, int styleBits) {
  const int pixels = rnd(points * plat::screenDpiY() / 72.0);
  return createFont("Arial", pixels, styleBits, ProofQuality);
}

void createDialFonts() {
  if (numeralFont) plat::deleteFont(numeralFont);
  if (timeFont) plat::deleteFont(timeFont);
  numeralFont = dialFont(displayStyle.numeralFontSize, 0);
  timeFont = dialFont(displayStyle.timeFontSize, BoldStyle);
}

// A point at angle degrees (0 = three o'clock, y down) on a circle of radius
// around the centre.
static DialPoint onCircle(float degrees, int radius) {
  const float rad = degrees * DialPi / 180.0f;
  const float c = static_cast<float>(displayStyle.centre), r = static_cast<float>(radius);
  return DialPoint{rnd(c + std::cos(rad) * r), rnd(c + std::sin(rad) * r)};
}

// Angle of the hour n (1..12): -60 degrees is one o'clock.
static int numeralDegrees(int n) { return -60 + (n - 1) * 30; }

DialBox numeralBox(int n) {
  const DialPoint at = onCircle(static_cast<float>(numeralDegrees(n)), displayStyle.numeralRing);
  int w = 0, h = 0;
  plat::textSize(numeralFont, std::to_string(n), w, h);
  return DialBox{at.x - w / 2, at.y - h / 2, w, h, at.y};
}

// Boxes of the alarm message (centred) and of the remaining time (centred
// horizontally around remainingTextY), in timeFont.
static DialBox alarmBox(const std::string& text) {
  const int size = currentDisplaySize;
  int w = 0, h = 0;
  plat::textSize(timeFont, text, w, h);
  return DialBox{(size - w) / 2, (size - h) / 2, w, h, size / 2};
}

static DialBox remainingBox(const std::string& text) {
  int w = 0, h = 0;
  plat::textSize(timeFont, text, w, h);
  return DialBox{(currentDisplaySize - w) / 2, displayStyle.remainingTextY - h / 2, w, h,
                 displayStyle.remainingTextY};
}

void drawDialFace(int image) {
  const DisplayStyle& s = displayStyle;
  const int c = s.centre;
  plat::Gradient g =
      plat::makeGradient(plat::GradientRadial, c, c, static_cast<float>(c - 2));
  plat::addGradientStop(g, 0.0f, s.faceCentreColour);
  plat::addGradientStop(g, s.gradientMidStop, mixColours(s.faceCentreColour, s.faceEdgeColour, 0.0f));
  plat::addGradientStop(g, 1.0f, s.faceEdgeColour);
  plat::fillDiscGradient(image, c, c, c - 2, g, plat::BlendAlpha);

  plat::drawRingAA(image, c, c, c, 2, s.faceEdgeColour, 0);

  // One dot a minute; 270 degrees is twelve o'clock.
  for (int a = -84; a <= 270; a += 6) {
    const DialPoint p = onCircle(static_cast<float>(a), s.minuteDotRing);
    plat::fillDiscAA(image, p.x, p.y, s.minuteDotRadius, s.minuteDotColour);
  }

  // Ticks and numerals from one o'clock (-60 degrees) round to twelve.
  for (int n = 1; n <= 12; ++n) {
    const float deg = static_cast<float>(numeralDegrees(n));
    const DialPoint outer = onCircle(deg, s.hourTickOuter), inner = onCircle(deg, s.hourTickInner);
    plat::drawSegmentAA(image, outer.x, outer.y, inner.x - outer.x, inner.y - outer.y,
                        s.hourTickWidth, s.hourTickColour);
    const DialBox box = numeralBox(n);
    plat::drawText(image, numeralFont, box.x, box.y, std::to_string(n), s.numeralColour);
  }
}

void rebuildDisplay() {
  {
    std::lock_guard<std::mutex> hold(displayLock);
    computeLayout();
    createDialFonts();
    const int size = currentDisplaySize;
    if (dialFaceImage) plat::destroyImage(dialFaceImage);
    if (dialFrameImage) plat::destroyImage(dialFrameImage);
    dialFaceImage = plat::createImage(size, size, 32);
    dialFrameImage = plat::createImage(size, size, 32);
    if (dialFaceImage) drawDialFace(dialFaceImage);
  }
  displayDirty = 1;
}

void drawTimerLayer(int image, int64_t target, int64_t now, int alarm) {
  const DisplayStyle& s = displayStyle;
  if (alarm) {
    // A new alpha every frame makes the message flicker once a second.
    const std::string& text = catalogText(AlarmMessageText);
    const DialBox box = alarmBox(text);
    plat::drawText(image, timeFont, box.x, box.y, text,
                   setAlpha(s.accentColour, randomInt(128, 255)));
    return;
  }
  if (currentValue(&TimerSettings::showTargetHands)) drawTargetHands(image, target);
  if (currentValue(&TimerSettings::showRemainingText)) {
    const std::string text = remainingText(target - now);
    const DialBox box = remainingBox(text);
    plat::drawText(image, timeFont, box.x, box.y, text, s.ringEndColour);
  }
}

std::vector<DialBox> frameTextBoxes(const DialState& st) {
  std::vector<DialBox> boxes;
  for (int n = 1; n <= 12; ++n) boxes.push_back(numeralBox(n));
  if (!st.timerRunning) return boxes;
  if (st.alarmActive) boxes.push_back(alarmBox(catalogText(AlarmMessageText)));
  else if (currentValue(&TimerSettings::showRemainingText))
    boxes.push_back(remainingBox(remainingText(st.targetTime - st.now)));
  return boxes;
}

DialState currentDialState() {
  DialState st{};
  st.timerRunning = timerRunning;
  st.alarmActive = alarmActive;
  st.endActionBusy = endActionBusy;
  st.startTime = startTime;
  st.targetTime = targetTime;
  st.now = dateNow();
  return st;
}

void composeFrameFrom(const DialState& st) {
  const int frame = dialFrameImage;
  if (!frame) return;
  const int ring = st.timerRunning && !st.alarmActive && !st.endActionBusy &&
                   currentValue(&TimerSettings::showProgressRing);
  // Clear to transparent, then the face. Blending the face over transparent
  // pixels gives the face's own pixels (its transparent ones are all 0), so
  // a face of the frame's size is simply copied over it.
  const int w = plat::imageWidth(frame), h = plat::imageHeight(frame);
  const uint32_t* face = plat::imagePixels(dialFaceImage);
  if (face && plat::imageWidth(dialFaceImage) == w && plat::imageHeight(dialFaceImage) == h) {
    std::memcpy(plat::imagePixels(frame), face, sizeof(uint32_t) * w * h);
  } else {
    plat::fillRect(frame, 0, 0, w, h, 0, plat::BlendCopy);
    if (face) plat::drawImage(frame, dialFaceImage, 0, 0, plat::BlendAlpha);
  }
  drawClockHands(frame, st.now);
  if (st.timerRunning) drawTimerLayer(frame, st.targetTime, st.now, st.alarmActive);
  // The ring lies over the hands and the texts.
  if (ring) drawProgressRing(frame, ringFraction(st.startTime, st.targetTime, st.now));
}

void composeFrame() { composeFrameFrom(currentDialState()); }
