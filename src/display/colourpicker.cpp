/*
 * Keeps a colour picker's state in a ColourPicker and draws it into one 368 x 368 canvas, with a
 * modal dialog around it. Input functions change only the state and raise flags;
 * redrawColourPicker then works through the flags in a fixed order: split the colour, rebuild the
 * hue strip, compose the canvas. A colour is held both as p.current and as a pure hue (p.base)
 * with a position (sx, sy) in the square. Dragging in the strip or square derives the colour from
 * the position, other input derives the position from the colour. pickColour opens, loops, redraws
 * and releases everything.
 */
#include "display/colourpicker.h"

#include <algorithm>

#include <climits>
#include <cstring>

#include "app/ids.h"
#include "app/mainloop.h"
#include "app/uihelpers.h"
#include "base/text.h"
#include "display/style.h"
#include "platform/gui.h"
#include "platform/image.h"

namespace {

// Six phases of 255 steps make one turn of the hue circle.
constexpr int HueSteps = 1530;
// Two turns plus the closing entry, so that a strip one turn long fits around any hue without
// wrapping its index.
constexpr int HueTableSize = 2 * HueSteps + 1;
// Red is the lowest byte and alpha the highest, so this is red 48, green 160, blue 224, fully
// opaque.
constexpr uint32_t DefaultColour = 0xFFE0A030;
constexpr uint32_t CheckerDark = 0xFF909090, CheckerLight = 0xFFFFFFFF;
constexpr uint32_t FrameColour = 0x60000000;
constexpr uint32_t White = 0xFFFFFFFF, Black = 0xFF000000;

// Layout of the 368 x 368 client area.
constexpr int StripX = 12, StripY = 12, StripW = 20, StripH = 344;
// One pixel per channel step, so an offset in the square, like one in the bars, is directly a
// value from 0 to 255.
constexpr int SquareX = 44, SquareY = 12, SquareSize = 256;
// The reference swatch starts at 12 + 32 = 44, right below the new one.
constexpr int SwatchX = 312, NewSwatchY = 12, RefSwatchY = 44, SwatchW = 44, SwatchH = 32;
constexpr int BarX = 44, BarW = 256, BarH = 10;
constexpr int BarY[4] = {280, 302, 324, 346};
constexpr int StripMiddle = 171;

int redOf(uint32_t c) { return static_cast<int>(c & 0xFF); }
int greenOf(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blueOf(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int alphaOf(uint32_t c) { return static_cast<int>(c >> 24); }
uint32_t makeColour(int r, int g, int b, int a) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(a) << 24;
}
uint32_t opaque(uint32_t c) { return c | 0xFF000000u; }

// One-pixel outline of the rectangle (x, y, w, h), blended.
void outlineRect(int image, int x, int y, int w, int h, uint32_t colour) {
  // No pixel may be covered twice, or a translucent colour would look darker there. The rows take
  // the corners, the sides start one pixel in, and the tests on h and w drop edges that would
  // coincide.
  plat::fillRect(image, x, y, w, 1, colour, plat::BlendAlpha);
  if (h > 1) plat::fillRect(image, x, y + h - 1, w, 1, colour, plat::BlendAlpha);
  if (h > 2) {
    plat::fillRect(image, x, y + 1, 1, h - 2, colour, plat::BlendAlpha);
    if (w > 1) plat::fillRect(image, x + w - 1, y + 1, 1, h - 2, colour, plat::BlendAlpha);
  }
}

// One-pixel outline of the plain disc of radius r: the pixels of the disc
// (d^2 <= r^2) that the disc of radius r - 1 leaves out.
void outlineCircle(int image, int cx, int cy, int r, uint32_t colour) {
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i) {
      const int d2 = i * i + j * j;
      // For r = 5 this keeps squared distances from 17 to 25: (3, 4) gives 25 and is drawn, (4, 0)
      // gives 16 and is left to the smaller disc.
      if (d2 <= r * r && d2 > (r - 1) * (r - 1)) plat::plotPixel(image, cx + i, cy + j, colour);
    }
}

// Left-to-right linear gradient over the whole image, blended: position
// x / (width - 1), colour start * (1 - p) + end * p per channel.
void linearGradient(int image, uint32_t start, uint32_t end) {
  const int w = plat::imageWidth(image), h = plat::imageHeight(image);
  for (int x = 0; x < w; ++x) {
    // A single column would divide by zero, so it takes the start colour.
    const float p = w > 1 ? static_cast<float>(x) / static_cast<float>(w - 1) : 0.0f;
    auto mix = [p](int a, int b) { return rnd(a * (1.0f - p) + b * p); };
    const uint32_t c = makeColour(mix(redOf(start), redOf(end)), mix(greenOf(start), greenOf(end)),
                                  mix(blueOf(start), blueOf(end)), mix(alphaOf(start), alphaOf(end)));
    for (int y = 0; y < h; ++y) plat::plotPixel(image, x, y, c);
  }
}

// A bar of 256 x 10 from opaque black to the opaque colour.
int makeBar(uint32_t end) {
  // With 256 columns and an end channel of 255, column x shows the channel value x, which is why a
  // marker can be placed by value alone.
  const int image = plat::createImage(BarW, BarH, 24);
  if (image) linearGradient(image, Black, end);
  return image;
}

int makeMarker(int w, int h) { return plat::createImage(w, h, 32); }

// The fixed images of the picker; 0 when one cannot be made.
int buildFixedImages(ColourPicker& p) {
  // A failed image is 0. Nothing is released here: openColourPicker calls closeColourPicker, which
  // skips the zeros.
  p.canvas = plat::createImage(368, 368, 32);
  p.hueStrip = plat::createImage(StripW, StripH, 24);
  p.valueOverlay = plat::createImage(SquareSize, SquareSize, 32);
  p.redBar = makeBar(0xFF0000FF);
  p.greenBar = makeBar(0xFF00FF00);
  p.blueBar = makeBar(0xFFFF0000);
  p.alphaBar = plat::createImage(BarW, BarH, 24);
  p.stripMarker = makeMarker(26, 7);
  p.squareMarker = makeMarker(16, 16);
  p.barMarker = makeMarker(7, 16);
  p.okIcon = makeMarker(20, 20);
  p.cancelIcon = makeMarker(20, 20);
  for (int image : {p.canvas, p.hueStrip, p.valueOverlay, p.redBar, p.greenBar, p.blueBar,
                    p.alphaBar, p.stripMarker, p.squareMarker, p.barMarker, p.okIcon,
                    p.cancelIcon})
    if (!image) return 0;
  // White from the left fading right, black from the bottom fading up.
  for (int o = 0; o < 256; ++o)
    for (int i = 0; i < 256; ++i) {
      // Column 0 gets solid white and column 255 none; row 0 gets no black and row 255 solid
      // black. Black must come second, so that it covers the white as well and the bottom row is
      // black throughout.
      plat::plotPixel(p.valueOverlay, 255 - o, i, makeColour(255, 255, 255, o));
      plat::plotPixel(p.valueOverlay, 255 - o, i, makeColour(0, 0, 0, i));
    }
  // The gradient runs from transparent to opaque black over the checker pattern, so the pattern
  // fades as alpha grows.
  plat::fillChecker(p.alphaBar, 0, 0, BarW, BarH, 4, CheckerDark, CheckerLight);
  linearGradient(p.alphaBar, 0x00000000, Black);
  // Each marker has a light line inside a dark one, so it stands out on bright and dark colours
  // alike.
  outlineRect(p.stripMarker, 1, 1, 24, 5, White);
  outlineRect(p.stripMarker, 0, 0, 26, 7, Black);
  // The centre (7, 7) is what recomposePickerCanvas relies on when it places this marker.
  outlineCircle(p.squareMarker, 7, 7, 5, 0xDDFFFFFF);
  outlineCircle(p.squareMarker, 7, 7, 6, Black);
  outlineRect(p.barMarker, 1, 1, 5, 14, White);
  outlineRect(p.barMarker, 0, 0, 7, 16, Black);
  plat::drawMarkIcon(p.okIcon, plat::MarkCheck);
  plat::drawMarkIcon(p.cancelIcon, plat::MarkCross);
  return 1;
}

int clampTo(int v, int lo, int hi) { return std::max(lo, std::min(v, hi)); }

// Sets one channel (bar element) of the current colour to value.
void setChannel(ColourPicker& p, int element, int value) {
  // A drag passes the raw pointer offset, which may lie outside the bar.
  value = clampTo(value, 0, 255);
  switch (element) {
    case PickRedBar: p.current = setRed(p.current, value); break;
    case PickGreenBar: p.current = setGreen(p.current, value); break;
    case PickBlueBar: p.current = setBlue(p.current, value); break;
    case PickAlphaBar: p.current = setAlpha(p.current, value); break;
    default: return;
  }
  p.recomposeCanvas = 1;
  // Alpha affects neither hue nor square position, so only the three colour channels ask for a new
  // strip and decomposition.
  if (element != PickAlphaBar) p.recentreStrip = p.decomposeColour = 1;
}

// The right and bottom edges are exclusive, so areas that touch, like the two swatches, never both
// match.
bool inside(int x, int y, int left, int top, int w, int h) {
  return x >= left && x < left + w && y >= top && y < top + h;
}

}  // namespace

