// Fonts and text of the Win32 backend: GDI font objects behind small
// numbers; text is measured by GDI and rendered by GDI into a coverage mask
// that the common raster blends into the image.
#include <algorithm>
#include <map>
#include <mutex>

#include "platform/common/raster.h"
#include "platform/image.h"
#include "platform/win32/native.h"

namespace {
std::mutex fontMutex;
std::map<int, HFONT> fonts;
int nextFont = 1;
}  // namespace

namespace win32 {

HFONT fontHandle(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  auto it = fonts.find(font);
  return it == fonts.end() ? nullptr : it->second;
}

namespace {
std::mutex iconMutex;
std::map<int, HICON> icons;  // image number -> icon made from it, guarded by iconMutex

// An icon of the 32-bit image: a top-down DIB section with straight alpha
// for the colours and an all-zero mask, which 32-bit icons ignore.
HICON makeIcon(const raster::Image& im) {
  BITMAPV5HEADER h{};
  h.bV5Size = sizeof h;
  h.bV5Width = im.width;
  h.bV5Height = -im.height;
  h.bV5Planes = 1;
  h.bV5BitCount = 32;
  h.bV5Compression = BI_BITFIELDS;
  h.bV5RedMask = 0x00FF0000;
  h.bV5GreenMask = 0x0000FF00;
  h.bV5BlueMask = 0x000000FF;
  h.bV5AlphaMask = 0xFF000000;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  ReleaseDC(nullptr, screen);
  if (!colour || !bits) {
    if (colour) DeleteObject(colour);
    return nullptr;
  }
  uint32_t* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < im.pixels.size(); ++i) {
    const uint32_t p = im.bits == 32 ? im.pixels[i] : im.pixels[i] | 0xFF000000u;
    out[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
  }
  HBITMAP mask = CreateBitmap(im.width, im.height, 1, 1, nullptr);
  ICONINFO info{};
  info.fIcon = TRUE;
  info.hbmColor = colour;
  info.hbmMask = mask;
  HICON icon = mask ? CreateIconIndirect(&info) : nullptr;
  DeleteObject(colour);
  if (mask) DeleteObject(mask);
  return icon;
}
}  // namespace

// The icon of the image named number, made once and kept for the whole run;
// null when no image has that number.
HICON imageIcon(int number) {
  std::lock_guard<std::mutex> g(iconMutex);
  auto it = icons.find(number);
  if (it != icons.end()) return it->second;
  const raster::Image* im = raster::findImage(plat::namedImage(number));
  if (!im) return nullptr;
  HICON icon = makeIcon(*im);
  if (icon) icons[number] = icon;
  return icon;
}

}  // namespace win32

namespace plat {

int createFont(const FontSpec& desc) {
  LOGFONTW lf{};
  lf.lfHeight = desc.height;
  lf.lfWeight = desc.weight;
  lf.lfItalic = static_cast<BYTE>(desc.italic ? 1 : 0);
  lf.lfUnderline = static_cast<BYTE>(desc.underline ? 1 : 0);
  lf.lfStrikeOut = static_cast<BYTE>(desc.strikeOut ? 1 : 0);
  lf.lfCharSet = static_cast<BYTE>(desc.charSet);
  lf.lfQuality = static_cast<BYTE>(desc.quality);
  const std::wstring face = win32::widen(desc.face);
  lstrcpynW(lf.lfFaceName, face.c_str(), LF_FACESIZE);
  HFONT font = CreateFontIndirectW(&lf);
  if (!font) return 0;
  std::lock_guard<std::mutex> g(fontMutex);
  fonts[nextFont] = font;
  return nextFont++;
}

void deleteFont(int font) {
  std::lock_guard<std::mutex> g(fontMutex);
  auto it = fonts.find(font);
  if (it == fonts.end()) return;
  DeleteObject(it->second);
  fonts.erase(it);
}

}  // namespace plat

namespace {

// Text extent of the UTF-16 text in the font on a memory DC (dc has the font
// selected).
SIZE extentOf(HDC dc, const std::wstring& text) {
  SIZE size{0, 0};
  if (!GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size)) size = {0, 0};
  if (text.empty()) {
    TEXTMETRICW tm{};
    if (GetTextMetricsW(dc, &tm)) size.cy = tm.tmHeight;
  }
  return size;
}

}  // namespace

namespace plat {

void textSize(int font, const std::string& text, int& width, int& height) {
  width = height = 0;
  HFONT hf = win32::fontHandle(font);
  if (!hf) return;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return;
  HGDIOBJ old = SelectObject(dc, hf);
  const SIZE size = extentOf(dc, win32::widen(text));
  SelectObject(dc, old);
  DeleteDC(dc);
  width = size.cx;
  height = size.cy;
}

}  // namespace plat

namespace raster {

int renderTextMask(int font, const std::string& text, TextMask& mask) {
  mask = TextMask{};
  HFONT hf = win32::fontHandle(font);
  if (!hf) return 0;
  const std::wstring wide = win32::widen(text);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ oldFont = SelectObject(dc, hf);
  const SIZE size = extentOf(dc, wide);
  // White text on black in a 32-bit DIB section with a margin of one line
  // height on every side, so glyph parts that reach out of the text's box
  // (overhangs, italics) are caught; the green channel is the coverage.
  const int margin = std::max<int>(size.cy, 1);
  const int w = size.cx + 2 * margin, h = size.cy + 2 * margin;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = w;
  bmi.bmiHeader.biHeight = -h;  // top-down rows
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  int ok = 0;
  if (dib && bits) {
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    const uint32_t* px = static_cast<const uint32_t*>(bits);
    std::fill(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + static_cast<size_t>(w) * h, 0u);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(dc, margin, margin, wide.c_str(), static_cast<int>(wide.size()));
    GdiFlush();
    // The mask is cut to the pixels that have coverage.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((px[static_cast<size_t>(y) * w + x] >> 8) & 0xFF) {
          x0 = std::min(x0, x);
          y0 = std::min(y0, y);
          x1 = std::max(x1, x);
          y1 = std::max(y1, y);
        }
    if (x1 >= 0) {
      mask.left = x0 - margin;
      mask.top = y0 - margin;
      mask.width = x1 - x0 + 1;
      mask.height = y1 - y0 + 1;
      mask.coverage.resize(static_cast<size_t>(mask.width) * mask.height);
      for (int y = 0; y < mask.height; ++y)
        for (int x = 0; x < mask.width; ++x)
          mask.coverage[static_cast<size_t>(y) * mask.width + x] =
              static_cast<uint8_t>((px[static_cast<size_t>(y + y0) * w + (x + x0)] >> 8) & 0xFF);
    }
    SelectObject(dc, oldBitmap);
    ok = 1;
  }
  if (dib) DeleteObject(dib);
  SelectObject(dc, oldFont);
  DeleteDC(dc);
  return ok;
}

}  // namespace raster
