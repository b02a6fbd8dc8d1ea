// Fonts of the Win32 backend: GDI font objects behind small numbers.
#include <map>
#include <mutex>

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

// NOTE: images are not held as native objects yet (decoded images come with
// the image functions of this backend), so no number has an icon; callers
// fall back to the program's default icon.
HICON imageIcon(int) { return nullptr; }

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
