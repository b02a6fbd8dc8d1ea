// Layered windows of the headless backend: the last frame presented on each
// window is kept (premultiplied, as the window system would hold it), and
// the driver's snapshot command writes it out as a PNG file.
#include <map>
#include <mutex>
#include <vector>

#include "platform/common/raster.h"
#include "platform/headless/objects.h"
#include "platform/image.h"
#include "platform/overlay.h"

namespace {

struct Frame {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied
};

std::mutex frameMutex;
std::map<int, Frame> frames;

}  // namespace

namespace plat {

// The constant alpha is not kept: a snapshot shows the frame itself.
int presentOverlay(int window, int image, int constantAlpha) {
  (void)constantAlpha;
  const raster::Image* im = raster::findImage(image);
  if (!im || im->bits != 32) return 0;
  premultiplyImage(image);
  {
    // As on Windows, only an existing layered window takes the frame, and
    // it takes the frame's size with it (its position stays).
    std::lock_guard<std::mutex> g(headless::clockMutex);
    headless::Window* w = headless::findWindowLocked(window);
    if (!w || !w->layered) return 0;
    headless::setWindowSizeLocked(*w, im->width, im->height);
  }
  std::lock_guard<std::mutex> g(frameMutex);
  Frame& f = frames[window];
  f.width = im->width;
  f.height = im->height;
  f.pixels = im->pixels;
  return 1;
}

}  // namespace plat

namespace headless {

// The last frame presented on the window as a new 32-bit image with straight
// alpha (each channel back to min(255, (c * 255 + a div 2) div a), transparent
// pixels 0), or 0 when the window has had none.
int overlayFrameImage(int window) {
  std::lock_guard<std::mutex> g(frameMutex);
  auto it = frames.find(window);
  if (it == frames.end()) return 0;
  const Frame& f = it->second;
  const int image = plat::createImage(f.width, f.height, 32);
  uint32_t* out = plat::imagePixels(image);
  if (!out) return 0;
  for (size_t i = 0; i < f.pixels.size(); ++i) {
    const uint32_t px = f.pixels[i], a = px >> 24;
    if (a == 0 || a == 255) {
      out[i] = a == 0 ? 0 : px;
      continue;
    }
    uint32_t straight = a << 24;
    for (int shift = 0; shift < 24; shift += 8) {
      const uint32_t c = (px >> shift) & 0xFF;
      const uint32_t v = (c * 255 + a / 2) / a;
      straight |= (v > 255 ? 255 : v) << shift;
    }
    out[i] = straight;
  }
  return image;
}

}  // namespace headless
