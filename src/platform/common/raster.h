// The image store and the pieces of text drawing that the backends provide:
// shared by every backend, never included by the program (it uses image.h).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace raster {

// One image: width*height words 0xAABBGGRR, rows top to bottom.
struct Image {
  int width = 0, height = 0, bits = 32;
  std::vector<uint32_t> pixels;
};

// The image behind a handle, or null. The record stays where it is until
// the image is destroyed.
Image* findImage(int handle);

// Premultiplies a 32-bit image in place (see premultiplyImage) and, when
// `swapped` is not null, also writes each result with red and blue swapped
// (words 0xAARRGGBB, Qt's ARGB32 order) to swapped[0 .. width * height), in
// the same pass. Returns 0 (and does nothing) unless the image is 32-bit.
int premultiply(Image& image, uint32_t* swapped);

// Coverage of one line of text, 0..255 per pixel, placed relative to the
// top-left corner of the text's box (left and top may be negative when
// glyphs reach out of the box).
struct TextMask {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width*height, rows top to bottom
};

// Each backend renders a line of text's coverage in its font (image.cpp of
// the backend); returns 0 for an unknown font. An empty mask is fine.
int renderTextMask(int font, const std::string& text, TextMask& mask);

// Plots colour with alpha rnd(A * c / 255) for every coverage c > 0 of the
// mask, placed with the text box's corner at (x, y).
void blendTextMask(Image& image, int x, int y, const TextMask& mask, uint32_t colour);

}  // namespace raster