std::vector<uint32_t> buildHueTable() {
  std::vector<uint32_t> table(HueTableSize);
  // Blue starts one below its range because each pass steps before it stores; entry 0 is therefore
  // pure red, 255, 0, 0.
  int rgb[3] = {255, 0, -1};
  int phase = 0;
  // Each phase moves one channel (blue up, red down, green up, blue down,
  // red up, green down) until it reaches its end.
  static const int channel[6] = {2, 0, 1, 2, 0, 1};
  static const int step[6] = {1, -1, 1, -1, 1, -1};
  for (int i = 0; i < HueTableSize; ++i) {
    int& v = rgb[channel[phase]];
    v += step[phase];
    // The phase changes once the moving channel reaches its end. Blue is 255 at entry 255, red
    // starts falling at 256, and entry 1530 is pure red again.
    if (v == (step[phase] > 0 ? 255 : 0)) phase = (phase + 1) % 6;
    // Alpha stays 0, so that recentrePickerStrip can compare entries with a colour whose alpha is
    // masked off.
    table[i] = makeColour(rgb[0], rgb[1], rgb[2], 0);
  }
  return table;
}

int openColourPicker(ColourPicker& p, uint32_t initial, uint32_t background) {
  // Overwrites the image handles, so a picker that is still open must be closed first.
  p = ColourPicker{};
  p.hueTable = buildHueTable();
  if (!buildFixedImages(p)) {
    closeColourPicker(p);
    return 0;
  }
  p.background = opaque(background);
  // An initial value of 0 counts as no colour given and is replaced by the default.
  p.current = p.reference = initial ? initial : DefaultColour;
  p.stripPos = StripMiddle;
  // With all three flags raised, the first redraw builds the strip, the position and the canvas.
  p.recentreStrip = p.decomposeColour = p.recomposeCanvas = 1;
  return 1;
}

