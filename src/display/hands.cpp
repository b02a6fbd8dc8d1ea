/*
 * Draws the clock hands and the countdown ring into an image, taking sizes and colours from the
 * shared displayStyle, which must be computed first. A time is split into fields, these become
 * dial values on a scale of 60, and handEnd turns a value into a pixel. For the ring, a remaining
 * share is clamped and becomes a conical gradient, painted into a new image or blended over an
 * existing one.
 */
#include "display/hands.h"

#include <algorithm>
#include <cmath>

#include "app/windows.h"
#include "base/datetime.h"
#include "platform/image.h"

DialPoint handEnd(int centre, float value, int length) {
  // Value 0 points up and values run clockwise, as y grows downwards: 15 gives pi / 2, so the end
  // is (centre + length, centre).
  const float theta = value / 30.0f * DialPi;
  const float c = static_cast<float>(centre), l = static_cast<float>(length);
  return DialPoint{rnd(c + std::sin(theta) * l), rnd(c - std::cos(theta) * l)};
}

float hourHandValue(int hour, int minute) {
  return static_cast<float>((hour % 12) * 5) + static_cast<float>(minute) / 60.0f * 5.0f;
}

// One hand from the centre to its end point.
static void drawHand(int image, float value, int length, int width, uint32_t colour) {
  const int c = displayStyle.centre;
  const DialPoint e = handEnd(c, value, length);
  // The segment is given as an offset from its start, hence the subtraction of c.
  plat::drawSegmentAA(image, c, c, e.x - c, e.y - c, width, colour);
}

// The hour and minute hand of a time in the given colours.
static void drawHourAndMinute(int image, int64_t t, uint32_t hourColour, uint32_t minuteColour) {
  const DateFields f = dateFields(t);
  const DisplayStyle& s = displayStyle;
  drawHand(image, hourHandValue(f.hour, f.minute), s.hourHandLength, s.hourHandWidth, hourColour);
  drawHand(image, static_cast<float>(f.minute), s.minuteHandLength, s.minuteHandWidth,
           minuteColour);
}

void drawClockHands(int image, int64_t now) {
  const DisplayStyle& s = displayStyle;
  drawHourAndMinute(image, now, s.hourHandColour, s.minuteHandColour);
  drawHand(image, static_cast<float>(dateFields(now).second), s.secondHandLength,
           s.secondHandWidth, s.secondHandColour);
  // Drawn last so that the cap covers the inner ends of the hands.
  plat::fillDiscAA(image, s.centre, s.centre, s.capRadius, s.capColour);
}

void drawTargetHands(int image, int64_t target) {
  drawHourAndMinute(image, target, displayStyle.targetHourHandColour,
                    displayStyle.targetMinuteHandColour);
}

float ringFraction(int64_t startTime, int64_t targetTime, int64_t now) {
  // Subtracting as integers first keeps single seconds that large times would lose in a float.
  return static_cast<float>(targetTime - now) / static_cast<float>(targetTime - startTime);
}

float clampFraction(float fraction) {
  // std::clamp would pass NaN through, and rnd would then cast it to int.
  if (std::isnan(fraction)) return 1.0f;
  return std::clamp(fraction, 0.0f, 1.0f);
}

// The ring's gradient for a remaining fraction: conical from twelve o'clock,
// faded in from 0.75 C to full strength at the rim.
static plat::Gradient ringGradient(float fraction) {
  const DisplayStyle& s = displayStyle;
  const float f = clampFraction(fraction);
  const int as = static_cast<int>(s.ringStartColour >> 24);
  const int ae = static_cast<int>(s.ringEndColour >> 24);
  // The leading edge grows more opaque as the countdown proceeds.
  const int a = rnd(static_cast<float>(as) + (1.0f - f) * static_cast<float>(ae - as));
  const int c = s.centre;
  plat::Gradient g = plat::makeGradient(plat::GradientConical, c, c, static_cast<float>(c));
  // The coloured part spans the elapsed share: at f = 0.75 it runs from 0 to 0.25 and is clear
  // from 0.26 on, the small gap softening the edge.
  plat::addGradientStop(g, 0.0f, s.ringStartColour);
  plat::addGradientStop(g, 1.0f - f, setAlpha(s.ringEndColour, a));
  plat::addGradientStop(g, 1.01f - f, s.ringClearColour);
  plat::addGradientStop(g, 1.0f, s.ringClearColour);
  g.fadeRadius = static_cast<float>(c);
  return g;
}

int makeProgressRing(float fraction) {
  const int size = currentDisplaySize;
  const int image = plat::createImage(size, size, 32);
  if (!image) return 0;
  const int c = displayStyle.centre;
  // Copying stores the gradient's own alpha in the new image.
  plat::fillDiscGradient(image, c, c, c - 1, ringGradient(fraction), plat::BlendCopy);
  return image;
}

void drawProgressRing(int image, float fraction) {
  const int c = displayStyle.centre;
  plat::fillDiscGradient(image, c, c, c - 1, ringGradient(fraction), plat::BlendAlpha);
}
