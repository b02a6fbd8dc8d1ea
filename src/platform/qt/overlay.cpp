// Per-pixel transparent windows on Qt: the window is translucent (an ARGB
// visual under a compositor) and paints the premultiplied frame as it is.
//
// The dial gets a new frame every second. Handing each one to the GUI thread
// to paint wakes that thread, Qt's paint and its shared-memory flush (with a
// round trip to the X server) wake it and the X reader again, and on a
// virtual machine those wake-ups cost more than drawing the frame. So once a
// layered window is shown on X11 and has had its first frame through Qt, the
// display thread puts its frames of the same size straight into the native
// window over Qt's own X connection (libxcb is thread-safe and keeps each
// request whole). Qt's paints, after an expose, take the latest frame of
// either path. A new size, a window without a native X window (Wayland) or
// one that is not registered goes through the GUI thread as before.
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QPlatformSurfaceEvent>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/common/raster.h"
#include "platform/image.h"
#include "platform/overlay.h"
#include "platform/qt/internal.h"

namespace {

// Where the display thread may draw a layered window's frames itself.
struct FrameTarget {
  xcb_window_t native = 0;  // 0 while the window has no registered native window
  xcb_gcontext_t gc = 0;
  uint8_t depth = 0;
  int width = 0, height = 0;  // the window's size as Qt last saw it
  QImage frame;               // the latest frame of either path
};

std::mutex targetMutex;
std::map<int, FrameTarget> targets;  // guarded by targetMutex
xcb_connection_t* connection = nullptr;  // Qt's; set by the GUI thread under targetMutex
uint32_t maxRequestBytes = 0;            // guarded by targetMutex

// Frees the target's graphics context; the caller holds targetMutex.
void releaseNative(FrameTarget& t) {
  if (t.gc && connection) xcb_free_gc(connection, t.gc);
  t.native = 0;
  t.gc = 0;
}

// Withdraws the native window before Qt destroys it (Qt makes a new one,
// for instance, when a stays-on-top hint changed), so that no frame is put
// into a window that is gone.
class SurfaceWatch : public QObject {
 public:
  SurfaceWatch(QObject* parent, int windowNumber) : QObject(parent), number(windowNumber) {}
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
            QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
      qtb::frameTargetGone(number);
    return QObject::eventFilter(o, e);
  }
  int number;
};

// Puts the frame into the window in strips that fit the server's request
// limit; the caller holds targetMutex.
void putFrame(const FrameTarget& t, const QImage& frame) {
  const int w = frame.width(), h = frame.height();
  const uint32_t rowBytes = static_cast<uint32_t>(w) * 4;
  const int rows = std::max(1, static_cast<int>((maxRequestBytes - 64) / rowBytes));
  for (int y = 0; y < h; y += rows) {
    const int n = std::min(rows, h - y);
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, t.native, t.gc, static_cast<uint16_t>(w),
                  static_cast<uint16_t>(n), 0, static_cast<int16_t>(y), 0, t.depth,
                  rowBytes * static_cast<uint32_t>(n), frame.constScanLine(y));
  }
  xcb_flush(connection);
}

// Premultiplies the image in place and, in the same pass, writes it in Qt's
// ARGB32 order into the frame (whose pixels are copied first if another
// QImage still shares them), scaled by the constant alpha as a layered
// window's constant alpha scales all four channels.
void fillFrame(raster::Image& im, QImage& frame, uint32_t alpha) {
  raster::premultiply(im, reinterpret_cast<uint32_t*>(frame.bits()));
  if (alpha == 255) return;
  for (int y = 0; y < frame.height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(frame.scanLine(y));
    for (int x = 0; x < frame.width(); ++x) {
      uint32_t out = 0;
      for (int s = 0; s < 32; s += 8) out |= ((((row[x] >> s) & 0xFF) * alpha + 127) / 255) << s;
      row[x] = out;
    }
  }
}

}  // namespace