void closeColourPicker(ColourPicker& p) {
  for (int* image : {&p.canvas, &p.hueStrip, &p.valueOverlay, &p.redBar, &p.greenBar, &p.blueBar,
                     &p.alphaBar, &p.stripMarker, &p.squareMarker, &p.barMarker, &p.okIcon,
                     &p.cancelIcon}) {
    // Handles are set to 0 after release, so the function copes with a half-built picker and with
    // a second call.
    if (*image) plat::destroyImage(*image);
    *image = 0;
  }
  p.hueTable.clear();
  p.hueTable.shrink_to_fit();
}

// Finds the hue and square position that blend back to p.current. Example: red 85, green 17, blue
// 45 scales by 3 to 255, 51, 135 and gives sy = 255 - 85 = 170. Taking out the smallest, 51, gives
// sx = 204 and the base 255, 0, 105. In the square, white at 51/255 turns that into 255, 51, 135,
// and black at 170/255 leaves 85, 17, 45.
void decomposePickerColour(ColourPicker& p) {
  const uint32_t c = p.current;
  const int cr = redOf(c), cg = greenOf(c), cb = blueOf(c);
  const bool white = cr == 255 && cg == 255 && cb == 255, black = cr == 0 && cg == 0 && cb == 0;
  // White and black have no hue of their own; the default colour lends one, so the square does not
  // turn black. Their position is set at the end.
  const uint32_t from = white || black ? DefaultColour : c;
  int ch[3] = {redOf(from), greenOf(from), blueOf(from)};
  p.sx = 255;
  p.sy = 0;
  // The largest channel (first of equals) becomes 255, the others scale.
  int big = -1;
  for (int i = 0; i < 3 && big < 0; ++i)
    if (ch[i] >= ch[(i + 1) % 3] && ch[i] >= ch[(i + 2) % 3] && ch[i] > 0) big = i;
  if (big >= 0) {
    const float k = 255.0f / static_cast<float>(ch[big]);
    p.sy = 255 - ch[big];
    for (int i = 0; i < 3; ++i) ch[i] = i == big ? 255 : rnd(k * static_cast<float>(ch[i]));
  }
  // The smallest channel (first of equals) is taken out of the other two.
  int small = 0;
  for (int i = 0; i < 3; ++i)
    if (ch[i] <= ch[(i + 1) % 3] && ch[i] <= ch[(i + 2) % 3]) {
      small = i;
      break;
    }
  // All three channels are 255 here when the colour was a grey. Then sx becomes 0, the column
  // where the white overlay is solid and the base does not show.
  const int least = ch[small];
  const float s = static_cast<float>(least) / 255.0f;
  p.sx = 255 - least;
  for (int i = 0; i < 3; ++i) {
    if (i == small) continue;
    // A grey leaves nothing to spread (0 / 0): it has no hue, its base is black.
    ch[i] = s >= 1.0f ? 0 : rnd(static_cast<float>(ch[i] - least) / (1.0f - s));
  }
  ch[small] = 0;
  p.base = makeColour(ch[0], ch[1], ch[2], alphaOf(c));
  // White sits in the top left corner and black in the bottom right one, replacing the position
  // found for the borrowed hue.
  if (white) p.sx = p.sy = 0;
  if (black) p.sx = p.sy = 255;
}

