// The drawing raster: blending, fills, gradient discs, the anti-aliased
// primitives, premultiplication, PNG, text placement, and (headless) the
// frames kept for layered windows. The same binary runs on every backend; the
// scene checksum below proves that they draw identical pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/common/raster.h"
#include "platform/image.h"
#include "platform/overlay.h"
#include "tempfolder.h"

#if !defined(_WIN32)
#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/gui.h"
#include "platform/headless/internal.h"
#endif

namespace {

using namespace plat;

// An image that is destroyed with the test's scope.
struct Img {
  int h;
  Img(int w, int ht, int bits = 32) : h(createImage(w, ht, bits)) {}
  ~Img() { destroyImage(h); }
  Img(const Img&) = delete;
  Img& operator=(const Img&) = delete;
  operator int() const { return h; }
  uint32_t& at(int x, int y) { return imagePixels(h)[y * imageWidth(h) + x]; }
  std::vector<uint32_t> pixels() const {
    const uint32_t* p = imagePixels(h);
    return std::vector<uint32_t>(p, p + imageWidth(h) * imageHeight(h));
  }
};

uint32_t alphaOf(uint32_t c) { return c >> 24; }
int rnd(double x) { return static_cast<int>(std::nearbyint(x)); }

// The blend written out plainly with integer division, for the checks of
// the raster's faster arithmetic.
uint32_t referenceBlend(uint32_t d, uint32_t s) {
  const uint32_t as = s >> 24, ad = d >> 24;
  if (as == 0) return d;
  const uint32_t den = (255 - as) * ad + 255 * as;
  uint32_t out = (den / 255) << 24;
  for (int sh = 0; sh < 24; sh += 8) {
    const uint32_t dc = (d >> sh) & 0xFF, sc = (s >> sh) & 0xFF;
    out |= (ad == 0 ? sc : (dc * (255 - as) * ad + sc * as * 255) / den) << sh;
  }
  return out;
}

TEST(Raster, ImagesAreCreatedTransparentAndChecked) {
  Img a(3, 2), b(5, 4, 24);
  EXPECT_EQ(imageWidth(a), 3);
  EXPECT_EQ(imageHeight(a), 2);
  EXPECT_EQ(imageBits(a), 32);
  EXPECT_EQ(imageBits(b), 24);
  for (uint32_t p : a.pixels()) EXPECT_EQ(p, 0u);
  EXPECT_EQ(createImage(0, 5, 32), 0);
  EXPECT_EQ(createImage(5, 5, 16), 0);
  EXPECT_EQ(imagePixels(0), nullptr);
  EXPECT_EQ(imageWidth(-7), 0);
}

TEST(Raster, PlotPixelBlendsSourceOverInIntegers) {
  struct Case {
    uint32_t d, s, want;
  } cases[] = {
      {0x80FF0000u, 0x00FFFFFFu, 0x80FF0000u},  // a_s = 0: unchanged
      {0x00123456u, 0x40ABCDEFu, 0x40ABCDEFu},  // a_d = 0: the source's channels
      {0x80FF0000u, 0x800000FFu, 0xBF5400AAu},  // 170 = 8323200 div 48896, alpha 191
      {0xFF000000u, 0x80FFFFFFu, 0xFF808080u},  // opaque destination
      {0x40FFFFFFu, 0xFF102030u, 0xFF102030u},  // opaque source
  };
  for (const Case& c : cases) {
    Img im(1, 1);
    im.at(0, 0) = c.d;
    plotPixel(im, 0, 0, c.s);
    EXPECT_EQ(im.at(0, 0), c.want) << std::hex << c.d << " " << c.s;
  }
  // Outside the image nothing happens.
  Img im(2, 2);
  for (int xy : {-1, 2}) {
    plotPixel(im, xy, 0, 0xFFFFFFFFu);
    plotPixel(im, 0, xy, 0xFFFFFFFFu);
  }
  for (uint32_t p : im.pixels()) EXPECT_EQ(p, 0u);
}

TEST(Raster, BlendMatchesPlainIntegerFormulaForEveryAlphaPair) {
  // Rows: source alpha; columns: destination alpha (the three last columns
  // again, so that spans do not end on a multiple of four). Colour channels
  // vary so that small and large quotients both occur. Spans (fillRect) and
  // single plots take different roads to the same result.
  const uint32_t sources[] = {0x00FF7F01u, 0x0000FFFFu, 0x00010203u};
  const int w = 259;
  for (uint32_t src : sources) {
    Img spans(w, 256), plots(w, 256);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t ad = static_cast<uint32_t>(x < 256 ? x : x - 3);
        spans.at(x, y) = plots.at(x, y) = ad << 24 | static_cast<uint32_t>((x * 7 + y) & 0xFF) |
                                          static_cast<uint32_t>((255 - x) & 0xFF) << 8 |
                                          static_cast<uint32_t>(y) << 16;
      }
    const std::vector<uint32_t> before = spans.pixels();
    for (int y = 0; y < 256; ++y) {
      const uint32_t s = src | static_cast<uint32_t>(y) << 24;
      fillRect(spans, 0, y, w, 1, s, BlendAlpha);
      for (int x = 0; x < w; ++x) plotPixel(plots, x, y, s);
    }
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t want = referenceBlend(before[y * w + x], src | static_cast<uint32_t>(y) << 24);
        ASSERT_EQ(spans.at(x, y), want) << "a_s " << y << " column " << x;
        ASSERT_EQ(plots.at(x, y), want) << "a_s " << y << " column " << x;
      }
  }
}

