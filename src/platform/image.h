// 32-bit and 24-bit images, drawing into them, fonts and text, PNG.
//
// Colours are 0xAABBGGRR words (red in the lowest byte, alpha in the highest;
// 255 opaque, 0 transparent), straight (not premultiplied) alpha. Pixels are
// width*height words, rows top to bottom; on little-endian machines a word's
// bytes are R, G, B, A. Coordinates are integer pixels, x to the right, y
// downward; pixels outside an image are ignored by every drawing call.
//
// A 24-bit image is held the same way; its alpha byte is not part of the
// picture: its pixels count as opaque wherever they are read, and blending
// into it is the plain blend of the source over an opaque destination.
//
// Images live in the program's own memory, so drawing is the same on every
// backend; only text (glyph coverage) comes from the platform. Image handles
// may be used from any thread; one image must not be drawn by two threads at
// once (the display guards its images with its own lock).
//
// rnd(x) below is the nearest integer with halves to the even neighbour.
//
// API complete
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/system.h"

namespace plat {

// ---- Images ---------------------------------------------------------------

// Creates a width x height image of 32 (with alpha) or 24 bits, all pixels 0;
// returns its handle or 0 (bad size or bit count).
int createImage(int width, int height, int bits);
void destroyImage(int image);
// Size and bit count; 0 for an image that does not exist.
int imageWidth(int image);
int imageHeight(int image);
int imageBits(int image);
// Direct pixel access (see above); null for an image that does not exist.
// The pointer stays valid until the image is destroyed.
uint32_t* imagePixels(int image);
// The numbered images that windows use by number (tray icons, button
// images): number becomes a name for the image (0 drops the name). The
// backend makes its native icons from them when they are first used.
void nameImage(int number, int image);
// The image named number, or 0.
int namedImage(int number);

// ---- Plain drawing -------------------------------------------------------

// How a drawing call puts its colour into the image.
enum BlendMode {
  BlendAlpha = 0,  // source-over by the colour's alpha (plotPixel)
  BlendCopy = 1,   // the colour is written as it is, all four channels
};

// Blends colour s over the pixel d at (x, y), source-over on straight colours
// in integer arithmetic: a_s = 0 leaves d; a_d = 0 takes s's colour channels;
// otherwise each channel becomes
//   (d*(255-a_s)*a_d + s*a_s*255) div ((255-a_s)*a_d + 255*a_s)
// and alpha ((255-a_s)*a_d + 255*a_s) div 255. On a 24-bit image this is the
// same formula with a_d = 255, i.e. (d*(255-a_s) + s*a_s) div 255.
void plotPixel(int image, int x, int y, uint32_t colour);
// Fills the rectangle (x, y, w, h), clipped to the image.
void fillRect(int image, int x, int y, int w, int h, uint32_t colour, int mode);
// Plain (not anti-aliased) disc: pixel (x, y) belongs to it when
// (x-cx)^2 + (y-cy)^2 <= radius^2, measured exactly in integers, so radius 0
// is the centre pixel alone. Negative radius draws nothing.
void fillDisc(int image, int cx, int cy, int radius, uint32_t colour, int mode);
// Draws src with its top-left corner at (x, y) of dst: BlendAlpha blends
// every source pixel by its own alpha (a 24-bit source counts as opaque),
// BlendCopy copies the words.
void drawImage(int dst, int src, int x, int y, int mode);

// ---- Gradient discs ------------------------------------------------------

enum GradientKind {
  // position = distance from the centre / radius, 1 at or beyond the radius.
  GradientRadial = 0,
  // position = fmod(atan2(y - cy, x - cx) + pi/2, 2 pi) / (2 pi), plus 1 when
  // negative (pi = 3.1415927f): 0 straight above the centre, growing
  // clockwise to just below 1.
  GradientConical = 1,
};

struct GradientStop {
  float position;  // 0..1
  uint32_t colour;
};

// A gradient: where its positions come from, its colour stops, and an
// optional radial alpha fade. Make it with makeGradient, add stops with
// addGradientStop.
struct Gradient {
  int kind;       // GradientKind
  int cx, cy;     // centre
  float radius;   // radial: the distance at which the position reaches 1
  // Fade (0: none): with d = distance / fadeRadius, every colour's alpha A
  // becomes rnd(A * k), k = max(0, (d - 0.75) * 4).
  float fadeRadius;
  std::vector<GradientStop> stops;  // ascending positions
};

// A gradient of the kind around (cx, cy) without stops and without fade.
Gradient makeGradient(int kind, int cx, int cy, float radius);
// Adds a stop: position clamped to 0..1; a stop already at that position gets
// the new colour instead; otherwise the stop is inserted in position order.
void addGradientStop(Gradient& g, float position, uint32_t colour);
// The gradient's colour at a position (before any fade): the first stop's
// colour up to the first stop, the last one's from the last stop on, and in
// between the two neighbouring stops interpolated linearly in all four
// channels, c0 + (c1 - c0) * t with t = (p - p0) / (p1 - p0) in single
// precision, each rounded by rnd. No stops: 0.
uint32_t gradientColour(const Gradient& g, float position);
// Fills the plain disc of fillDisc(cx, cy, radius) with the gradient: each
// pixel gets the gradient's colour at its position, faded when the gradient
// says so, written (BlendCopy) or blended (BlendAlpha). A pixel whose colour
// ends with alpha 0 is written as 0 (its colour channels are invisible).
void fillDiscGradient(int image, int cx, int cy, int radius, const Gradient& g, int mode);

// ---- Anti-aliased primitives ---------------------------------------------
// They blend by alpha through plotPixel. Coverage k (0..1, single precision)
// plots the colour with alpha rnd(A * k); coverage 1 plots the colour itself.

// Filled disc of integer radius r (nothing when r < 1; r = 1 is one pixel):
// offsets (i, j), 1 <= i, j <= r, at distance d = sqrt(i^2 + j^2) get full
// colour when d <= r - 1 and coverage r - d when r - 1 < d <= r, in all four
// quadrants; the axes up to r - 1 and the centre get full colour.
void fillDiscAA(int image, int cx, int cy, int r, uint32_t colour);
// Ring of outer radius r and width w < r (nothing when r < 1 or w < 1):
// zones, first match wins: outer soft edge r-1 < d <= r (coverage r - d),
// inner soft edge r-w-1 < d <= r-w when innerEdge is 1 (coverage
// 1 - (r - w - d)), band r-w < d <= r-1 (full); the axes from r-w to r-1 full.
// A plot is skipped where the pixel already equals the colour to plot. A
// width beyond r is taken as r.
void drawRingAA(int image, int cx, int cy, int r, int w, uint32_t colour, int innerEdge);
// Thick segment from (x, y) by offset (dx, dy), width w: flat ends with a
// one-pixel fade beyond each end, sides soft over one pixel. Length 0 draws
// nothing. Mirrors its scan for negative offsets.
void drawSegmentAA(int image, int x, int y, int dx, int dy, int w, uint32_t colour);
// As drawSegmentAA, but a plot is skipped where the pixel already equals the
// colour to plot, so two crossing strokes do not darken each other.
void drawSegmentAAOnce(int image, int x, int y, int dx, int dy, int w, uint32_t colour);
// Mark icons for a 20 x 20 image: 1 a green check mark, 2 a red cross.
enum MarkIcon { MarkCheck = 1, MarkCross = 2 };
void drawMarkIcon(int image, int kind);
// Checkerboard over (x, y, w, h) in cells of cell x cell pixels (the last
// column and row cut to what is left), starting with colourA at the top left,
// alternating along rows and between rows; blended by the colours' alpha.
// Nothing when w, h or cell is below 1.
void fillChecker(int image, int x, int y, int w, int h, int cell, uint32_t colourA,
                 uint32_t colourB);

// ---- Whole images --------------------------------------------------------

// Premultiplies a 32-bit image in place: each colour channel of a pixel with
// alpha a < 255 becomes rnd(channel * q[a]), q[a] = a / 255 in single
// precision; alpha stays; opaque pixels are untouched, so fully transparent
// ones become 0. Returns 0 (and does nothing) unless the image is 32-bit.
int premultiplyImage(int image);
// Encodes the image as a PNG file image: 8-bit RGBA with straight alpha for a
// 32-bit image, 8-bit RGB for a 24-bit one. Returns 1 and the bytes, or 0.
int encodePng(int image, std::string& bytes);
// Decodes a PNG file image into a new 32-bit image (straight alpha; images
// without alpha come out opaque); returns its handle or 0.
int decodePng(const std::string& bytes);

// ---- Fonts and text ------------------------------------------------------

// Fonts for text drawn into images and for controls. desc.height < 0 asks
// for a character (em) height of -height pixels, > 0 for a cell height.
// Returns the font's handle or 0.
int createFont(const FontSpec& desc);
void deleteFont(int font);
// Size of one line of text in the font: the sum of the characters' advances
// and the font's cell height (ascent + descent). 0 x 0 for an unknown font.
void textSize(int font, const std::string& text, int& width, int& height);
// Draws one line of text (UTF-8) with its box's top-left corner at (x, y):
// the platform renders the glyphs' coverage c (0..255), and each pixel is
// plotted in colour with alpha rnd(A * c / 255) through plotPixel.
void drawText(int image, int font, int x, int y, const std::string& text, uint32_t colour);

}  // namespace plat
