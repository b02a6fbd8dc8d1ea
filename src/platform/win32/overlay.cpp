// Layered windows of the Win32 backend: a frame goes to the window through
// UpdateLayeredWindow from a 32-bit top-down DIB section.
#include "platform/overlay.h"

#include "platform/common/raster.h"
#include "platform/image.h"
#include "platform/win32/native.h"

namespace plat {

int presentOverlay(int window, int image, int constantAlpha) {
  const raster::Image* im = raster::findImage(image);
  if (!im || im->bits != 32) return 0;
  premultiplyImage(image);
  HWND hwnd = win32::windowHandle(window);
  if (!hwnd) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  BITMAPINFO bmi{};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = im->width;
  bmi.bmiHeader.biHeight = -im->height;  // top-down rows, like the image
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  BOOL ok = FALSE;
  if (dib && bits) {
    // A DIB pixel is 0xAARRGGBB: red and blue trade places.
    uint32_t* out = static_cast<uint32_t*>(bits);
    for (size_t i = 0; i < im->pixels.size(); ++i) {
      const uint32_t p = im->pixels[i];
      out[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
    GdiFlush();
    HGDIOBJ old = SelectObject(dc, dib);
    SIZE size{im->width, im->height};
    POINT source{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, static_cast<BYTE>(constantAlpha < 0 ? 0 : constantAlpha > 255 ? 255 : constantAlpha),
                        AC_SRC_ALPHA};
    // No destination DC and no position: the window keeps its place and
    // takes the frame's size.
    ok = UpdateLayeredWindow(hwnd, nullptr, nullptr, &size, dc, &source, 0, &blend, ULW_ALPHA);
    SelectObject(dc, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(dc);
  return ok ? 1 : 0;
}

}  // namespace plat