void recentrePickerStrip(ColourPicker& p) {
  const uint32_t* strip = plat::imagePixels(p.hueStrip);
  // The strip must hold still under the pointer during its own drag, so the hue is read from the
  // row the pointer is on. The strip is rebuilt only after the release.
  if (p.drag == PickStrip) {
    if (strip) p.base = setAlpha(strip[p.stripPos * StripW], alphaOf(p.current));
    return;
  }
  const uint32_t rgb = p.base & 0xFFFFFF;
  // Searches one full turn in the middle of the table, which leaves room for half a turn on either
  // side. The black base of a grey is not in the table, so hueOffset keeps its value and the strip
  // its hues.
  for (int i = 765; i <= 2295; ++i)
    if (p.hueTable[i] == rgb) {
      // Row 171 adds about 764.6 entries to the offset, so subtracting 764 puts the found hue in
      // the middle, to within one step.
      p.hueOffset = i - 764;
      break;
    }
  for (int k = 0; k < StripH; ++k) {
    const float fk = static_cast<float>(k);
    // Runs from -1 in the first row to 1 in the last.
    const float t = 2.0f * fk / 343.0f - 1.0f;
    // Spans exactly one turn: the first row gives -1 + 0 + 1 = 0, the last (1 + 0.5 + 1) * 1530 /
    // 2.5 = 1530. The cube flattens the curve in the middle, where a row moves less than one
    // entry, against more than ten at the ends, so hues near the current one can be picked finely.
    const float pos = (t * t * t + 0.5f * fk / 343.0f + 1.0f) * 255.0f * 6.0f / 2.5f;
    const int index = clampTo(rnd(static_cast<float>(p.hueOffset) + pos), 0, HueTableSize - 1);
    plat::fillRect(p.hueStrip, 0, k, StripW, 1, opaque(p.hueTable[index]), plat::BlendCopy);
  }
  p.stripPos = StripMiddle;
}