TEST(Raster, BlendOnTwentyFourBitImageTakesDestinationAsOpaque) {
  Img im(2, 1, 24);
  im.at(0, 0) = 0x00FF0000u;  // blue
  im.at(1, 0) = 0x00000000u;
  plotPixel(im, 0, 0, 0x800000FFu);
  plotPixel(im, 1, 0, 0x40FFFFFFu);
  // (255 * 127) div 255 = 127 blue, (255 * 128) div 255 = 128 red.
  EXPECT_EQ(im.at(0, 0) & 0xFFFFFFu, 0x7F0080u);
  EXPECT_EQ(im.at(1, 0) & 0xFFFFFFu, 0x404040u);
}

TEST(Raster, FillRectCopiesOrBlendsAndClips) {
  const uint32_t W = 0x80FFFFFFu, R = 0x800000FFu;
  Img im(4, 3);
  fillRect(im, -2, 1, 4, 5, W, BlendCopy);  // x 0..1, y 1..2 after clipping
  fillRect(im, 1, -1, 10, 2, R, BlendAlpha);  // x 1..3, y 0
  fillRect(im, 1, 2, 1, 1, R, BlendAlpha);    // over the copied colour
  fillRect(im, 0, 0, 0, 3, R, BlendCopy);     // empty
  const uint32_t want[3][4] = {
      {0, R, R, R}, {W, W, 0, 0}, {W, referenceBlend(W, R), 0, 0}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(im.at(x, y), want[y][x]) << x << "," << y;
}

TEST(Raster, PlainDiscHoldsPixelsWhoseCentreIsWithinRadius) {
  for (int r : {0, 1, 2, 5, 9}) {
    Img im(15, 12);
    fillDisc(im, 7, 4, r, 0xFF0000FFu, BlendCopy);  // clipped at the top for r >= 5
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 15; ++x) {
        const bool in = (x - 7) * (x - 7) + (y - 4) * (y - 4) <= r * r;
        EXPECT_EQ(im.at(x, y), in ? 0xFF0000FFu : 0u) << "r " << r << " at " << x << "," << y;
      }
  }
}

TEST(Raster, DrawImageBlendsOrCopiesWithClipping) {
  Img src(3, 2), dst(4, 4), src24(2, 2, 24);
  src.at(0, 0) = 0x800000FFu;
  src.at(1, 0) = 0x00FFFFFFu;  // transparent: blending leaves the destination
  src.at(2, 1) = 0xFF00FF00u;
  fillRect(dst, 0, 0, 4, 4, 0xFF000000u, BlendCopy);
  drawImage(dst, src, -1, 2, BlendAlpha);
  EXPECT_EQ(dst.at(0, 2), 0xFF000000u);  // src (1, 0)
  EXPECT_EQ(dst.at(1, 3), 0xFF00FF00u);  // src (2, 1)
  EXPECT_EQ(dst.at(0, 3), 0xFF000000u);  // src (1, 1) is transparent
  drawImage(dst, src, 2, 0, BlendCopy);
  EXPECT_EQ(dst.at(2, 0), 0x800000FFu);
  EXPECT_EQ(dst.at(3, 0), 0x00FFFFFFu);
  // A 24-bit source counts as opaque whatever its alpha byte holds.
  src24.at(1, 1) = 0x00123456u;
  drawImage(dst, src24, 0, 0, BlendAlpha);
  EXPECT_EQ(dst.at(1, 1), 0xFF123456u);
}

// ---- Gradients -----------------------------------------------------------

TEST(Raster, GradientStopsAreOrderedClampedAndReplaced) {
  Gradient g = makeGradient(GradientConical, 0, 0, 1);
  // The ring of a countdown that has just started: 1 - f = 0 replaces the
  // start stop, 1.01 - f = 0.01, and the stop at 1.0 is added last.
  addGradientStop(g, 0.0f, 0x33000075u);
  addGradientStop(g, 0.0f, 0x33000076u);
  addGradientStop(g, 0.01f, 0x00000075u);
  addGradientStop(g, 1.0f, 0x00000075u);
  ASSERT_EQ(g.stops.size(), 3u);
  EXPECT_EQ(g.stops[0].colour, 0x33000076u);
  EXPECT_FLOAT_EQ(g.stops[1].position, 0.01f);

  // At the end of a countdown 1.01 - f is clamped to 1 and replaces the end
  // stop; out-of-order and negative positions land in order.
  Gradient e = makeGradient(GradientRadial, 0, 0, 1);
  addGradientStop(e, 0.5f, 2);
  addGradientStop(e, 1.01f, 3);
  addGradientStop(e, -0.5f, 1);
  addGradientStop(e, 1.0f, 4);
  ASSERT_EQ(e.stops.size(), 3u);
  EXPECT_EQ(e.stops[0].position, 0.0f);
  EXPECT_EQ(e.stops[0].colour, 1u);
  EXPECT_EQ(e.stops[1].colour, 2u);
  EXPECT_EQ(e.stops[2].position, 1.0f);
  EXPECT_EQ(e.stops[2].colour, 4u);
}

