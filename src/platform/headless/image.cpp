// Fonts and text of the headless backend. A font object records the logical
// font the program asked for; text is measured and rendered with FreeType in
// the Liberation Sans faces (metric-compatible with Arial, which the display
// asks for), the bold face for weights of 600 and more, the italic ones for
// italic fonts. Every face name maps to them: the backend has no other fonts.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <map>
#include <mutex>

#include "base/text.h"
#include "platform/common/raster.h"
#include "platform/headless/internal.h"
#include "platform/image.h"

namespace {

std::mutex fontMutex;  // guards the fonts and every FreeType call
std::map<int, plat::FontSpec> fonts;
int nextFont = 1;

FT_Library library = nullptr;
int libraryFailed = 0;
std::map<std::string, FT_Face> faces;  // by file; null: could not be opened

// Folders of the Liberation fonts (Debian's fonts-liberation, then
// fonts-liberation2).
const char* const fontFolders[] = {"/usr/share/fonts/truetype/liberation/",
                                   "/usr/share/fonts/truetype/liberation2/"};

FT_Face faceFor(const plat::FontSpec& desc) {
  if (!library && !libraryFailed && FT_Init_FreeType(&library) != 0) libraryFailed = 1;
  if (!library) return nullptr;
  const bool bold = desc.weight >= 600, italic = desc.italic != 0;
  const char* style = bold ? (italic ? "BoldItalic" : "Bold") : (italic ? "Italic" : "Regular");
  const std::string file = std::string("LiberationSans-") + style + ".ttf";
  auto it = faces.find(file);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  for (const char* folder : fontFolders)
    if (FT_New_Face(library, (std::string(folder) + file).c_str(), 0, &face) == 0) break;
    else face = nullptr;
  faces[file] = face;
  return face;
}

// Selects the font's size on its face (fontMutex held); returns the face
// with its ascent and descent in pixels, or null.
FT_Face prepareFont(int font, int& ascent, int& descent) {
  auto it = fonts.find(font);
  if (it == fonts.end()) return nullptr;
  FT_Face face = faceFor(it->second);
  if (!face) return nullptr;
  const int h = it->second.height;
  // A positive height is the cell height (ascent + descent); 0 asks for the
  // default size.
  int em = h < 0 ? -h : 12;
  if (h > 0) {
    const int cell = face->ascender - face->descender;
    em = cell > 0 ? std::max(1, (h * face->units_per_EM + cell / 2) / cell) : h;
  }
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(em)) != 0) return nullptr;
  ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  return face;
}

std::vector<char32_t> codePoints(const std::string& text) {
  const std::u16string u = utf8To16(text);
  std::vector<char32_t> out;
  for (size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    out.push_back(c);
  }
  return out;
}

// Pixel advance of a loaded (hinted) glyph.
int advanceOf(FT_Face face) { return static_cast<int>((face->glyph->advance.x + 32) >> 6); }

}  // namespace

namespace plat {

int createFont(const FontSpec& desc) {
  if (desc.face.empty() || desc.face.size() > 31) return 0;
  std::lock_guard<std::mutex> g(fontMutex);
  fonts[nextFont] = desc;
  return nextFont++;
}

void deleteFont(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  fonts.erase(font);
}

void textSize(int font, const std::string& text, int& width, int& height) {
  width = height = 0;
  std::lock_guard<std::mutex> g(fontMutex);
  int ascent = 0, descent = 0;
  FT_Face face = prepareFont(font, ascent, descent);
  if (!face) return;
  height = ascent + descent;
  for (char32_t c : codePoints(text))
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) width += advanceOf(face);
}

}  // namespace plat

namespace raster {

int renderTextMask(int font, const std::string& text, TextMask& mask) {
  mask = TextMask{};
  std::lock_guard<std::mutex> g(fontMutex);
  int ascent = 0, descent = 0;
  FT_Face face = prepareFont(font, ascent, descent);
  if (!face) return 0;
  // Glyph bitmaps at their places in the text box, then one mask around them.
  struct Piece {
    int left, top, width, height;
    std::vector<uint8_t> coverage;
  };
  std::vector<Piece> pieces;
  int pen = 0;
  for (char32_t c : codePoints(text)) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
    const FT_Bitmap& bm = face->glyph->bitmap;
    if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
      Piece p{pen + face->glyph->bitmap_left, ascent - face->glyph->bitmap_top,
              static_cast<int>(bm.width), static_cast<int>(bm.rows), {}};
      p.coverage.resize(static_cast<size_t>(p.width) * p.height);
      const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
      for (int j = 0; j < p.height; ++j)
        for (int i = 0; i < p.width; ++i) {
          const int v = bm.buffer[j * bm.pitch + i];
          p.coverage[static_cast<size_t>(j) * p.width + i] =
              static_cast<uint8_t>(levels == 255 ? v : (v * 255 + levels / 2) / levels);
        }
      pieces.push_back(std::move(p));
    }
    pen += advanceOf(face);
  }
  if (pieces.empty()) return 1;
  int x0 = pieces[0].left, y0 = pieces[0].top, x1 = x0, y1 = y0;
  for (const Piece& p : pieces) {
    x0 = std::min(x0, p.left);
    y0 = std::min(y0, p.top);
    x1 = std::max(x1, p.left + p.width);
    y1 = std::max(y1, p.top + p.height);
  }
  mask.left = x0;
  mask.top = y0;
  mask.width = x1 - x0;
  mask.height = y1 - y0;
  mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  // Where glyphs overlap, the stronger coverage counts, as when each glyph
  // is painted in white over the last.
  for (const Piece& p : pieces)
    for (int j = 0; j < p.height; ++j)
      for (int i = 0; i < p.width; ++i) {
        uint8_t& m = mask.coverage[static_cast<size_t>(p.top - y0 + j) * mask.width + (p.left - x0 + i)];
        m = std::max(m, p.coverage[static_cast<size_t>(j) * p.width + i]);
      }
  return 1;
}

}  // namespace raster

namespace headless {

int fontPixelHeight(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  auto it = fonts.find(font);
  if (it == fonts.end()) return 0;
  return it->second.height < 0 ? -it->second.height : it->second.height;
}

}  // namespace headless