namespace qtb {

void frameTargetShown(int window, QWidget* top) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  QWindow* handle = top->windowHandle();
  if (!x11 || !x11->connection() || !handle) return;
  xcb_connection_t* c = x11->connection();
  const auto native = static_cast<xcb_window_t>(handle->winId());
  if (!handle->property("tallbellSurfaceWatch").toBool()) {
    handle->installEventFilter(new SurfaceWatch(top, window));
    handle->setProperty("tallbellSurfaceWatch", true);
  }
  {
    std::lock_guard<std::mutex> g(targetMutex);
    FrameTarget& t = targets[window];
    t.width = top->width();
    t.height = top->height();
    if (t.native == native) return;
    releaseNative(t);
  }
  // The window's depth, once per native window (a round trip).
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, native), nullptr);
  if (!geometry) return;
  const uint8_t depth = geometry->depth;
  free(geometry);
  const xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, native, 0, nullptr);
  std::lock_guard<std::mutex> g(targetMutex);
  connection = c;
  if (!maxRequestBytes) maxRequestBytes = xcb_get_maximum_request_length(c) * 4;
  FrameTarget& t = targets[window];
  t.native = native;
  t.gc = gc;
  t.depth = depth;
}

void frameTargetResized(int window, int width, int height) {
  std::lock_guard<std::mutex> g(targetMutex);
  auto it = targets.find(window);
  if (it == targets.end()) return;
  it->second.width = width;
  it->second.height = height;
}

void frameTargetGone(int window) {
  std::lock_guard<std::mutex> g(targetMutex);
  auto it = targets.find(window);
  if (it != targets.end()) releaseNative(it->second);
}

void forgetFrameTarget(int window) {
  std::lock_guard<std::mutex> g(targetMutex);
  auto it = targets.find(window);
  if (it == targets.end()) return;
  releaseNative(it->second);
  targets.erase(it);
}

void noteFrame(int window, const QImage& frame) {
  std::lock_guard<std::mutex> g(targetMutex);
  targets[window].frame = frame;
}

int hasFrame(int window) {
  std::lock_guard<std::mutex> g(targetMutex);
  auto it = targets.find(window);
  return it != targets.end() && !it->second.frame.isNull() ? 1 : 0;
}

QImage latestFrame(int window) {
  std::lock_guard<std::mutex> g(targetMutex);
  auto it = targets.find(window);
  // A copy: the display thread writes its next frame over these pixels.
  return it == targets.end() ? QImage() : it->second.frame.copy();
}

}  // namespace qtb

namespace plat {

int presentOverlay(int window, int image, int constantAlpha) {
  raster::Image* im = raster::findImage(image);
  if (!im || im->bits != 32) return 0;
  const int w = im->width, h = im->height;
  const uint32_t alpha = static_cast<uint32_t>(std::clamp(constantAlpha, 0, 255));
  {
    // Straight into the window: the new frame is written over the last one,
    // under the lock that a paint's copy of it takes, so that the window
    // keeps a single frame's pixels.
    std::lock_guard<std::mutex> g(targetMutex);
    auto it = targets.find(window);
    if (it != targets.end() && it->second.native && it->second.frame.width() == w &&
        it->second.frame.height() == h && it->second.width == w && it->second.height == h) {
      fillFrame(*im, it->second.frame, alpha);
      putFrame(it->second, it->second.frame);
      return 1;
    }
  }
  // Through the GUI thread, posted: the display thread goes on at once, and
  // the frame is shown before any later call reads the window's size.
  QImage frame(w, h, QImage::Format_ARGB32_Premultiplied);
  if (frame.isNull() || frame.bytesPerLine() != w * 4) return 0;
  fillFrame(*im, frame, alpha);
  qtb::postGui([window, frame = std::move(frame)] { qtb::setWindowFrame(window, frame); });
  return qtb::windowKnown(window);
}

}  // namespace plat