TEST(Raster, GradientColourInterpolatesAllChannelsRoundingHalvesToEven) {
  Gradient g = makeGradient(GradientRadial, 0, 0, 1);
  EXPECT_EQ(gradientColour(g, 0.5f), 0u);  // no stops
  addGradientStop(g, 0.25f, 0x00000100u);
  addGradientStop(g, 0.75f, 0xFF0003FFu);
  struct Case {
    float p;
    uint32_t want;
  } cases[] = {
      {0.0f, 0x00000100u},    // before the first stop
      {0.25f, 0x00000100u},   // on it
      {1.0f, 0xFF0003FFu},    // after the last
      {0.5f, 0x80000280u},    // t = 0.5: alpha and red 127.5 -> 128, green 2
      {0.375f, 0x40000240u},  // t = 0.25: alpha and red 63.75 -> 64, green 1.5 -> 2
  };
  for (const Case& c : cases) EXPECT_EQ(gradientColour(g, c.p), c.want) << c.p;
  // A half between 0 and 1 goes to 0 (even), between 2 and 3 to 2.
  Gradient h = makeGradient(GradientRadial, 0, 0, 1);
  addGradientStop(h, 0.0f, 0x00000200u);
  addGradientStop(h, 1.0f, 0x00000301u);
  EXPECT_EQ(gradientColour(h, 0.5f), 0x00000200u);
}

// The gradient disc computed pixel by pixel straight from the definitions,
// with the C library's atan2 and fmod, for the checks of the raster's row
// spans and its sparing use of atan2.
std::vector<uint32_t> referenceGradientDisc(int w, int h, int cx, int cy, int radius,
                                            const Gradient& g) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
  const double pi = static_cast<double>(3.1415927f);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if ((x - cx) * (x - cx) + (y - cy) * (y - cy) > radius * radius) continue;
      const int gx = x - g.cx, gy = y - g.cy;
      const float d = std::sqrt(static_cast<float>(gx * gx + gy * gy));
      float p;
      if (g.kind == GradientConical) {
        double q = std::fmod(std::atan2(static_cast<double>(gy), static_cast<double>(gx)) + pi / 2,
                             2 * pi) / (2 * pi);
        if (q < 0) q += 1;
        p = static_cast<float>(q);
      } else {
        p = d >= g.radius ? 1.0f : d / g.radius;
      }
      uint32_t c = gradientColour(g, p);
      float k = 1.0f;
      if (g.fadeRadius > 0) k = std::max(0.0f, (d / g.fadeRadius - 0.75f) * 4.0f);
      const int a = std::min(255, rnd(static_cast<float>(c >> 24) * k));
      out[static_cast<size_t>(y) * w + x] = a == 0 ? 0 : (c & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24;
    }
  return out;
}

// The progress ring's gradient for a remaining fraction f at side s.
Gradient ringGradient(int s, float f) {
  const int c = s / 2;
  const uint32_t start = 0x33000075u, end = 0x73000075u, clear = 0x00000075u;
  const int a = rnd(0x33 + (1 - f) * (0x73 - 0x33));
  Gradient g = makeGradient(GradientConical, c, c, static_cast<float>(c));
  g.fadeRadius = static_cast<float>(c);
  addGradientStop(g, 0.0f, start);
  addGradientStop(g, 1 - f, (end & 0xFFFFFFu) | static_cast<uint32_t>(a) << 24);
  addGradientStop(g, 1.01f - f, clear);
  addGradientStop(g, 1.0f, clear);
  return g;
}

TEST(Raster, ConicalRingWithFadeEqualsPixelByPixelDefinition) {
  struct Case {
    int s;
    float f;
    int mode;
  } cases[] = {{140, 0.0f, BlendCopy},  {140, 0.13f, BlendCopy}, {140, 1.0f, BlendCopy},
               {301, 0.5f, BlendCopy},  {301, 0.77f, BlendCopy}, {301, 0.0f, BlendAlpha},
               {999, 0.0f, BlendCopy},  {999, 0.61f, BlendAlpha}};
  for (const Case& t : cases) {
    const int c = t.s / 2;
    const Gradient g = ringGradient(t.s, t.f);
    Img im(t.s, t.s);
    // Blending goes over a half-transparent face-like background.
    if (t.mode == BlendAlpha) fillRect(im, 0, 0, t.s, t.s, 0x90EEEEEEu, BlendCopy);
    const std::vector<uint32_t> under = im.pixels();
    fillDiscGradient(im, c, c, c - 1, g, t.mode);
    const std::vector<uint32_t> ring = referenceGradientDisc(t.s, t.s, c, c, c - 1, g);
    const std::vector<uint32_t> got = im.pixels();
    int wrong = 0;
    // Outside the disc the reference is 0, which blends to the background.
    for (size_t i = 0; i < got.size(); ++i)
      wrong += got[i] != (t.mode == BlendCopy ? ring[i] : referenceBlend(under[i], ring[i]));
    EXPECT_EQ(wrong, 0) << "S " << t.s << " f " << t.f << " mode " << t.mode;
    // Nearer the centre than 0.75 C the ring adds nothing.
    for (int y = 0; y < t.s; ++y)
      for (int x = 0; x < t.s; ++x)
        if (16 * ((x - c) * (x - c) + (y - c) * (y - c)) < 9 * c * c)
          ASSERT_EQ(im.at(x, y), under[static_cast<size_t>(y) * t.s + x]);
  }
}

