/*
 * Checks the arithmetic behind window placement, drop-down widths, text selection and font
 * records. The helpers take plain values and return or fill in plain results, so no window is
 * created here. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "dialogs/messagebox.h"

namespace {

TEST(Placement, CentringTruncatesTowardsZero) {
  int left = 0, top = 0;
  centredPosition(Box{0, 0, 1024, 768}, 355, 300, left, top);
  EXPECT_EQ(left, 334);
  EXPECT_EQ(top, 234);
  centredPosition(Box{100, 50, 140, 140}, 201, 97, left, top);
  EXPECT_EQ(left, 70) << "(140 - 201) / 2 truncates to -30";
  EXPECT_EQ(top, 71);
}

// The right limit is 1024 - 200 - 5 = 819. For a width of 2000 it would be -981, so the left
// margin has to be applied last.
TEST(Placement, KeepInsideWorkArea) {
  const Box work{0, 0, 1024, 728};
  struct Case {
    int left, top, w, h, moved, newLeft, newTop;
  } cases[] = {
      {100, 100, 200, 97, 0, 100, 100},   // inside by more than the margin
      {5, 5, 200, 97, 0, 5, 5},           // exactly at the margin
      {1000, 700, 200, 97, 1, 819, 626},  // beyond the bottom right
      {-50, -20, 200, 97, 1, 5, 5},       // beyond the top left
      {0, 0, 2000, 97, 1, 5, 5},          // wider than the area: left margin wins
  };
  for (const Case& c : cases) {
    int left = c.left, top = c.top;
    EXPECT_EQ(keepInsideArea(work, c.w, c.h, 5, left, top), c.moved) << c.left << "," << c.top;
    EXPECT_EQ(left, c.newLeft);
    EXPECT_EQ(top, c.newTop);
  }
}

// With -1 the text width of 120 counts; the 17 for the scroll bar is added at 31 items but not at
// 30.
TEST(DropDown, WidthAndScrollBar) {
  EXPECT_EQ(dropDownWidth(-1, 120, 30, 2, 17, 0), 120 + 4 + 4);
  EXPECT_EQ(dropDownWidth(-1, 120, 31, 2, 17, 0), 120 + 4 + 4 + 17);
  EXPECT_EQ(dropDownWidth(-1, 0, 0, 2, 17, 0), 8);
  EXPECT_EQ(dropDownWidth(200, 120, 3, 2, 17, 10), 200 + 8 + 10) << "a given width is kept";
}

// The pair 0, -1 must pass through unchanged: Windows edit controls read it as the whole text.
TEST(Selection, CaretAfterText) {
  int a = 0, b = 0;
  selectionRange(-1, -1, 2, a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 2);
  selectionRange(0, -1, 2, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, -1);
}

// A negative height asks Windows for character height, not cell height.
TEST(Fonts, LogicalFontRecord) {
  const plat::FontSpec bold = makeFontSpec("Arial", 13, 0x100, 2);
  EXPECT_EQ(bold.height, -13);
  EXPECT_EQ(bold.weight, 700);
  EXPECT_EQ(bold.italic + bold.underline + bold.strikeOut, 0);
  EXPECT_EQ(bold.charSet, 1);
  EXPECT_EQ(bold.quality, 2);
  const plat::FontSpec all = makeFontSpec(std::string(40, 'F'), 9, 0x200 | 4 | 8, 0);
  EXPECT_EQ(all.face.size(), 31u) << "long face names are cut";
  EXPECT_EQ(all.weight, 400);
  EXPECT_EQ(all.italic, 1);
  EXPECT_EQ(all.underline, 1);
  EXPECT_EQ(all.strikeOut, 1);
}

}  // namespace
