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

// What FreeType made of one character in one font, kept so that text drawn
// every second (the dial's remaining time) is not hinted and rasterised
// again each time. Measuring (hinted load) and rendering are kept apart, as
// either load may fail on its own.
struct Glyph {
  int measured = 0, measureOk = 0, measureAdvance = 0;
  int rendered = 0, renderOk = 0, renderAdvance = 0;
  int left = 0, top = 0, width = 0, height = 0;  // coverage: 0 x 0 when none
  std::vector<uint8_t> coverage;
};

struct FontCache {
  int ascent = 0, descent = 0;
  std::map<char32_t, Glyph> glyphs;
};
std::map<int, FontCache> caches;  // by font; fontMutex held

// The font's cache, with its size selected on the face when glyphs must
// be loaded (fontMutex held); null when the font cannot be used.
FontCache* cacheFor(int font) {
  auto it = caches.find(font);
  if (it != caches.end()) return &it->second;
  int ascent = 0, descent = 0;
  if (!prepareFont(font, ascent, descent)) return nullptr;
  FontCache& c = caches[font];
  c.ascent = ascent;
  c.descent = descent;
  return &c;
}

// The glyph of c, loaded for measuring or rendering as asked.
const Glyph& glyphOf(int font, FontCache& cache, char32_t c, int render) {
  Glyph& g = cache.glyphs[c];
  if (render ? g.rendered : g.measured) return g;
  int ascent = 0, descent = 0;
  FT_Face face = prepareFont(font, ascent, descent);
  if (!render) {
    g.measured = 1;
    if (face && FT_Load_Char(face, c, FT_LOAD_DEFAULT) == 0) {
      g.measureOk = 1;
      g.measureAdvance = advanceOf(face);
    }
    return g;
  }
  g.rendered = 1;
  if (!face || FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) return g;
  g.renderOk = 1;
  g.renderAdvance = advanceOf(face);
  const FT_Bitmap& bm = face->glyph->bitmap;
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY && bm.width > 0 && bm.rows > 0) {
    g.left = face->glyph->bitmap_left;
    g.top = ascent - face->glyph->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    const int levels = bm.num_grays > 1 ? bm.num_grays - 1 : 255;
    for (int j = 0; j < g.height; ++j)
      for (int i = 0; i < g.width; ++i) {
        const int v = bm.buffer[j * bm.pitch + i];
        g.coverage[static_cast<size_t>(j) * g.width + i] =
            static_cast<uint8_t>(levels == 255 ? v : (v * 255 + levels / 2) / levels);
      }
  }
  return g;
}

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
  caches.erase(font);
}

void textSize(int font, const std::string& text, int& width, int& height) {
  width = height = 0;
  std::lock_guard<std::mutex> g(fontMutex);
  FontCache* cache = cacheFor(font);
  if (!cache) return;
  height = cache->ascent + cache->descent;
  for (char32_t c : codePoints(text)) {
    const Glyph& gl = glyphOf(font, *cache, c, 0);
    if (gl.measureOk) width += gl.measureAdvance;
  }
}

}  // namespace plat

namespace raster {

int renderTextMask(int font, const std::string& text, TextMask& mask) {
  mask = TextMask{};
  std::lock_guard<std::mutex> g(fontMutex);
  FontCache* cache = cacheFor(font);
  if (!cache) return 0;
  // Glyph bitmaps at their places in the text box, then one mask around them.
  struct Piece {
    int left, top;
    const Glyph* glyph;
  };
  std::vector<Piece> pieces;
  int pen = 0;
  for (char32_t c : codePoints(text)) {
    const Glyph& gl = glyphOf(font, *cache, c, 1);
    if (!gl.renderOk) continue;
    if (gl.width > 0) pieces.push_back(Piece{pen + gl.left, gl.top, &gl});
    pen += gl.renderAdvance;
  }
  if (pieces.empty()) return 1;
  int x0 = pieces[0].left, y0 = pieces[0].top, x1 = x0, y1 = y0;
  for (const Piece& p : pieces) {
    x0 = std::min(x0, p.left);
    y0 = std::min(y0, p.top);
    x1 = std::max(x1, p.left + p.glyph->width);
    y1 = std::max(y1, p.top + p.glyph->height);
  }
  mask.left = x0;
  mask.top = y0;
  mask.width = x1 - x0;
  mask.height = y1 - y0;
  mask.coverage.assign(static_cast<size_t>(mask.width) * mask.height, 0);
  // Where glyphs overlap, the stronger coverage counts, as when each glyph
  // is painted in white over the last.
  for (const Piece& p : pieces) {
    const Glyph& gl = *p.glyph;
    for (int j = 0; j < gl.height; ++j)
      for (int i = 0; i < gl.width; ++i) {
        uint8_t& m = mask.coverage[static_cast<size_t>(p.top - y0 + j) * mask.width + (p.left - x0 + i)];
        m = std::max(m, gl.coverage[static_cast<size_t>(j) * gl.width + i]);
      }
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
