// Clock geometry and the progress ring: where the hands of a time point, how
// they are drawn, and the ring image of a running countdown.
#pragma once
#include <cstdint>

#include "display/style.h"

// Single-precision pi, as the dial's trigonometry uses it.
constexpr float DialPi = 3.1415927f;

struct DialPoint {
  int x, y;
};
// End point of a hand of length at dial value (60 = one full turn) from the
// centre (centre, centre).
DialPoint handEnd(int centre, float value, int length);
// Dial value of the hour hand: 5 per hour plus the minute's share; hours
// 12..23 fall on the positions of 0..11.
float hourHandValue(int hour, int minute);

// Into image, with displayStyle: hour, minute and second hand of the time of
// day of now, and the centre cap.
void drawClockHands(int image, int64_t now);
// Into image, with displayStyle: hour and minute hand of the time of day of
// target in the target colours.
void drawTargetHands(int image, int64_t target);

// The remaining share of a countdown, (target - now) / (target - start) in
// single precision; not clamped (0/0 gives NaN).
float ringFraction(int64_t startTime, int64_t targetTime, int64_t now);
// The fraction as the ring uses it: NaN counts as 1, then clamped to 0..1.
float clampFraction(float fraction);
// A new S x S ring image (S = currentDisplaySize, colours of displayStyle)
// for the remaining fraction, or 0 when no image can be made. The caller
// destroys it.
int makeProgressRing(float fraction);
// Blends the ring of makeProgressRing straight into image: the same pixels
// as making the ring image and drawing it at (0, 0) by its alpha (its
// transparent pixels change nothing), without the extra image and pass.
void drawProgressRing(int image, float fraction);