// Gradients whose channels change at different rates have places of change
// of very different sharpness close together, and exact halves (0x86 to
// 0x84 in red rounds a tie at a quarter and three quarters of the stretch).
TEST(Raster, ConicalGradientOfManyChangingChannelsEqualsDefinition) {
  struct Case {
    int size, gcx, gcy, cx, cy, radius;
    std::vector<std::pair<float, uint32_t>> stops;
  } cases[] = {
      {230, 18, 48, 18, 48, 100, {{0.25f, 0x6B400086u}, {0.6893f, 0xE5D05D84u}, {1.0f, 0x3CD2E44Eu}}},
      {301, 150, 150, 120, 170, 140, {{0.0f, 0xFF0000FFu}, {0.5f, 0x00FF00FEu}, {0.75f, 0x80808080u}}},
      {160, 40, 120, 80, 80, 79, {{0.1f, 0x01020304u}, {0.37f, 0xFEFDFCFBu}, {0.38f, 0x10203040u}, {0.9f, 0xFF00FF00u}}},
  };
  for (const Case& t : cases) {
    Gradient g = makeGradient(GradientConical, t.gcx, t.gcy, static_cast<float>(t.size));
    for (const auto& st : t.stops) addGradientStop(g, st.first, st.second);
    Img im(t.size, t.size);
    fillDiscGradient(im, t.cx, t.cy, t.radius, g, BlendCopy);
    const std::vector<uint32_t> want = referenceGradientDisc(t.size, t.size, t.cx, t.cy, t.radius, g);
    const std::vector<uint32_t> got = im.pixels();
    int wrong = 0;
    for (size_t i = 0; i < got.size(); ++i) wrong += got[i] != want[i];
    EXPECT_EQ(wrong, 0) << "size " << t.size;
  }
}

TEST(Raster, ConicalPositionStartsAtTwelveAndRunsClockwise) {
  // One stop per quarter: the colour tells which quarter a pixel lies in.
  Gradient g = makeGradient(GradientConical, 10, 10, 10);
  addGradientStop(g, 0.0f, 0xFF000000u);
  addGradientStop(g, 1.0f, 0xFF0000FFu);
  Img im(21, 21);
  fillDiscGradient(im, 10, 10, 10, g, BlendCopy);
  const auto red = [&](int x, int y) { return static_cast<int>(im.at(x, y) & 0xFF); };
  EXPECT_EQ(red(10, 0), 0);    // straight above: 0
  EXPECT_EQ(red(20, 10), 64);  // right: a quarter (63.75)
  EXPECT_EQ(red(10, 20), 128); // below: half (127.5 -> 128)
  EXPECT_EQ(red(0, 10), 191);  // left: three quarters
  EXPECT_GT(red(9, 1), 245);   // just left of twelve: almost the full turn
}

TEST(Raster, RadialGradientBlendEqualsDefinitionAndSaturatesAtRadius) {
  Gradient g = makeGradient(GradientRadial, 40, 38, 30);
  addGradientStop(g, 0.0f, 0x90EEEEEEu);
  addGradientStop(g, 0.5f, 0x68DDDDDDu);
  addGradientStop(g, 1.0f, 0x40CCCCCCu);
  Img im(81, 77);
  // Off-centre disc larger than the gradient's radius: beyond it the edge colour.
  fillDiscGradient(im, 40, 40, 36, g, BlendAlpha);
  const std::vector<uint32_t> want = referenceGradientDisc(81, 77, 40, 40, 36, g);
  EXPECT_EQ(im.pixels(), want);
  EXPECT_EQ(im.at(40, 38), 0x90EEEEEEu);
  EXPECT_EQ(im.at(40, 75), 0x40CCCCCCu);
  // Blending it again over itself follows the blend formula pixel by pixel.
  const std::vector<uint32_t> once = im.pixels();
  fillDiscGradient(im, 40, 40, 36, g, BlendAlpha);
  for (size_t i = 0; i < once.size(); ++i) ASSERT_EQ(im.pixels()[i], referenceBlend(once[i], want[i]));
}

// ---- Anti-aliased primitives ---------------------------------------------

TEST(Raster, FillDiscAASmallRadii) {
  Img im(9, 9);
  fillDiscAA(im, 4, 4, 0, 0xFF00FF00u);
  for (uint32_t p : im.pixels()) EXPECT_EQ(p, 0u);
  fillDiscAA(im, 4, 4, 1, 0xFF00FF00u);
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(im.at(x, y), x == 4 && y == 4 ? 0xFF00FF00u : 0u);

  Img two(9, 9);
  fillDiscAA(two, 4, 4, 2, 0xFF00FF00u);
  // A plus sign, and the four diagonal neighbours at coverage 2 - sqrt 2:
  // alpha rnd(255 * 0.5857864) = 149.
  const uint32_t diag = 0x9500FF00u;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      const int dx = std::abs(x - 4), dy = std::abs(y - 4);
      uint32_t want = 0;
      if ((dx == 0 && dy <= 1) || (dy == 0 && dx <= 1)) want = 0xFF00FF00u;
      if (dx == 1 && dy == 1) want = diag;
      EXPECT_EQ(two.at(x, y), want) << x << "," << y;
    }
}

TEST(Raster, RingAtDialRimStaysInsideTheImage) {
  const int s = 140, c = 70;
  Img im(s + 10, s + 10);
  drawRingAA(im, c, c, c, 2, 0xFFCCCCCCu, 0);
  // Along the axes nothing beyond C - 1 from the centre, and the band reaches C - 1.
  EXPECT_EQ(im.at(0, c), 0u);
  EXPECT_EQ(im.at(c, 0), 0u);
  EXPECT_EQ(im.at(1, c), 0xFFCCCCCCu);
  EXPECT_EQ(im.at(c, 1), 0xFFCCCCCCu);
  EXPECT_EQ(im.at(2 * c - 1, c), 0xFFCCCCCCu);
  int touched = 0;
  for (int y = 0; y < s + 10; ++y)
    for (int x = 0; x < s + 10; ++x) {
      if (im.at(x, y) == 0) continue;
      ++touched;
      EXPECT_TRUE(x < s && y < s) << x << "," << y;
    }
  EXPECT_GT(touched, 4 * 2 * 100);
  // Without the inner soft edge nothing lies nearer than r - w = 68.
  EXPECT_EQ(im.at(c, c + 67), 0u);
  EXPECT_EQ(im.at(c + 47, c + 47), 0u);  // distance 66.5
}

