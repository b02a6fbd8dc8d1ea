// 32-bit and 24-bit images, fonts, text and PNG decoding.
// Colours are 0xAABBGGRR words (red in the lowest byte).
#pragma once
#include <cstdint>
#include <string>
#include "platform/system.h"

namespace plat {

// Creates a width x height image of 32 (with alpha) or 24 bits, all pixels 0;
// returns its handle or 0.
int createImage(int width, int height, int bits);
void destroyImage(int image);
int imageWidth(int image);
int imageHeight(int image);
int imageBits(int image);
// Direct pixel access: width*height words, rows top to bottom. For 24-bit images
// the alpha byte is ignored.
uint32_t* imagePixels(int image);
// Decodes a PNG file image into a new 32-bit image; returns its handle or 0.
int decodePng(const std::string& bytes);

// Fonts for text drawn into images and for controls.
int createFont(const FontSpec& desc);
void deleteFont(int font);
// Size of text in a font.
void textSize(int font, const std::string& text, int& width, int& height);
// Draws text with its top-left corner at (x, y), blended by colour's alpha.
void drawText(int image, int font, int x, int y, const std::string& text, uint32_t colour);

}  // namespace plat
