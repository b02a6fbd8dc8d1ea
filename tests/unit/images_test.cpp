// The tray icons and button images that come with the program: all of them
// decode, at their sizes, with a transparent surround; on Windows each makes
// a real icon of its size.
#include <gtest/gtest.h>

#include "app/images.h"
#include "platform/image.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include "platform/win32/native.h"
#endif

namespace {

TEST(EmbeddedImages, AllDecodeAtTheirSizes) {
  ASSERT_EQ(loadEmbeddedImages(), 8);
  const struct {
    int number, side;
  } images[] = {{5, 16}, {6, 16}, {7, 16}, {8, 12}, {9, 12}, {10, 12}, {11, 16}, {12, 16}};
  for (const auto& want : images) {
    SCOPED_TRACE(want.number);
    const int image = plat::namedImage(want.number);
    // Zero means no image under that number, so the test stops here before it reads pixels through
    // the handle.
    ASSERT_NE(image, 0);
    EXPECT_EQ(plat::imageWidth(image), want.side);
    EXPECT_EQ(plat::imageHeight(image), want.side);
    EXPECT_EQ(plat::imageBits(image), 32);
    const uint32_t* px = plat::imagePixels(image);
    int opaque = 0;
    // Alpha is the top byte of each pixel; only fully opaque pixels count, so soft edges add
    // nothing.
    for (int i = 0; i < want.side * want.side; ++i) opaque += (px[i] >> 24) == 255;
    // Integer division sets the bar: 256 / 10 = 25, so a 16-pixel image needs at least 26 opaque
    // pixels, and a 12-pixel one at least 15.
    EXPECT_GT(opaque, want.side * want.side / 10) << "the image shows something";
    EXPECT_EQ(px[0] >> 24, 0u) << "the top-left corner is transparent";
  }
  // The three tray states look different.
  const uint32_t* idle = plat::imagePixels(plat::namedImage(7));
  const uint32_t* running = plat::imagePixels(plat::namedImage(5));
  const uint32_t* alarm = plat::imagePixels(plat::namedImage(6));
  EXPECT_NE(idle[8], running[8]);
  // Row 8, column 3 of a 16-pixel-wide image, index 131; the check above reads row 0, column 8.
  // Redrawn icons must still differ at these exact pixels.
  EXPECT_NE(idle[8 * 16 + 3], alarm[8 * 16 + 3]);
  EXPECT_EQ(plat::namedImage(13), 0);
}

#ifdef _WIN32
TEST(EmbeddedImages, EachMakesAWindowsIconOfItsSize) {
  ASSERT_EQ(loadEmbeddedImages(), 8);
  for (int number = 5; number <= 12; ++number) {
    SCOPED_TRACE(number);
    HICON icon = win32::imageIcon(number);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(win32::imageIcon(number), icon) << "made once";
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    ASSERT_TRUE(GetObjectW(info.hbmColor, sizeof bm, &bm));
    // Numbers 8 to 10 are the 12-pixel images.
    EXPECT_EQ(bm.bmWidth, number <= 7 || number >= 11 ? 16 : 12);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // GetIconInfo creates both bitmaps for the caller, who must delete them; the icon itself
    // stays, as repeated calls share its handle.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
  }
  EXPECT_EQ(win32::imageIcon(99), nullptr);
}
#endif

}  // namespace