TEST(Raster, RingInnerSoftEdgeAddsPartialCoverageInside) {
  Img off(41, 41), on(41, 41);
  drawRingAA(off, 20, 20, 20, 4, 0xFF0000FFu, 0);
  drawRingAA(on, 20, 20, 20, 4, 0xFF0000FFu, 1);
  int extra = 0;
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x < 41; ++x) {
      const uint32_t a = off.at(x, y), b = on.at(x, y);
      if (a != b) {
        ++extra;
        EXPECT_EQ(a, 0u);
        const double d = std::hypot(x - 20, y - 20);
        EXPECT_GT(d, 15.0 - 1e-6);
        EXPECT_LE(d, 16.0 + 1e-6);
        EXPECT_LT(alphaOf(b), 255u);
      }
    }
  EXPECT_GT(extra, 0);
}

TEST(Raster, StraightSegmentsOfWidthOneCoverExactlyTheirRow) {
  struct Case {
    int x, y, dx, dy;
  } cases[] = {{2, 5, 10, 0}, {12, 5, -10, 0}, {5, 2, 0, 10}, {5, 12, 0, -10}};
  for (const Case& c : cases) {
    Img im(16, 16);
    drawSegmentAA(im, c.x, c.y, c.dx, c.dy, 1, 0xFFFF0000u);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const int lo = std::min(c.x, c.x + c.dx), hi = std::max(c.x, c.x + c.dx);
        const int loY = std::min(c.y, c.y + c.dy), hiY = std::max(c.y, c.y + c.dy);
        const bool on = c.dy == 0 ? (y == c.y && x >= lo && x <= hi) : (x == c.x && y >= loY && y <= hiY);
        EXPECT_EQ(im.at(x, y), on ? 0xFFFF0000u : 0u)
            << c.dx << "," << c.dy << " at " << x << "," << y;
      }
  }
  Img none(8, 8);
  drawSegmentAA(none, 3, 3, 0, 0, 4, 0xFFFFFFFFu);
  for (uint32_t p : none.pixels()) EXPECT_EQ(p, 0u);
}

TEST(Raster, SegmentWithNegativeOffsetMirrorsTheScan) {
  for (int w : {1, 2, 3, 6}) {
    Img a(24, 24), b(24, 24);
    drawSegmentAA(a, 17, 3, -9, 14, w, 0xC0336699u);
    drawSegmentAA(b, 6, 3, 9, 14, w, 0xC0336699u);  // 23 - 17 = 6
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(a.at(x, y), b.at(23 - x, y)) << "w " << w;
    Img up(24, 24);
    drawSegmentAA(up, 6, 20, 9, -14, w, 0xC0336699u);  // mirrored vertically (23 - 3)
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 24; ++x) ASSERT_EQ(up.at(x, y), b.at(x, 23 - y)) << "w " << w;
  }
}

TEST(Raster, PlottingTwiceRaisesAlphaExceptWhereSkippedOnEqual) {
  const uint32_t half = 0x80204060u;
  Img seg1(20, 20), seg2(20, 20), once1(20, 20), once2(20, 20), ring1(30, 30), ring2(30, 30);
  drawSegmentAA(seg1, 2, 3, 14, 9, 3, half);
  drawSegmentAA(seg2, 2, 3, 14, 9, 3, half);
  drawSegmentAA(seg2, 2, 3, 14, 9, 3, half);
  drawSegmentAAOnce(once1, 2, 3, 14, 9, 3, half);
  drawSegmentAAOnce(once2, 2, 3, 14, 9, 3, half);
  drawSegmentAAOnce(once2, 2, 3, 14, 9, 3, half);
  drawRingAA(ring1, 15, 15, 12, 3, half, 1);
  drawRingAA(ring2, 15, 15, 12, 3, half, 1);
  drawRingAA(ring2, 15, 15, 12, 3, half, 1);
  EXPECT_EQ(once1.pixels(), seg1.pixels());  // on a fresh image the two agree
  EXPECT_EQ(once2.pixels(), once1.pixels());
  EXPECT_EQ(ring2.pixels(), ring1.pixels());
  int raised = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      if (seg1.at(x, y) == 0) continue;
      EXPECT_GT(alphaOf(seg2.at(x, y)), alphaOf(seg1.at(x, y)));
      ++raised;
    }
  EXPECT_GT(raised, 20);
}

TEST(Raster, MarkIconsAreDrawnInTheirColours) {
  Img check(20, 20), cross(20, 20);
  drawMarkIcon(check, MarkCheck);
  drawMarkIcon(cross, MarkCross);
  EXPECT_EQ(check.at(8, 16), 0xFF00FF00u);  // the tip of the check mark
  EXPECT_EQ(cross.at(9, 9), 0xFF0000FFu);   // the crossing: no darker, just the colour
  for (uint32_t p : cross.pixels()) EXPECT_TRUE(p == 0 || (p & 0xFFFFFFu) == 0x0000FFu);
  // The cross is its own mirror image.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(cross.at(x, y), cross.at(19 - x, y));
}