void recomposePickerCanvas(ColourPicker& p) {
  const int cv = p.canvas;
  // Together these cover the 312 columns on the left and the top 88 rows of the right column,
  // which are the parts copied to the window. They have to be repainted because markers from the
  // last pass are still on the canvas.
  static const int backgroundRects[7][4] = {{0, 0, 44, 368},    {32, 0, 280, 280},
                                            {300, 0, 68, 88},   {32, 268, 280, 34},
                                            {32, 290, 280, 34}, {32, 312, 280, 34},
                                            {32, 334, 280, 34}};
  for (const auto& r : backgroundRects)
    plat::fillRect(cv, r[0], r[1], r[2], r[3], p.background, plat::BlendAlpha);
  plat::drawImage(cv, p.hueStrip, StripX, StripY, plat::BlendAlpha);
  plat::fillRect(cv, SquareX, SquareY, SquareSize, SquareSize, opaque(p.base), plat::BlendAlpha);
  plat::drawImage(cv, p.valueOverlay, SquareX, SquareY, plat::BlendAlpha);
  // Reads the colour back from the square at the marker position. This must come after the overlay
  // and before the markers are drawn, or a marker's pixel could become the colour. The square is
  // opaque, so alpha is kept from the current colour.
  if (p.drag == PickStrip || p.drag == PickSquare) {
    const uint32_t under = plat::imagePixels(cv)[(SquareY + p.sy) * 368 + SquareX + p.sx];
    p.current = setAlpha(under, alphaOf(p.current));
  }
  // One checker pattern lies under both swatches and shows through where their colours are
  // translucent.
  plat::fillChecker(cv, SwatchX, NewSwatchY, SwatchW, 2 * SwatchH, 4, CheckerDark, CheckerLight);
  plat::fillRect(cv, SwatchX, NewSwatchY, SwatchW, SwatchH, p.current, plat::BlendAlpha);
  plat::fillRect(cv, SwatchX, RefSwatchY, SwatchW, SwatchH, p.reference, plat::BlendAlpha);
  const int bars[4] = {p.redBar, p.greenBar, p.blueBar, p.alphaBar};
  for (int i = 0; i < 4; ++i) plat::drawImage(cv, bars[i], BarX, BarY[i], plat::BlendAlpha);
  outlineRect(cv, StripX - 1, StripY - 1, StripW + 2, StripH + 2, FrameColour);
  outlineRect(cv, SquareX - 1, SquareY - 1, SquareSize + 2, SquareSize + 2, FrameColour);
  outlineRect(cv, SwatchX - 1, NewSwatchY - 1, SwatchW + 2, 2 * SwatchH + 2, FrameColour);
  for (int y : BarY) outlineRect(cv, BarX - 1, y - 1, BarW + 2, BarH + 2, FrameColour);
  // The marker is 26 x 7 over a strip 20 wide: it sticks out by 3 on either side, and its middle
  // row lies on stripPos (12 - 3 = 9).
  plat::drawImage(cv, p.stripMarker, 9, p.stripPos + 9, plat::BlendAlpha);
  // The marker's centre is at (7, 7), hence 44 - 7 = 37 and 12 - 7 = 5.
  plat::drawImage(cv, p.squareMarker, p.sx + 37, p.sy + 5, plat::BlendAlpha);
  const int values[4] = {redOf(p.current), greenOf(p.current), blueOf(p.current),
                         alphaOf(p.current)};
  for (int i = 0; i < 4; ++i)
    plat::drawImage(cv, p.barMarker, values[i] + 41, BarY[i] - 3, plat::BlendAlpha);
}

int redrawColourPicker(ColourPicker& p) {
  // Has to run before the strip is recentred, which looks up the base colour found here.
  if (p.decomposeColour) decomposePickerColour(p);
  if (p.recentreStrip) recentrePickerStrip(p);
  if (!p.recentreStrip && !p.decomposeColour && !p.recomposeCanvas) return 0;
  recomposePickerCanvas(p);
  p.recentreStrip = p.decomposeColour = p.recomposeCanvas = 0;
  // The window still shows the old picture; copyCanvasToWindow clears this flag once it has been
  // updated.
  p.copyCanvas = 1;
  return 1;
}

int pickerElementAt(int x, int y) {
  if (inside(x, y, StripX, StripY, StripW, StripH)) return PickStrip;
  if (inside(x, y, SquareX, SquareY, SquareSize, SquareSize)) return PickSquare;
  // Relies on the four bar elements having consecutive values in the order of BarY;
  // pickerElementRect does the reverse.
  for (int i = 0; i < 4; ++i)
    if (inside(x, y, BarX, BarY[i], BarW, BarH)) return PickRedBar + i;
  return PickNone;
}

void pickerElementRect(int element, int& x, int& y, int& width, int& height) {
  x = y = width = height = 0;
  if (element == PickStrip) {
    x = StripX, y = StripY, width = StripW, height = StripH;
  } else if (element == PickSquare) {
    x = SquareX, y = SquareY, width = height = SquareSize;
  } else if (element >= PickRedBar && element <= PickAlphaBar) {
    x = BarX, y = BarY[element - PickRedBar], width = BarW, height = BarH;
  }
}

