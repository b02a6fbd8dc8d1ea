// The dial's derived lengths, colours and font sizes, and the small colour
// arithmetic that derives the palette from the four user colours.
#pragma once
#include <cstdint>
#include <string>

#include "timer/settings.h"

// Every length is in pixels; centre is both the centre coordinate and the
// radius of the face. Colours are 0xAABBGGRR words.
struct DisplayStyle {
  int centre;
  int minuteDotRing;
  int minuteDotRadius;
  int hourTickOuter;
  int hourTickInner;
  int hourTickWidth;
  int numeralRing;
  int remainingTextY;
  int hourHandLength;
  int hourHandWidth;
  int minuteHandLength;
  int minuteHandWidth;
  int secondHandLength;
  int secondHandWidth;
  int capRadius;
  int numeralFontSize;  // points
  int timeFontSize;     // points
  uint32_t faceCentreColour;
  uint32_t faceEdgeColour;
  uint32_t minuteDotColour;
  uint32_t hourTickColour;
  uint32_t numeralColour;
  uint32_t hourHandColour;
  uint32_t minuteHandColour;
  uint32_t secondHandColour;
  uint32_t capColour;
  uint32_t targetHourHandColour;
  uint32_t targetMinuteHandColour;
  uint32_t accentColour;
  uint32_t ringStartColour;
  uint32_t ringEndColour;
  uint32_t ringClearColour;
  float gradientMidStop;
};

// The one style of the display window, guarded by displayLock.
extern DisplayStyle displayStyle;

// The display settings the style is made from.
struct DialColours {
  uint32_t centre, edge, mark, target;
  int gradientMiddle;
};

// The style for a display of size x size pixels.
DisplayStyle layoutFor(int size, const DialColours& colours);
// The dial fields of the current settings.
DialColours currentDialColours();
// Recomputes displayStyle from currentDisplaySize and the current settings.
// Takes no lock: the caller holds displayLock.
void computeLayout();

// Nearest integer, halves to the even neighbour.
int rnd(double x);

// Channel setters and the colour helpers the palette is built with.
uint32_t setAlpha(uint32_t colour, int value);
uint32_t setBlue(uint32_t colour, int value);
uint32_t setGreen(uint32_t colour, int value);
uint32_t setRed(uint32_t colour, int value);
// Alpha of a with red, green and blue of b.
uint32_t keepAlpha(uint32_t a, uint32_t b);
int clampByte(int value);
// Adds amount x 255 to red, green and blue (clamped); the result's alpha is 0.
uint32_t shiftColour(uint32_t colour, float amount);
// Mix by t in -1..1: -1 gives colour1, 1 colour2, 0 the plain average.
uint32_t mixColours(uint32_t colour1, uint32_t colour2, float t);
// The colour darkened by d, its alpha kept.
uint32_t darken(uint32_t colour, float d);

// The remaining time as the dial shows it: "mm:ss" below an hour, else
// "hh:mm:ss" with the hours counted modulo 24; a negative time shows 00:00.
std::string remainingText(int64_t seconds);
