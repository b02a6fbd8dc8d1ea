// The colour picker's arithmetic and drawing without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/colourpicker.h"
#include "platform/image.h"

namespace {

uint32_t pixel(int image, int x, int y) {
  return plat::imagePixels(image)[y * plat::imageWidth(image) + x];
}

class Picker : public ::testing::Test {
 protected:
  ColourPicker p{};
  void open(uint32_t colour) {
    ASSERT_EQ(openColourPicker(p, colour, 0x00F0F0F0), 1);
    ASSERT_EQ(redrawColourPicker(p), 1);
  }
  void TearDown() override { closeColourPicker(p); }
};

TEST(HueTable, WalksTwoTurnsOneStepAtATime) {
  const std::vector<uint32_t> t = buildHueTable();
  ASSERT_EQ(t.size(), 3061u);
  const struct {
    int index;
    uint32_t colour;
  } landmarks[] = {{0, 0x0000FF},    {255, 0xFF00FF},  {510, 0xFF0000},  {765, 0xFFFF00},
                   {1020, 0x00FF00}, {1275, 0x00FFFF}, {1530, 0x0000FF}, {3060, 0x0000FF}};
  for (const auto& l : landmarks) EXPECT_EQ(t[l.index], l.colour) << "index " << l.index;
  for (size_t i = 1; i < t.size(); ++i) {
    int moved = 0;
    for (int shift : {0, 8, 16}) {
      const int d = static_cast<int>((t[i] >> shift) & 0xFF) - static_cast<int>((t[i - 1] >> shift) & 0xFF);
      ASSERT_LE(std::abs(d), 1) << "index " << i;
      moved += std::abs(d);
    }
    ASSERT_EQ(moved, 1) << "index " << i;
    ASSERT_EQ(t[i], t[i % 1530]) << "the second turn repeats the first";
  }
}

TEST_F(Picker, ZeroOpensWithTheDefaultColour) {
  open(0);
  EXPECT_EQ(p.current, 0xFFE0A030u);
  EXPECT_EQ(p.reference, 0xFFE0A030u);
  // 48, 160, 224: blue scales to 255 (sy 31), then red 55 comes off (sx 200).
  EXPECT_EQ(p.base, 0xFFFFA200u);
  EXPECT_EQ(p.sx, 200);
  EXPECT_EQ(p.sy, 31);
}

TEST_F(Picker, DecomposesColoursIntoHueAndSquarePosition) {
  const struct {
    uint32_t colour, base;
    int sx, sy;
  } cases[] = {
      {0xFF0000FF, 0xFF0000FF, 255, 0},    // pure red
      {0x80FF00FF, 0x80FF00FF, 255, 0},    // magenta, alpha kept
      {0xFF00007F, 0xFF0000FF, 255, 128},  // dark red
      {0xFFFFFFFF, 0xFFFFA200, 0, 0},      // white: the default hue, top left
      {0xFF000000, 0xFFFFA200, 255, 255},  // black: bottom right
      {0x80808080, 0x80000000, 0, 127},    // grey: no hue
  };
  for (const auto& c : cases) {
    p = ColourPicker{};
    p.current = c.colour;
    decomposePickerColour(p);
    EXPECT_EQ(p.base, c.base) << std::hex << c.colour;
    EXPECT_EQ(p.sx, c.sx) << std::hex << c.colour;
    EXPECT_EQ(p.sy, c.sy) << std::hex << c.colour;
  }
}

TEST_F(Picker, PureRedCentresTheStripOnTheSecondTurnsRed) {
  open(0xFF0000FF);
  EXPECT_EQ(p.sx, 255);
  EXPECT_EQ(p.sy, 0);
  EXPECT_EQ(p.hueOffset, 766);
  EXPECT_EQ(p.stripPos, 171);
  // Top row: index 766; bottom: a turn further; middle: rnd(766 + 764.55).
  EXPECT_EQ(pixel(p.hueStrip, 0, 0) & 0xFFFFFF, p.hueTable[766]);
  EXPECT_EQ(pixel(p.hueStrip, 19, 343) & 0xFFFFFF, p.hueTable[2296]);
  EXPECT_EQ(pixel(p.hueStrip, 0, 171) & 0xFFFFFF, p.hueTable[1531]);
}

TEST_F(Picker, GreyKeepsThePreviousStrip) {
  open(0xFF0000FF);
  pickerFieldsChanged(p, 128, 128, 128, 255);
  redrawColourPicker(p);
  EXPECT_EQ(p.hueOffset, 766);
  EXPECT_EQ(p.base, 0xFF000000u);
  EXPECT_EQ(pixel(p.canvas, 44 + 255, 12), 0xFF000000u) << "the square shows only greys";
}

TEST_F(Picker, CanvasShowsTheSquareOverItsBaseAndTheSwatches) {
  open(0x80E0A030);
  // Top right of the square is the base itself, top left white, bottom black.
  EXPECT_EQ(pixel(p.canvas, 299, 12), 0xFFFFA200u);
  EXPECT_EQ(pixel(p.canvas, 44, 12), 0xFFFFFFFFu);
  EXPECT_EQ(pixel(p.canvas, 200, 267), 0xFF000000u);
  // The half-transparent new colour shows the checker through it.
  EXPECT_NE(pixel(p.canvas, 313, 13), pixel(p.canvas, 317, 13));
  // The background fills its rectangles; the corner of the controls stays clear.
  EXPECT_EQ(pixel(p.canvas, 2, 2), 0xFFF0F0F0u);
  EXPECT_EQ(pixel(p.canvas, 340, 200), 0u);
}

TEST_F(Picker, RedBarToItsEndSetsOnlyRed) {
  open(0x80402010);
  EXPECT_EQ(pickerPress(p, 100, 285), PickRedBar);
  pickerMove(p, 299, 285);
  EXPECT_EQ(pickerRelease(p, 299, 285), 1);
  EXPECT_EQ(p.current, 0x804020FFu);
  redrawColourPicker(p);
  EXPECT_EQ(p.drag, PickNone);
  // Decomposed again from the new colour: green 32 comes off, blue 64 spreads.
  EXPECT_EQ(p.base, 0x802500FFu);
  EXPECT_EQ(p.sx, 223);
  EXPECT_EQ(p.sy, 0);
}

TEST_F(Picker, SquareDragTakesTheColourUnderTheMarker) {
  open(0x80E0A030);
  EXPECT_EQ(pickerPress(p, 299, 12), PickSquare);
  redrawColourPicker(p);
  EXPECT_EQ(p.current, 0x80FFA200u) << "the base, with the colour's alpha";
  pickerMove(p, 44, 12);
  redrawColourPicker(p);
  EXPECT_EQ(p.current, 0x80FFFFFFu);
  pickerRelease(p, 44, 12);
  EXPECT_EQ(p.drag, PickNone);
}

TEST_F(Picker, SwatchClicksSwapTheReference) {
  open(0xFF0000FF);
  pickerFieldsChanged(p, 1, 2, 3, 4);
  redrawColourPicker(p);
  pickerRelease(p, 330, 60);  // the reference swatch
  EXPECT_EQ(p.current, 0xFF0000FFu);
  pickerFieldsChanged(p, 1, 2, 3, 4);
  pickerRelease(p, 330, 20);  // the new-colour swatch
  EXPECT_EQ(p.reference, 0x04030201u);
}

TEST_F(Picker, FieldsAboveTheRangeCountAsTheLimit) {
  open(0);
  pickerFieldsChanged(p, 300, 160, 224, 999);
  EXPECT_EQ(p.current, 0xFFE0A0FFu);
}

}  // namespace

namespace {

// Every colour of a coarse grid comes back, within rounding, as the pixel
// under the square's marker after it is decomposed: the square's position
// and its base say the same colour as the channels.
TEST_F(Picker, MarkerSitsOnTheColourForAGridOfColours) {
  open(0);
  int worst = 0;
  for (int r = 0; r < 256; r += 15)
    for (int g = 0; g < 256; g += 15)
      for (int b = 0; b < 256; b += 15) {
        pickerFieldsChanged(p, r, g, b, 255);
        redrawColourPicker(p);
        ASSERT_GE(p.sx, 0);
        ASSERT_LE(p.sx, 255);
        ASSERT_GE(p.sy, 0);
        ASSERT_LE(p.sy, 255);
        const uint32_t under = pixel(p.canvas, 44 + p.sx, 12 + p.sy);
        const int want[3] = {r, g, b};
        for (int i = 0; i < 3; ++i)
          worst = std::max(worst, std::abs(static_cast<int>((under >> (8 * i)) & 0xFF) - want[i]));
      }
  EXPECT_LE(worst, 2);
}

}  // namespace