// Where a drag's pointer at (x, y) puts the element's value.
static void dragTo(ColourPicker& p, int x, int y) {
  if (p.drag == PickStrip) {
    // Clamped, so a pointer beyond the end holds the last row. The hue is looked up later, in
    // recentrePickerStrip.
    p.stripPos = clampTo(y - StripY, 0, StripH - 1);
    p.recentreStrip = p.recomposeCanvas = 1;
  } else if (p.drag == PickSquare) {
    // Only the position is stored; recomposePickerCanvas turns it into a colour while p.drag is
    // still PickSquare.
    p.sx = clampTo(x - SquareX, 0, 255);
    p.sy = clampTo(y - SquareY, 0, 255);
    p.recomposeCanvas = 1;
  } else {
    setChannel(p, p.drag, x - BarX);
  }
}

int pickerPress(ColourPicker& p, int x, int y) {
  // A second press during a drag is ignored, so the dragged element cannot change halfway.
  if (p.drag != PickNone) return PickNone;
  const int element = pickerElementAt(x, y);
  if (element == PickNone) return PickNone;
  p.drag = element;
  // The press itself already sets the value, without waiting for a move.
  dragTo(p, x, y);
  return element;
}

void pickerMove(ColourPicker& p, int x, int y) {
  if (p.drag != PickNone) dragTo(p, x, y);
}

int pickerRelease(ColourPicker& p, int x, int y) {
  if (p.drag != PickNone) {
    // The strip stood still during the drag; now it is rebuilt around the chosen hue and the
    // marker returns to the middle.
    if (p.drag == PickStrip) p.recentreStrip = 1;
    p.drag = PickNone;
    p.recomposeCanvas = 1;
    return 1;
  }
  // Swatches react to a release that ends no drag. The upper one stores the current colour as
  // reference, the lower one brings the reference back.
  if (inside(x, y, SwatchX, NewSwatchY, SwatchW, SwatchH)) {
    p.reference = p.current;
    p.recomposeCanvas = 1;
  } else if (inside(x, y, SwatchX, RefSwatchY, SwatchW, SwatchH)) {
    // The colour came from outside the square, so its position and strip have to be derived again.
    p.current = p.reference;
    p.recentreStrip = p.decomposeColour = p.recomposeCanvas = 1;
  }
  return 0;
}

void pickerFieldsChanged(ColourPicker& p, int red, int green, int blue, int alpha) {
  p.current = makeColour(clampTo(red, 0, 255), clampTo(green, 0, 255), clampTo(blue, 0, 255),
                         clampTo(alpha, 0, 255));
  p.recentreStrip = p.decomposeColour = p.recomposeCanvas = 1;
}

// ---- The dialog ------------------------------------------------------------

