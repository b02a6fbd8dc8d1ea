/*
 * Derives the dial's style from the display size and the user's colours. computeLayout is the
 * entry point: it gathers the settings through currentDialColours, lets layoutFor build a complete
 * DisplayStyle and stores that in the shared displayStyle. Lengths are fractions of half the size,
 * and the shades come from the mark and target colours through darken. rnd does the rounding for
 * both, so its treatment of halves affects pixels and colours alike.
 */
#include "display/style.h"

#include <algorithm>
#include <cmath>

#include "app/windows.h"
#include "base/datetime.h"

DisplayStyle displayStyle{};

int rnd(double x) {
  // NOTE: nearbyint follows the rounding mode, which the program never
  // changes from round-to-nearest-even.
  return static_cast<int>(std::nearbyint(x));
}

uint32_t setAlpha(uint32_t colour, int value) {
  // The value is masked, not clamped: 256 would give alpha 0, so callers keep it within 0..255.
  return (colour & 0x00FFFFFFu) | ((static_cast<uint32_t>(value) & 0xFFu) << 24);
}
uint32_t setBlue(uint32_t colour, int value) {
  return (colour & 0xFF00FFFFu) | ((static_cast<uint32_t>(value) & 0xFFu) << 16);
}
uint32_t setGreen(uint32_t colour, int value) {
  return (colour & 0xFFFF00FFu) | ((static_cast<uint32_t>(value) & 0xFFu) << 8);
}
uint32_t setRed(uint32_t colour, int value) {
  return (colour & 0xFFFFFF00u) | (static_cast<uint32_t>(value) & 0xFFu);
}

uint32_t keepAlpha(uint32_t a, uint32_t b) { return (a & 0xFF000000u) | (b & 0x00FFFFFFu); }

int clampByte(int value) { return value < 0 ? 0 : value > 255 ? 255 : value; }

static int channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFFu); }

uint32_t shiftColour(uint32_t colour, float amount) {
  // The sum is taken in double: in single precision 143 - 25.5 would land on
  // an exact half and round the other way.
  const double delta = static_cast<double>(amount) * 255.0;
  uint32_t out = 0;
  // Stops before the alpha byte at shift 24, which is why darken restores alpha with keepAlpha.
  for (int shift = 0; shift < 24; shift += 8)
    out |= static_cast<uint32_t>(clampByte(rnd(channel(colour, shift) + delta))) << shift;
  return out;
}

uint32_t mixColours(uint32_t colour1, uint32_t colour2, float t) {
  // Maps -1..1 to a weight of 0..1: t = 0.5 gives 0.75, so channels 100 and 200 mix to 175. Alpha
  // is mixed too.
  const float w = (t + 1.0f) / 2.0f;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const double v = channel(colour1, shift) * static_cast<double>(1.0f - w) +
                     channel(colour2, shift) * static_cast<double>(w);
    out |= static_cast<uint32_t>(clampByte(rnd(v))) << shift;
  }
  return out;
}

uint32_t darken(uint32_t colour, float d) { return keepAlpha(colour, shiftColour(colour, -d)); }

// rnd of the length C - C / divisor; the divisors are the exact double values
// whose ties decide sizes such as 250.
static int part(int c, double divisor) { return rnd(c - c / divisor); }
// Halved before rounding, so the divisor's last digits matter: for c = 125, 125 /
// 1.0416666666666667 falls just below 120, the half lands just above 2.5 and the result is 3,
// where an exact 2.5 would give 2.
static int halfPart(int c, double divisor) { return rnd((c - c / divisor) / 2); }

DisplayStyle layoutFor(int size, const DialColours& colours) {
  DisplayStyle s{};
  const int c = size / 2;
  s.centre = c;
  s.minuteDotRing = part(c, 16.666666666666668);
  s.minuteDotRadius = halfPart(c, 1.0416666666666667);
  s.hourTickOuter = part(c, 25.0);
  s.hourTickInner = part(c, 6.666666666666667);
  s.hourTickWidth = halfPart(c, 1.0869565217391304);
  s.numeralRing = part(c, 3.7037037037037037);
  // Doubled before rounding, about 1.32 times the centre: 165 for size 250.
  s.remainingTextY = rnd((c - c / 2.9411764705882355) * 2);
  s.hourHandLength = part(c, 1.6666666666666667);
  s.hourHandWidth = halfPart(c, 1.1363636363636365);
  s.minuteHandLength = part(c, 2.5);
  s.minuteHandWidth = halfPart(c, 1.0869565217391304);
  s.secondHandLength = part(c, 5.714285714285714);
  s.secondHandWidth = halfPart(c, 1.0416666666666667);
  s.capRadius = halfPart(c, 1.0810810810810811);
  s.numeralFontSize = part(c, 1.1904761904761905);
  s.timeFontSize = part(c, 1.2195121951219512);

  s.faceCentreColour = colours.centre;
  s.faceEdgeColour = colours.edge;
  // Marks and hands are shades of one colour; 0.20 takes about 51 off each of red, green and blue.
  s.minuteDotColour = darken(colours.mark, 0.05f);
  s.hourTickColour = darken(colours.mark, 0.20f);
  s.numeralColour = darken(colours.mark, 0.15f);
  s.hourHandColour = darken(colours.mark, 0.20f);
  s.minuteHandColour = darken(colours.mark, 0.15f);
  s.secondHandColour = darken(colours.mark, 0.05f);
  s.capColour = colours.mark;
  s.targetHourHandColour = colours.target;
  s.targetMinuteHandColour = colours.target;
  s.accentColour = darken(colours.target, 0.10f);
  // The ring's alphas scale with the target colour's own alpha: 255 gives 102 at the start and 230
  // at the end.
  const int a = channel(s.accentColour, 24);
  s.ringStartColour = setAlpha(s.accentColour, rnd(a * 0.4));
  s.ringEndColour = setAlpha(s.accentColour, rnd(a * 0.9));
  // Same red, green and blue as the other ring colours, so the gradient's edge fades in alpha
  // without a tint.
  s.ringClearColour = setAlpha(s.accentColour, 0);
  // A damaged presets file may hold any value; the slider's range is 0..200.
  const int middle = std::clamp(colours.gradientMiddle, 0, 200);
  // Keeps the stop strictly between the ends: 0 gives 1/202, 100 gives 0.5 and 200 gives 201/202.
  s.gradientMidStop = static_cast<float>(middle + 1) / 202.0f;
  return s;
}

DialColours currentDialColours() {
  DialColours d{};
  d.centre = currentValue(&TimerSettings::dialCentreColour);
  d.edge = currentValue(&TimerSettings::dialEdgeColour);
  d.mark = currentValue(&TimerSettings::dialMarkColour);
  d.target = currentValue(&TimerSettings::targetColour);
  d.gradientMiddle = currentValue(&TimerSettings::gradientMiddle);
  return d;
}

// Must run again after the size or a dial setting changes, as drawing reads the stored style.
void computeLayout() { displayStyle = layoutFor(currentDisplaySize, currentDialColours()); }

std::string remainingText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  // The duration is formatted as if it were a time of day: 3599 gives 59:59, 3600 gives 01:00:00,
  // and 90000 (25 hours) also gives 01:00:00.
  return formatDate(seconds, seconds < 3600 ? "%ii:%ss" : "%hh:%ii:%ss");
}