TEST(Raster, CheckerColumnsAndRowAlternation) {
  const uint32_t A = 0xFF909090u, B = 0xFFFFFFFFu;
  struct Case {
    int w, h, cell;
    const char* rows;  // cell colours row by row, one letter per pixel column
  } cases[] = {
      // Three columns (4, 4, 2): consecutive rows start with opposite colours.
      {10, 6, 4, "AAAABBBBAA|BBBBAAAABB"},
      // Two columns: the extra toggle keeps rows alternating.
      {8, 5, 4, "AAAABBBB|BBBBAAAA"},
  };
  for (const Case& c : cases) {
    Img im(c.w + 2, c.h + 2);
    fillChecker(im, 1, 1, c.w, c.h, c.cell, A, B);
    const std::string rows = c.rows;
    const std::string row0 = rows.substr(0, rows.find('|')), row1 = rows.substr(rows.find('|') + 1);
    for (int y = 0; y < c.h + 2; ++y)
      for (int x = 0; x < c.w + 2; ++x) {
        uint32_t want = 0;
        if (x >= 1 && y >= 1 && x <= c.w && y <= c.h) {
          const std::string& r = ((y - 1) / c.cell) % 2 ? row1 : row0;
          want = r[static_cast<size_t>(x - 1)] == 'A' ? A : B;
        }
        EXPECT_EQ(im.at(x, y), want) << c.w << " at " << x << "," << y;
      }
  }
  Img none(4, 4);
  fillChecker(none, 0, 0, 4, 4, 0, A, B);
  fillChecker(none, 0, 0, 0, 4, 2, A, B);
  for (uint32_t p : none.pixels()) EXPECT_EQ(p, 0u);
}

// ---- Whole images --------------------------------------------------------

// Every alpha with every channel value, in all three channel places, against
// the rule worked out anew: the nearest integer to c * (a / 255) in single
// precision, halves to even.
TEST(Raster, PremultiplyGivesTheRuleForEveryAlphaAndChannel) {
  Img im(256, 256);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c)
      im.at(static_cast<int>(c), static_cast<int>(a)) =
          (a << 24) | (c << 16) | (((c + 85) & 0xFF) << 8) | ((c * 7) & 0xFF);
  ASSERT_EQ(premultiplyImage(im), 1);
  auto rule = [](uint32_t v, uint32_t a) {
    if (a == 255) return v;
    const float q = static_cast<float>(a) / 255.0f;
    return static_cast<uint32_t>(std::nearbyint(static_cast<float>(v) * q));
  };
  int wrong = 0;
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t c = 0; c < 256; ++c) {
      const uint32_t want = (a << 24) | (rule(c, a) << 16) | (rule((c + 85) & 0xFF, a) << 8) |
                            rule((c * 7) & 0xFF, a);
      if (im.at(static_cast<int>(c), static_cast<int>(a)) != want && ++wrong <= 5)
        ADD_FAILURE() << "alpha " << a << " channel " << c;
    }
  EXPECT_EQ(wrong, 0);
}

// Five pixels: four go through the vector loop, the fifth through the tail.
TEST(Raster, PremultiplyClearsTransparentAndKeepsOpaque) {
  Img im(5, 1);
  im.at(0, 0) = 0x800064FFu;  // alpha 128, red 255, green 100, blue 0
  im.at(1, 0) = 0x00ABCDEFu;  // transparent with colour
  im.at(2, 0) = 0xFF123456u;  // opaque
  im.at(3, 0) = 0x01FFFFFFu;  // 255 / 255 = 1
  im.at(4, 0) = 0x800064FFu;
  EXPECT_EQ(premultiplyImage(im), 1);
  EXPECT_EQ(im.at(0, 0), 0x80003280u);  // (128, 128, 50, 0)
  EXPECT_EQ(im.at(1, 0), 0u);
  EXPECT_EQ(im.at(2, 0), 0xFF123456u);
  EXPECT_EQ(im.at(3, 0), 0x01010101u);
  EXPECT_EQ(im.at(4, 0), 0x80003280u);
  // The copy in Qt's word order: the same results with red and blue swapped.
  Img again(5, 1);
  const uint32_t straight[5] = {0x800064FFu, 0x00ABCDEFu, 0xFF123456u, 0x01FFFFFFu, 0x400080C0u};
  for (int x = 0; x < 5; ++x) again.at(x, 0) = straight[x];
  uint32_t swapped[5] = {};
  ASSERT_EQ(raster::premultiply(*raster::findImage(again), swapped), 1);
  const uint32_t want[5] = {0x80803200u, 0u, 0xFF563412u, 0x01010101u, 0x40302000u};
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(swapped[x], want[x]) << x;
    const uint32_t p = again.at(x, 0);
    EXPECT_EQ(p, (want[x] & 0xFF00FF00u) | ((want[x] >> 16) & 0xFF) | ((want[x] & 0xFF) << 16)) << x;
  }
  Img rgb(1, 1, 24);
  rgb.at(0, 0) = 0x00808080u;
  EXPECT_EQ(premultiplyImage(rgb), 0);
  EXPECT_EQ(rgb.at(0, 0), 0x00808080u);
  EXPECT_EQ(premultiplyImage(0), 0);
}