namespace {

// There is room for one saved area, so each confineCursor(1, ...) needs its confineCursor(0, ...)
// before the next. A second call in between would save the confined area as the one to restore.
plat::Rect savedClip{};

constexpr int PickerSize = 368;
constexpr int RightColumnX = 312, RightColumnRows = 88;
// Each field is 20 high and its bar 10, so starting 5 above the bar (280 - 5 = 275) centres them
// on one line.
constexpr int FieldY[4] = {275, 297, 319, 341};

// The two images the canvas is shown through (see PickerCanvasLeft).
struct CanvasViews {
  int left, right;
};

// Copies the w x h rectangle at (x, y) of the canvas into view.
void copyCanvasPart(int canvas, int view, int x, int y, int w, int h) {
  // Rows are packed w pixels apart in the view, so the view image must be exactly w wide.
  const uint32_t* from = plat::imagePixels(canvas);
  uint32_t* to = plat::imagePixels(view);
  if (!from || !to) return;
  for (int row = 0; row < h; ++row)
    std::memcpy(to + row * w, from + (y + row) * PickerSize + x, sizeof(uint32_t) * w);
}

void copyCanvasToWindow(ColourPicker& p, const CanvasViews& v) {
  // The left part is 312 x 368 and the right one 56 x 88. The right column below row 88 is left to
  // the buttons and number fields.
  copyCanvasPart(p.canvas, v.left, 0, 0, RightColumnX, PickerSize);
  copyCanvasPart(p.canvas, v.right, RightColumnX, 0, PickerSize - RightColumnX, RightColumnRows);
  plat::setControlPicture(ColourPickerWindow, PickerCanvasLeft, v.left);
  plat::setControlPicture(ColourPickerWindow, PickerCanvasRight, v.right);
  p.copyCanvas = 0;
}

// Puts each channel's value into its field, except into the field being typed in.
void updateFields(const ColourPicker& p) {
  const int values[4] = {redOf(p.current), greenOf(p.current), blueOf(p.current),
                         alphaOf(p.current)};
  const int focus = plat::focusedControl(ColourPickerWindow);
  for (int i = 0; i < 4; ++i) {
    const int field = PickerRedField + i;
    const std::string text = std::to_string(values[i]);
    // Rewriting the focused field would disturb what is being typed; the others are written only
    // when their text differs.
    if (field != focus && plat::controlText(ColourPickerWindow, field) != text)
      plat::setControlText(ColourPickerWindow, field, text);
  }
}

// One changed field reads all four, since the colour is replaced as a whole. Numbers above 255
// count as 255.
void readFields(ColourPicker& p) {
  int v[4];
  for (int i = 0; i < 4; ++i)
    v[i] = std::min(readNumber(plat::controlText(ColourPickerWindow, PickerRedField + i)), 255);
  pickerFieldsChanged(p, v[0], v[1], v[2], v[3]);
}

void endDrag() {
  plat::showCursor(1);
  confineCursor(0, 0, 0, 0, 0, 0);
}

void handlePickerEvent(ColourPicker& p, const plat::Event& ev) {
  // The main thread's own events (posted states, the tray, a shell restart)
  // still need serving while the picker has its loop.
  serveBackgroundEvent(ev);
  // Events of other windows have been served above and go no further.
  if (ev.window != ColourPickerWindow) return;
  switch (ev.type) {
    case plat::EventClose:
      // Closing and cancelling both report 0, which pickColour passes on to its caller.
      p.result = 0;
      p.done = 1;
      break;
    case plat::EventControl:
      if (ev.control >= PickerRedField && ev.control <= PickerAlphaField &&
          ev.detail == plat::ControlChanged) {
        readFields(p);
      } else if (ev.control == PickerOkButton && ev.detail == plat::ControlClicked) {
        p.result = p.current;
        p.done = 1;
      } else if (ev.control == PickerCancelButton && ev.detail == plat::ControlClicked) {
        p.result = 0;
        p.done = 1;
      }
      break;
    case plat::EventLeftDown: {
      // A press outside the draggable elements must leave the cursor alone, as no release would
      // then restore it.
      const int element = pickerPress(p, ev.x, ev.y);
      if (element == PickNone) break;
      int x, y, w, h;
      pickerElementRect(element, x, y, w, h);
      plat::showCursor(0);
      // The hidden cursor is kept within the element, so its travel matches the range of values.
      confineCursor(1, ColourPickerWindow, x, y, w, h);
      break;
    }
    case plat::EventMouseMove: pickerMove(p, ev.x, ev.y); break;
    case plat::EventLeftUp:
      // Only a release that ended a drag undoes the cursor changes; a click on a swatch made none.
      if (pickerRelease(p, ev.x, ev.y)) endDrag();
      break;
    default: break;
  }
}

// Creates the dialog window and its controls; 0 when the window cannot be made.
int openPickerWindow(const ColourPicker& p, const std::vector<std::string>& labels, int owner) {
  // Label 0 is the title, 1 to 4 belong to the channel fields, 5 and 6 to OK and cancel. A short
  // list gives empty texts.
  auto label = [&labels](size_t i) { return i < labels.size() ? labels[i] : std::string(); };
  plat::WindowDesc d{ColourPickerWindow, plat::WinTitled | plat::WinTool, INT32_MIN, INT32_MIN,
                     PickerSize, PickerSize, label(0), owner};
  if (!plat::createWindow(d)) return 0;
  centreWindow(ColourPickerWindow, owner);
  // Without an owner nothing keeps the dialog in front, so it is made topmost.
  if (!owner) setTopmost(ColourPickerWindow, 1);
  plat::setWindowColour(ColourPickerWindow, p.background);
  auto control = [](int id, int kind, int x, int y, int w, int h) {
    placeControl(ColourPickerWindow, id, kind, x, y, w, h, std::string(), 0,
                 kind == plat::CtlDigitEntry ? 3 : 0);
  };
  control(PickerCanvasLeft, plat::CtlImage, 0, 0, RightColumnX, PickerSize);
  control(PickerCanvasRight, plat::CtlImage, RightColumnX, 0, PickerSize - RightColumnX,
          RightColumnRows);
  for (int i = 0; i < 4; ++i) {
    control(PickerRedField + i, plat::CtlDigitEntry, 312, FieldY[i], 32, 20);
    plat::setTooltip(ColourPickerWindow, PickerRedField + i, label(1 + i));
  }
  control(PickerOkButton, plat::CtlImageButton, 312, 168, 44, 44);
  control(PickerCancelButton, plat::CtlImageButton, 312, 212, 44, 44);
  plat::setControlPicture(ColourPickerWindow, PickerOkButton, p.okIcon);
  plat::setControlPicture(ColourPickerWindow, PickerCancelButton, p.cancelIcon);
  plat::setTooltip(ColourPickerWindow, PickerOkButton, label(5));
  plat::setTooltip(ColourPickerWindow, PickerCancelButton, label(6));
  plat::showWindow(ColourPickerWindow, 1, 1);
  // Focus on a button leaves all four fields free for updateFields, which skips the focused one,
  // to fill at the first redraw.
  plat::setFocus(ColourPickerWindow, PickerOkButton);
  return 1;
}

}  // namespace

