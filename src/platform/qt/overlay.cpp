// Per-pixel transparent windows on Qt: the window is translucent (an ARGB
// visual under a compositor) and paints the premultiplied frame as it is.
#include <QImage>

#include <algorithm>

#include "platform/image.h"
#include "platform/overlay.h"
#include "platform/qt/internal.h"

namespace plat {

int presentOverlay(int window, int image, int constantAlpha) {
  if (imageBits(image) != 32) return 0;
  premultiplyImage(image);
  const int w = imageWidth(image), h = imageHeight(image);
  const uint32_t* px = imagePixels(image);
  // The image's words are R, G, B, A bytes, premultiplied: Qt's premultiplied
  // RGBA8888. The copy is the window's own; the constant alpha scales all
  // four channels of it, as a layered window's constant alpha does.
  QImage frame = QImage(reinterpret_cast<const uchar*>(px), w, h, w * 4,
                        QImage::Format_RGBA8888_Premultiplied)
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const uint32_t a = static_cast<uint32_t>(std::clamp(constantAlpha, 0, 255));
  if (a < 255) {
    for (int y = 0; y < h; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
      for (int x = 0; x < w; ++x) {
        uint32_t out = 0;
        for (int s = 0; s < 32; s += 8) out |= ((((row[x] >> s) & 0xFF) * a + 127) / 255) << s;
        row[x] = out;
      }
    }
  }
  int ok = 0;
  qtb::onGui([&] { ok = qtb::setWindowFrame(window, frame); });
  return ok;
}

}  // namespace plat