TEST(Raster, PngRoundTripKeepsStraightAlpha) {
  Img im(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      im.at(x, y) = static_cast<uint32_t>(x * 60) << 24 | static_cast<uint32_t>(y * 100 + x) |
                    0x00A05000u;
  std::string bytes;
  ASSERT_EQ(encodePng(im, bytes), 1);
  ASSERT_EQ(bytes.substr(1, 3), "PNG");
  const int back = decodePng(bytes);
  ASSERT_NE(back, 0);
  EXPECT_EQ(imageWidth(back), 5);
  EXPECT_EQ(imageHeight(back), 3);
  const uint32_t* p = imagePixels(back);
  EXPECT_EQ(std::vector<uint32_t>(p, p + 15), im.pixels());
  destroyImage(back);

  Img rgb(2, 1, 24);
  rgb.at(1, 0) = 0x00112233u;
  ASSERT_EQ(encodePng(rgb, bytes), 1);
  const int opaque = decodePng(bytes);
  ASSERT_NE(opaque, 0);
  EXPECT_EQ(imagePixels(opaque)[0], 0xFF000000u);
  EXPECT_EQ(imagePixels(opaque)[1], 0xFF112233u);
  destroyImage(opaque);

  EXPECT_EQ(decodePng(""), 0);
  EXPECT_EQ(decodePng(bytes.substr(0, bytes.size() / 2)), 0);
  EXPECT_EQ(decodePng("\x89PNG not really"), 0);
  EXPECT_EQ(encodePng(0, bytes), 0);
}

// ---- One scene of every primitive, the same on every backend -------------

uint64_t fnv1a(const std::vector<uint32_t>& pixels, uint32_t mask) {
  uint64_t h = 1469598103934665603ull;
  for (uint32_t p : pixels) {
    p &= mask;
    for (int i = 0; i < 4; ++i) {
      h ^= (p >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  }
  return h;
}

TEST(Raster, SceneOfEveryPrimitiveHasTheSamePixelsOnEveryBackend) {
  Img scene(120, 110), rgb(60, 50, 24), ring(201, 201), icons(20, 20);
  fillChecker(scene, 0, 0, 120, 110, 8, 0xFF909090u, 0xFFFFFFFFu);
  fillRect(scene, 5, 5, 50, 30, 0x7F2060A0u, BlendAlpha);
  fillRect(scene, 70, 4, 40, 20, 0x40FF0000u, BlendCopy);
  fillDisc(scene, 95, 80, 17, 0x9900AA33u, BlendAlpha);
  Gradient face = makeGradient(GradientRadial, 40, 60, 28);
  addGradientStop(face, 0.0f, 0x90EEEEEEu);
  addGradientStop(face, 0.4950495f, 0x68DDDDDDu);
  addGradientStop(face, 1.0f, 0x40CCCCCCu);
  fillDiscGradient(scene, 40, 60, 28, face, BlendAlpha);
  drawRingAA(scene, 40, 60, 30, 2, 0xFFCCCCCCu, 0);
  drawRingAA(scene, 95, 80, 12, 3, 0xB0123456u, 1);
  // Hour positions on a circle of radius 25 (no library trigonometry in
  // the scene itself).
  const int ends[12][2] = {{25, 0},  {22, 13},  {13, 22},  {0, 25},  {-13, 22}, {-22, 13},
                           {-25, 0}, {-22, -13}, {-13, -22}, {0, -25}, {13, -22}, {22, -13}};
  for (int i = 0; i < 12; ++i) {
    const int x = 40 + ends[i][0], y = 60 + ends[i][1];
    fillDiscAA(scene, x, y, 1 + i / 3, 0xFF585858u);
    drawSegmentAA(scene, 40, 60, x - 40, y - 60, 1 + i / 2, 0xC0323232u);
  }
  drawSegmentAAOnce(scene, 10, 100, 100, -7, 4, 0x80FF00FFu);
  drawSegmentAAOnce(scene, 10, 93, 100, 7, 4, 0x80FF00FFu);
  drawMarkIcon(icons, MarkCheck);
  drawImage(scene, icons, 2, 85, BlendAlpha);
  drawMarkIcon(icons, MarkCross);
  drawImage(scene, icons, 100, -3, BlendCopy);
  for (float f : {0.0f, 0.37f, 1.0f}) {
    fillDiscGradient(ring, 100, 100, 99, ringGradient(201, f), BlendCopy);
    drawImage(scene, ring, -50 + static_cast<int>(f * 60), -40, BlendAlpha);
  }
  // The same on an image without alpha channel.
  fillRect(rgb, 0, 0, 60, 50, 0x00FFFFFFu, BlendCopy);
  fillChecker(rgb, 3, 3, 30, 20, 4, 0x80909090u, 0xFFFFFFFFu);
  fillDiscAA(rgb, 45, 25, 9, 0xA00000FFu);
  drawRingAA(rgb, 20, 30, 15, 4, 0x8000FF00u, 1);
  drawSegmentAA(rgb, 2, 48, 55, -40, 5, 0x90FF0000u);
  drawImage(rgb, scene, -30, -30, BlendAlpha);
  const uint64_t sceneHash = fnv1a(scene.pixels(), 0xFFFFFFFFu);
  const uint64_t rgbHash = fnv1a(rgb.pixels(), 0x00FFFFFFu);
  premultiplyImage(scene);
  const uint64_t premultipliedHash = fnv1a(scene.pixels(), 0xFFFFFFFFu);
  // Checksums of the headless build; every backend must draw these pixels.
  EXPECT_EQ(sceneHash, 0x907340DECD72E6FDull);
  EXPECT_EQ(rgbHash, 0xDA20F704BA85097Bull);
  EXPECT_EQ(premultipliedHash, 0x94A51FE9BD45ECEBull);
}

// ---- Text ----------------------------------------------------------------

TEST(Raster, TextCoverageLiesInsideItsBox) {
  for (int weight : {400, 700}) {
    FontSpec desc{"Arial", -21, weight, 0, 0, 0, 1, 2};
    const int font = createFont(desc);
    ASSERT_NE(font, 0);
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
    textSize(font, "1", w1, h1);
    textSize(font, "59:59", w2, h2);
    EXPECT_GT(w1, 0);
    EXPECT_GT(w2, 2 * w1);
    EXPECT_EQ(h1, h2);
    EXPECT_GE(h1, 21);
    for (const char* text : {"12", "59:59", "01:00:00", "Alarm!"}) {
      int w = 0, h = 0;
      textSize(font, text, w, h);
      Img im(w + 40, h + 40);
      const int x = 20, y = 20;
      drawText(im, font, x, y, text, 0xC0102030u);
      int covered = 0;
      for (int py = 0; py < h + 40; ++py)
        for (int px = 0; px < w + 40; ++px) {
          const uint32_t p = im.at(px, py);
          if (p == 0) continue;
          ++covered;
          EXPECT_TRUE(px >= x && px < x + w && py >= y && py < y + h)
              << text << " weight " << weight << " at " << px << "," << py << " box " << w << "x" << h;
          EXPECT_EQ(p & 0xFFFFFFu, 0x102030u);
          EXPECT_LE(alphaOf(p), 0xC0u);
        }
      EXPECT_GT(covered, w) << text;
    }
    int w = 0, h = 0;
    textSize(font, "", w, h);
    EXPECT_EQ(w, 0);
    deleteFont(font);
  }
  int w = 5, h = 5;
  textSize(0, "x", w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
}

#if !defined(_WIN32)
// ---- Headless layered windows --------------------------------------------

class HeadlessOverlay : public ::testing::Test {
 protected:
  static constexpr int win = 951, plain = 952;
  void SetUp() override {
    headless::markMainThread();
    headless::observeOutput([this](const std::string& line) {
      std::lock_guard<std::mutex> g(linesMutex);
      lines.push_back(line);
    });
    ASSERT_EQ(createWindow(WindowDesc{win, WinBorderless | WinLayered, 10, 20, 30, 30, "", 0}), 1);
    ASSERT_EQ(createWindow(WindowDesc{plain, WinBorderless, 10, 20, 30, 30, "", 0}), 1);
    take();
  }
  void TearDown() override {
    destroyWindow(win);
    destroyWindow(plain);
    headless::observeOutput(nullptr);
  }
  std::vector<std::string> take() {
    std::lock_guard<std::mutex> g(linesMutex);
    std::vector<std::string> out;
    out.swap(lines);
    return out;
  }
  std::mutex linesMutex;
  std::vector<std::string> lines;
};

TEST_F(HeadlessOverlay, SnapshotWritesLastFrameUnpremultiplied) {
  TempFolder tmp;
  const std::string file = tmp.folder() + "frame 1.png";
  headless::runDriverLine("snapshot " + std::to_string(win) + " " + file);
  EXPECT_EQ(take(), std::vector<std::string>{"error no frame on window 951"});
  headless::runDriverLine("snapshot 959 " + file);
  EXPECT_EQ(take(), std::vector<std::string>{"error no window 959"});

  Img frame(4, 2), rgb(4, 2, 24);
  auto paint = [&] {
    frame.at(0, 0) = 0x800064FFu;
    frame.at(1, 0) = 0x00ABCDEFu;
    frame.at(2, 0) = 0xFF123456u;
    frame.at(3, 1) = 0x40FFFFFFu;
  };
  paint();
  rgb.at(0, 0) = 0x00808080u;
  EXPECT_EQ(presentOverlay(win, rgb, 255), 0);
  EXPECT_EQ(rgb.at(0, 0), 0x00808080u);
  EXPECT_EQ(presentOverlay(plain, frame, 255), 0);  // not layered: refused, yet premultiplied
  EXPECT_EQ(frame.at(0, 0), 0x80003280u);
  paint();
  EXPECT_EQ(presentOverlay(win, frame, 255), 1);
  EXPECT_EQ(frame.at(0, 0), 0x80003280u);  // left premultiplied
  EXPECT_EQ(take(), std::vector<std::string>{"window 951 resized 4 2"});

  headless::runDriverLine("snapshot " + std::to_string(win) + " " + file);
  EXPECT_EQ(take(), std::vector<std::string>{"snapshot 951 4 2"});
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int back = decodePng(bytes);
  ASSERT_NE(back, 0);
  ASSERT_EQ(imageWidth(back), 4);
  const uint32_t* p = imagePixels(back);
  EXPECT_EQ(p[0], 0x800064FFu);  // 50 * 255 / 128 = 99.6 -> 100, 128 -> 255
  EXPECT_EQ(p[1], 0u);
  EXPECT_EQ(p[2], 0xFF123456u);
  EXPECT_EQ(p[7], 0x40FFFFFFu);
  destroyImage(back);

  headless::runDriverLine("snapshot " + std::to_string(win) + " " + tmp.folder() + "no/such/dir.png");
  const std::vector<std::string> err = take();
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(err[0].rfind("error cannot write ", 0), 0u);
}
#endif

}  // namespace