void confineCursor(int on, int window, int x, int y, int width, int height) {
  if (!on) {
    plat::clipCursor(&savedClip);
    return;
  }
  // The old area has to be read before the new one is set, or it could not be restored.
  plat::cursorClipRect(savedClip);
  int ox = 0, oy = 0;
  // Clipping uses screen coordinates, so a window's rectangle is moved by its client origin;
  // without a window it is taken as it is.
  if (window) plat::clientOrigin(window, ox, oy);
  const plat::Rect r{ox + x, oy + y, ox + x + width, oy + y + height};
  plat::clipCursor(&r);
}

uint32_t pickColour(uint32_t initial, const std::vector<std::string>& labels, int parent) {
  ColourPicker p;
  if (!openColourPicker(p, initial, plat::buttonFaceColour())) return initial;
  // A parent that no longer exists counts as none.
  const int owner = parent && plat::windowExists(parent) ? parent : 0;
  if (owner) plat::enableWindow(owner, 0);
  CanvasViews views{plat::createImage(RightColumnX, PickerSize, 32),
                    plat::createImage(PickerSize - RightColumnX, RightColumnRows, 32)};
  // The window is only tried once both views exist. On failure the owner is enabled again, the
  // images are released, and the caller gets its own colour back.
  if (!views.left || !views.right || !openPickerWindow(p, labels, owner)) {
    if (owner) plat::enableWindow(owner, 1);
    for (int image : {views.left, views.right})
      if (image) plat::destroyImage(image);
    closeColourPicker(p);
    return initial;
  }
  auto redrawPass = [&p, &views] {
    // The fields follow the colour only when something was redrawn, and after the redraw, since a
    // strip or square drag settles the colour there.
    if (redrawColourPicker(p)) updateFields(p);
    if (p.copyCanvas) copyCanvasToWindow(p, views);
  };
  redrawPass();
  while (!p.done) {
    plat::Event ev{};
    if (!plat::waitEvent(ev, -1)) continue;
    // Events already waiting are handled before the next redraw, so a burst of mouse moves costs
    // one canvas pass.
    handlePickerEvent(p, ev);
    while (!p.done && plat::waitEvent(ev, 0)) handlePickerEvent(p, ev);
    redrawPass();
  }
  // The dialog can end in the middle of a drag, when no release has brought the cursor back.
  if (p.drag != PickNone) endDrag();
  // The window goes before the images, because its controls still show them.
  plat::destroyWindow(ColourPickerWindow);
  if (owner) {
    plat::enableWindow(owner, 1);
    plat::activateWindow(owner);
  }
  for (int image : {views.left, views.right}) plat::destroyImage(image);
  const uint32_t result = p.result;
  closeColourPicker(p);
  return result;
}
