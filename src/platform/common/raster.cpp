// The drawing raster shared by every backend: the image store, pixel
// blending, plain and gradient fills, the anti-aliased primitives, image
// blits and premultiplication. Everything here is exact integer or IEEE
// single-precision arithmetic with correctly rounded square roots; the one
// call of the C library's trigonometry is the conical gradient's atan2, in
// double precision, whose result is then rounded to single precision. So
// every backend draws the same pixels.
#include "platform/common/raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/image.h"

namespace raster {

namespace {

std::mutex storeMutex;
std::map<int, std::unique_ptr<Image>> store;
int nextHandle = 1;

// Larger sides are refused, so a size never overflows the pixel count.
constexpr int maxSide = 16384;

// rnd(x): nearest integer, halves to the even neighbour, for |x| < 2^22.
// Adding 2^23 leaves no fraction bits, so the addition itself rounds, in the
// default rounding mode (which the program never changes); unlike lrintf this
// is no library call and the same on every C library.
inline int rnd(float x) {
  constexpr float big = 8388608.0f;
  return x >= 0.0f ? static_cast<int>((x + big) - big) : -static_cast<int>((-x + big) - big);
}

// rnd for 0 <= x < 2^22, without the sign test.
inline uint32_t rndPos(float x) {
  constexpr float big = 8388608.0f;
  return static_cast<uint32_t>((x + big) - big);
}

inline uint32_t channel(uint32_t c, int shift) { return (c >> shift) & 0xFF; }

// Blends s over d (see plotPixel in image.h).
inline void blendInto(uint32_t& d, uint32_t s, int bits) {
  const uint32_t as = s >> 24;
  if (as == 0) return;
  if (bits != 32) {
    const uint32_t ws = as, wd = 255 - as;
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
      out |= ((channel(d, shift) * wd + channel(s, shift) * ws) / 255) << shift;
    d = out;
    return;
  }
  const uint32_t ad = d >> 24;
  // Both shortcuts give what the general formula gives: a_d = 0 takes s's
  // channels with alpha (255 * a_s) div 255 = a_s; a_s = 255 weighs d by 0.
  if (ad == 0 || as == 255) {
    d = s;
    return;
  }
  if (ad == 255) {
    // Opaque destination: den = 255 * 255, so the formula is the plain
    // blend by a_s and the alpha stays 255.
    const uint32_t ws = as, wd = 255 - as;
    d = ((d & 0xFF) * wd + (s & 0xFF) * ws) / 255 |
        ((((d >> 8) & 0xFF) * wd + ((s >> 8) & 0xFF) * ws) / 255) << 8 |
        ((((d >> 16) & 0xFF) * wd + ((s >> 16) & 0xFF) * ws) / 255) << 16 | 0xFF000000u;
    return;
  }
  const uint32_t wd = (255 - as) * ad, ws = as * 255, den = wd + ws;
  // n div den in single precision: n < 2^24 and den are exact floats and
  // the quotient is correctly rounded; a quotient below 256 that is not a
  // whole number lies at least 1 / den > 2^-16 under the next one, more than
  // the rounding error (half of 2^-16 at most), so truncating gives n div den.
  const float fden = static_cast<float>(den);
  const uint32_t nr = (d & 0xFF) * wd + (s & 0xFF) * ws;
  const uint32_t ng = ((d >> 8) & 0xFF) * wd + ((s >> 8) & 0xFF) * ws;
  const uint32_t nb = ((d >> 16) & 0xFF) * wd + ((s >> 16) & 0xFF) * ws;
  const uint32_t qr = static_cast<uint32_t>(static_cast<float>(nr) / fden);
  const uint32_t qg = static_cast<uint32_t>(static_cast<float>(ng) / fden);
  const uint32_t qb = static_cast<uint32_t>(static_cast<float>(nb) / fden);
  d = qr | qg << 8 | qb << 16 | (den / 255) << 24;
}

// Blends n source pixels (or one colour, when step is 0) over n destination
// pixels, exactly as blendInto does. Four pixels at a time with SSE2: the
// general formula also gives the a_d = 0 and a_s = 255 cases, and every
// product and sum stays below 2^24, exact in single precision.
inline void blendSpan(uint32_t* d, const uint32_t* s, int step, int n, int bits) {
  int i = 0;
#if defined(__SSE2__)
  if (bits == 32) {
    const __m128i mask = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
    const __m128 c255 = _mm_set1_ps(255.0f);
    for (; i + 4 <= n; i += 4) {
      const __m128i sv = step ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))
                              : _mm_set1_epi32(static_cast<int>(*s));
      const __m128i asi = _mm_srli_epi32(sv, 24);
      const __m128i skip = _mm_cmpeq_epi32(asi, zero);
      if (_mm_movemask_epi8(skip) == 0xFFFF) continue;
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      // Opaque sources, or sources over transparent pixels, are taken as they are.
      const __m128i take = _mm_or_si128(_mm_cmpeq_epi32(asi, mask),
                                        _mm_cmpeq_epi32(_mm_srli_epi32(dv, 24), zero));
      if (_mm_movemask_epi8(_mm_andnot_si128(skip, take)) == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
        continue;
      }
      const __m128 as = _mm_cvtepi32_ps(asi);
      const __m128 ad = _mm_cvtepi32_ps(_mm_srli_epi32(dv, 24));
      const __m128 wd = _mm_mul_ps(_mm_sub_ps(c255, as), ad);
      const __m128 ws = _mm_mul_ps(as, c255);
      const __m128 den = _mm_add_ps(wd, ws);
      __m128i out = _mm_slli_epi32(_mm_cvttps_epi32(_mm_div_ps(den, c255)), 24);
      for (int shift = 0; shift < 24; shift += 8) {
        const __m128 dc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, shift), mask));
        const __m128 sc = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(sv, shift), mask));
        const __m128 q = _mm_div_ps(_mm_add_ps(_mm_mul_ps(dc, wd), _mm_mul_ps(sc, ws)), den);
        out = _mm_or_si128(out, _mm_slli_epi32(_mm_cvttps_epi32(q), shift));
      }
      // Lanes with a transparent source keep the destination.
      out = _mm_or_si128(_mm_and_si128(skip, dv), _mm_andnot_si128(skip, out));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
  }
#endif
  for (; i < n; ++i) blendInto(d[i], s[step ? i : 0], bits);
}

inline void plot(Image& im, int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= im.width || y >= im.height) return;
  blendInto(im.pixels[static_cast<size_t>(y) * im.width + x], c, im.bits);
}

// Plots unless the pixel already holds exactly c (outside: nothing).
inline void plotOnce(Image& im, int x, int y, uint32_t c) {
  if (x < 0 || y < 0 || x >= im.width || y >= im.height) return;
  uint32_t& d = im.pixels[static_cast<size_t>(y) * im.width + x];
  if (d != c) blendInto(d, c, im.bits);
}

// The colour with its alpha scaled by coverage k (k >= 1: the colour itself).
inline uint32_t withCoverage(uint32_t c, float k) {
  if (k >= 1.0f) return c;
  const int a = rnd(static_cast<float>(c >> 24) * k);
  return (c & 0x00FFFFFFu) | (static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24);
}

// Largest h >= 0 with h*h <= n (n >= 0).
int64_t isqrt(int64_t n) {
  int64_t h = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (h * h > n) --h;
  while ((h + 1) * (h + 1) <= n) ++h;
  return h;
}

Image* lookup(int handle) {
  std::lock_guard<std::mutex> g(storeMutex);
  auto it = store.find(handle);
  return it == store.end() ? nullptr : it->second.get();
}

}  // namespace

Image* findImage(int handle) { return lookup(handle); }

void blendTextMask(Image& image, int x, int y, const TextMask& mask, uint32_t colour) {
  const uint32_t a = colour >> 24, rgb = colour & 0x00FFFFFFu;
  for (int j = 0; j < mask.height; ++j)
    for (int i = 0; i < mask.width; ++i) {
      const uint32_t c = mask.coverage[static_cast<size_t>(j) * mask.width + i];
      if (c == 0) continue;
      // a * c / 255 is never a half (255 is odd), so adding 127 rounds it.
      const uint32_t alpha = (a * c + 127) / 255;
      plot(image, x + mask.left + i, y + mask.top + j, rgb | (alpha << 24));
    }
}

}  // namespace raster

using raster::Image;

namespace plat {

int createImage(int width, int height, int bits) {
  if (width < 1 || height < 1 || width > raster::maxSide || height > raster::maxSide) return 0;
  if (bits != 32 && bits != 24) return 0;
  auto im = std::make_unique<Image>();
  im->width = width;
  im->height = height;
  im->bits = bits;
  im->pixels.assign(static_cast<size_t>(width) * height, 0);
  std::lock_guard<std::mutex> g(raster::storeMutex);
  const int handle = raster::nextHandle++;
  raster::store[handle] = std::move(im);
  return handle;
}

namespace {
std::mutex namesMutex;
std::map<int, int> names;  // number -> image handle, guarded by namesMutex
}  // namespace

void nameImage(int number, int image) {
  std::lock_guard<std::mutex> g(namesMutex);
  if (image) names[number] = image;
  else names.erase(number);
}

int namedImage(int number) {
  std::lock_guard<std::mutex> g(namesMutex);
  auto it = names.find(number);
  return it == names.end() ? 0 : it->second;
}

void destroyImage(int image) {
  std::unique_ptr<Image> gone;
  std::lock_guard<std::mutex> g(raster::storeMutex);
  auto it = raster::store.find(image);
  if (it == raster::store.end()) return;
  gone = std::move(it->second);
  raster::store.erase(it);
}

int imageWidth(int image) {
  const Image* im = raster::lookup(image);
  return im ? im->width : 0;
}

int imageHeight(int image) {
  const Image* im = raster::lookup(image);
  return im ? im->height : 0;
}

int imageBits(int image) {
  const Image* im = raster::lookup(image);
  return im ? im->bits : 0;
}

uint32_t* imagePixels(int image) {
  Image* im = raster::lookup(image);
  return im ? im->pixels.data() : nullptr;
}

void plotPixel(int image, int x, int y, uint32_t colour) {
  if (Image* im = raster::lookup(image)) raster::plot(*im, x, y, colour);
}

void fillRect(int image, int x, int y, int w, int h, uint32_t colour, int mode) {
  Image* im = raster::lookup(image);
  if (!im || w < 1 || h < 1) return;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = static_cast<int>(std::min<int64_t>(int64_t{x} + w, im->width));
  const int y1 = static_cast<int>(std::min<int64_t>(int64_t{y} + h, im->height));
  for (int row = y0; row < y1; ++row) {
    uint32_t* p = im->pixels.data() + static_cast<size_t>(row) * im->width;
    if (mode == BlendCopy) std::fill(p + x0, p + std::max(x0, x1), colour);
    else if (x1 > x0) raster::blendSpan(p + x0, &colour, 0, x1 - x0, im->bits);
  }
}

void fillDisc(int image, int cx, int cy, int radius, uint32_t colour, int mode) {
  Image* im = raster::lookup(image);
  if (!im || radius < 0) return;
  const int64_t r2 = int64_t{radius} * radius;
  for (int dy = -radius; dy <= radius; ++dy) {
    const int y = cy + dy;
    if (y < 0 || y >= im->height) continue;
    const int h = static_cast<int>(raster::isqrt(r2 - int64_t{dy} * dy));
    const int x0 = std::max(cx - h, 0), x1 = std::min(cx + h, im->width - 1);
    uint32_t* p = im->pixels.data() + static_cast<size_t>(y) * im->width;
    for (int x = x0; x <= x1; ++x) {
      if (mode == BlendCopy) p[x] = colour;
      else raster::blendInto(p[x], colour, im->bits);
    }
  }
}

void drawImage(int dst, int src, int x, int y, int mode) {
  Image* d = raster::lookup(dst);
  const Image* s = raster::lookup(src);
  if (!d || !s) return;
  const int sx0 = std::max(0, -x), sy0 = std::max(0, -y);
  const int sx1 = std::min(s->width, d->width - x), sy1 = std::min(s->height, d->height - y);
  const uint32_t force = s->bits == 32 ? 0 : 0xFF000000u;
  for (int row = sy0; row < sy1; ++row) {
    const uint32_t* sp = s->pixels.data() + static_cast<size_t>(row) * s->width;
    uint32_t* dp = d->pixels.data() + static_cast<size_t>(row + y) * d->width;
    if (mode == BlendCopy) {
      for (int col = sx0; col < sx1; ++col) dp[col + x] = sp[col];
      continue;
    }
    if (force == 0) {
      if (sx1 > sx0) raster::blendSpan(dp + x + sx0, sp + sx0, 1, sx1 - sx0, d->bits);
      continue;
    }
    for (int col = sx0; col < sx1; ++col) raster::blendInto(dp[col + x], sp[col] | force, d->bits);
  }
}

// ---- Gradients -----------------------------------------------------------

Gradient makeGradient(int kind, int cx, int cy, float radius) {
  Gradient g;
  g.kind = kind;
  g.cx = cx;
  g.cy = cy;
  g.radius = radius;
  g.fadeRadius = 0;
  return g;
}

void addGradientStop(Gradient& g, float position, uint32_t colour) {
  // NaN counts as 0, like any position below the range.
  const float p = position >= 0.0f ? std::min(position, 1.0f) : 0.0f;
  auto it = g.stops.begin();
  while (it != g.stops.end() && it->position < p) ++it;
  if (it != g.stops.end() && it->position == p) it->colour = colour;
  else g.stops.insert(it, GradientStop{p, colour});
}

namespace {

// Index of the stretch of the gradient a position lies in: the number of
// stops at or before it. 0 and stops.size() are the constant ends.
inline size_t gradientSegment(const Gradient& g, float p) {
  size_t i = 0;
  while (i < g.stops.size() && g.stops[i].position <= p) ++i;
  return i;
}

inline uint32_t segmentColour(const Gradient& g, size_t seg, float p) {
  const size_t n = g.stops.size();
  if (n == 0) return 0;
  if (seg == 0) return g.stops[0].colour;
  if (seg >= n) return g.stops[n - 1].colour;
  const GradientStop& s0 = g.stops[seg - 1];
  const GradientStop& s1 = g.stops[seg];
  const float t = (p - s0.position) / (s1.position - s0.position);
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float c0 = static_cast<float>(raster::channel(s0.colour, shift));
    const float c1 = static_cast<float>(raster::channel(s1.colour, shift));
    const int v = std::clamp(raster::rnd(c0 + (c1 - c0) * t), 0, 255);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

inline float radialPosition(const Gradient& g, float d) {
  if (!(g.radius > 0.0f) || d >= g.radius) return 1.0f;
  return d / g.radius;
}

// The conical position for an angle theta in (-pi, pi] from the +x axis.
// atan2 + pi/2 lies within (-pi/2, 3pi/2], inside (-2pi, 2pi), where
// fmod(x, 2pi) is x itself (fmod is exact), so no fmod call is needed.
inline float conicalFromAngle(double theta) {
  const double pi = static_cast<double>(3.1415927f);
  double p = (theta + pi / 2) / (2 * pi);
  if (p < 0) p += 1;
  return static_cast<float>(p);
}

// atan2(gy, gx) within 1e-10 for gx, gy != 0. The octant reduction leaves
// |z| <= tan(pi/8) + 1e-5, where the alternating series of atan up to z^21
// errs by less than |z|^23 / 23 < 7e-11; the reduction's roundings are
// about 1e-16.
inline double approxAngle(int gx, int gy) {
  constexpr double halfPi = 1.5707963267948966, quarterPi = 0.7853981633974483;
  const double ax = std::fabs(static_cast<double>(gx)), ay = std::fabs(static_cast<double>(gy));
  const double a = std::min(ax, ay), b = std::max(ax, ay);
  double z, base;
  if (a <= 0.4142 * b) {
    z = a / b;
    base = 0.0;
  } else {
    z = (a - b) / (a + b);
    base = quarterPi;
  }
  const double z2 = z * z;
  // The sum of (-1)^j z^2j / (2j + 1) for j = 0..10, by Horner's rule.
  double s = 1.0 / 21;
  s = -1.0 / 19 + s * z2;
  s = 1.0 / 17 + s * z2;
  s = -1.0 / 15 + s * z2;
  s = 1.0 / 13 + s * z2;
  s = -1.0 / 11 + s * z2;
  s = 1.0 / 9 + s * z2;
  s = -1.0 / 7 + s * z2;
  s = 1.0 / 5 + s * z2;
  s = -1.0 / 3 + s * z2;
  s = 1.0 + s * z2;
  double t = base + z * s;
  if (ay > ax) t = halfPi - t;
  if (gx < 0) t = 2 * halfPi - t;
  return gy < 0 ? -t : t;
}

// The conical position of pixel offset (gx, gy) from the centre: the float
// rounding of conicalFromAngle on the C library's double atan2. Off the axes
// the angle lies at least atan(1/16384) inside its open quadrant, so the
// double position before the float rounding is within 2e-10 of the estimate
// from approxAngle (its error over 2 pi, plus roundings near 1e-16) and on
// the same side of the wrap; when the estimate +- 2e-10 rounds to one float,
// that float is the position (rounding is monotonic). Otherwise, and on the
// axes, atan2 itself decides.
inline float conicalPosition(int gx, int gy) {
  if (gx != 0 && gy != 0) {
    const double pi = static_cast<double>(3.1415927f);
    double p = (approxAngle(gx, gy) + pi / 2) * (1 / (2 * pi));
    if (p < 0) p += 1;
    const float lo = static_cast<float>(p - 2e-10), hi = static_cast<float>(p + 2e-10);
    if (lo == hi) return lo;
  }
  return conicalFromAngle(std::atan2(static_cast<double>(gy), static_cast<double>(gx)));
}

// Fade factor at distance d from the centre; 1 without a fade.
inline float fadeFactor(const Gradient& g, float d) {
  if (!(g.fadeRadius > 0.0f)) return 1.0f;
  return std::max(0.0f, (d / g.fadeRadius - 0.75f) * 4.0f);
}

inline uint32_t faded(uint32_t c, float k) {
  if ((c >> 24) == 0) return 0;
  if (k == 1.0f) return c;
  const int a = std::clamp(raster::rnd(static_cast<float>(c >> 24) * k), 0, 255);
  return a == 0 ? 0 : (c & 0x00FFFFFFu) | (static_cast<uint32_t>(a) << 24);
}

// The gradient's colours along a line of pixels i = a..b whose position,
// position(i), grows or falls monotonically with i, as stretches of one
// colour. Within one stretch between two stops each channel is monotonic
// too, so every pixel between two pixels of the same stretch and colour has
// that colour: the position (an atan2 for a conical gradient) is worked out
// only near the places where the rounded colour changes. The result:
// changes, ascending, holds every i whose colour differs from that of i - 1;
// the colour of a and of each change is in out[i - base].
template <class Position>
struct LineColours {
  const Gradient& g;
  Position position;
  int base;
  uint32_t* out;
  size_t* segs;
  std::vector<int>& changes;

  void sample(int i) {
    const float p = position(i);
    const size_t seg = gradientSegment(g, p);
    out[i - base] = segmentColour(g, seg, p);
    segs[i - base] = seg;
  }
  bool same(int a, int b) const {
    const size_t ia = static_cast<size_t>(a - base), ib = static_cast<size_t>(b - base);
    return segs[ia] == segs[ib] && out[ia] == out[ib];
  }
  // Pixels after a up to b, both sampled. Changes that moved a little from
  // the hints lie near a or b, so the search steps in from both ends,
  // doubling its steps while it finds the ends' colours (changes are found
  // out of order; resolve sorts them).
  void between(int a, int b) {
    int left = 1, right = 1;
    while (b - a > 1 && !same(a, b)) {
      if (b - a <= 3) {
        const int m = a + (b - a) / 2;
        sample(m);
        between(a, m);
        a = m;
        continue;
      }
      int m = std::min(a + left, b - 1);
      sample(m);
      if (same(a, m)) {
        a = m;
        left *= 2;
      } else {
        between(a, m);
        a = m;
        left = 1;
      }
      if (b - a <= 1 || same(a, b)) break;
      m = std::max(b - right, a + 1);
      sample(m);
      if (same(m, b)) {
        b = m;
        right *= 2;
      } else {
        between(m, b);
        b = m;
        right = 1;
      }
    }
    if (b - a == 1 && out[b - base] != out[a - base]) changes.push_back(b);
  }
  // hints: the changes of a nearby line. They move little from one row to
  // the next, so sampling both sides of each leaves mostly stretches with
  // equal ends.
  void resolve(int a, int b, const std::vector<int>& hints) {
    changes.clear();
    if (a > b) return;
    sample(a);
    int last = a;
    for (int h : hints) {
      for (int i : {h - 1, h}) {
        if (i <= last || i >= b) continue;
        sample(i);
        between(last, i);
        last = i;
      }
    }
    if (b != last) {
      sample(b);
      between(last, b);
    }
    std::sort(changes.begin(), changes.end());
  }
};

// Fills changes (and out at a and at the changes) for the line a..b.
template <class Position>
void lineColours(const Gradient& g, int a, int b, int base, Position position, uint32_t* out,
                 size_t* segs, const std::vector<int>& hints, std::vector<int>& changes) {
  LineColours<Position>{g, position, base, out, segs, changes}.resolve(a, b, hints);
}

// Writes n pixels of colour rgb with alpha rnd(alpha * k), 0 where that is 0;
// k = fadeT[|gx|] for gx = gx0, gx0 + 1, ... (the line lies on one side of
// the centre: gx0 >= 0, or gx0 + n - 1 < 0).
inline void fadeSpan(uint32_t* out, const float* fadeT, int gx0, int n, uint32_t alpha, uint32_t rgb) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 a = _mm_set1_ps(static_cast<float>(alpha)), big = _mm_set1_ps(8388608.0f);
  const __m128i top = _mm_set1_epi32(255), colour = _mm_set1_epi32(static_cast<int>(rgb));
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= n; i += 4) {
    const int gx = gx0 + i;
    __m128 k;
    if (gx >= 0) {
      k = _mm_loadu_ps(fadeT + gx);
    } else {
      // |gx| falls along the line: the four factors in reverse order.
      k = _mm_loadu_ps(fadeT + (-gx - 3));
      k = _mm_shuffle_ps(k, k, _MM_SHUFFLE(0, 1, 2, 3));
    }
    __m128i fa = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(a, k), big), big));
    // min(fa, 255) with SSE2's signed compare (fa is never negative).
    const __m128i over = _mm_cmpgt_epi32(fa, top);
    fa = _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, fa));
    const __m128i px = _mm_or_si128(colour, _mm_slli_epi32(fa, 24));
    const __m128i none = _mm_cmpeq_epi32(fa, zero);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_andnot_si128(none, px));
  }
#endif
  for (; i < n; ++i) {
    const float k = fadeT[static_cast<size_t>(std::abs(gx0 + i))];
    const uint32_t fa = std::min(255u, raster::rndPos(static_cast<float>(alpha) * k));
    out[i] = fa ? rgb | fa << 24 : 0;
  }
}

// The smallest squared distance n from a gradient's centre that its fade
// leaves visible (sqrt(n) / fadeRadius > 0.75 in single precision, which
// grows with n); maxN + 1 when none up to maxN is. 0 without a fade.
int64_t firstVisible(const Gradient& g, int64_t maxN) {
  if (!(g.fadeRadius > 0.0f)) return 0;
  int64_t lo = 0, hi = maxN + 1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo) / 2;
    if (std::sqrt(static_cast<float>(mid)) / g.fadeRadius > 0.75f) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

// fadeT[gx] = the fade factor at (gx, gy) for gx = from..to (gy >= 0).
// With SSE2 four at a time where the squared distances fit in 31 bits:
// its square root, division and conversions round exactly as the scalar
// ones do, so the factors are the same.
void fadeRow(const Gradient& g, int gy, int from, int to, float* fadeT) {
  int gx = from;
#if defined(__SSE2__)
  if (g.fadeRadius > 0.0f && to < 30000 && gy < 30000) {
    const __m128 radius = _mm_set1_ps(g.fadeRadius), start = _mm_set1_ps(0.75f);
    const __m128 four = _mm_set1_ps(4.0f), zero = _mm_setzero_ps();
    const __m128i gy2 = _mm_set1_epi32(gy * gy);
    for (; gx + 3 <= to; gx += 4) {
      const int n0 = gx * gx, n1 = (gx + 1) * (gx + 1), n2 = (gx + 2) * (gx + 2), n3 = (gx + 3) * (gx + 3);
      const __m128i n = _mm_add_epi32(_mm_set_epi32(n3, n2, n1, n0), gy2);
      const __m128 d = _mm_sqrt_ps(_mm_cvtepi32_ps(n));
      const __m128 k = _mm_mul_ps(_mm_sub_ps(_mm_div_ps(d, radius), start), four);
      _mm_storeu_ps(fadeT + gx, _mm_max_ps(k, zero));
    }
  }
#endif
  for (; gx <= to; ++gx) {
    const float d = std::sqrt(static_cast<float>(int64_t{gx} * gx + int64_t{gy} * gy));
    fadeT[static_cast<size_t>(gx)] = fadeFactor(g, d);
  }
}

}  // namespace

uint32_t gradientColour(const Gradient& g, float position) {
  return segmentColour(g, gradientSegment(g, position), position);
}

void fillDiscGradient(int image, int cx, int cy, int radius, const Gradient& g, int mode) {
  Image* im = raster::lookup(image);
  if (!im || radius < 0) return;
  const bool radial = g.kind != GradientConical;
  const int64_t r2 = int64_t{radius} * radius;
  const int maxGx = std::abs(cx - g.cx) + radius, maxGy = std::abs(cy - g.cy) + radius;
  const int64_t n0 = firstVisible(g, int64_t{maxGx} * maxGx + int64_t{maxGy} * maxGy);
  // Fades and radial colours depend only on |x - g.cx| and |y - g.cy|: they
  // are tables by |x - g.cx| for one row distance at a time (rows are taken
  // in pairs around the disc's centre, which share it when the centres agree).
  const size_t tableSize = static_cast<size_t>(maxGx) + 1;
  std::vector<float> fadeT(tableSize);
  std::vector<uint32_t> outT(radial ? tableSize : 0);
  std::vector<uint32_t> colours(std::max(tableSize, static_cast<size_t>(2 * radius + 1)));
  std::vector<size_t> segs(colours.size());
  std::vector<uint32_t> row(static_cast<size_t>(2 * radius + 1));  // a row's colours to blend
  int tableGy = -1, tableTo = -1;
  // Places of colour change of the conical lines last drawn above and below
  // the centre, left and right of it, and of the last radial table.
  std::vector<int> hints[2][2], changes, radialHints;
  for (int pair = 0; pair <= 2 * radius; ++pair) {
    const int dy = pair % 2 ? (pair + 1) / 2 : -(pair / 2);  // 0, 1, -1, 2, -2, ...
    const int y = cy + dy;
    if (y < 0 || y >= im->height) continue;
    const int h = static_cast<int>(raster::isqrt(r2 - int64_t{dy} * dy));
    const int x0 = std::max(cx - h, 0), x1 = std::min(cx + h, im->width - 1);
    if (x0 > x1) continue;
    const int gy = y - g.cy, agy = std::abs(gy);
    const int64_t rest = n0 - int64_t{agy} * agy;
    // |x - g.cx| from which pixels of this row are visible.
    const int gxFrom = static_cast<int>(std::min<int64_t>(
        rest <= 0 ? 0 : raster::isqrt(rest - 1) + 1, int64_t{maxGx} + 1));
    const int need = std::max(std::abs(x0 - g.cx), std::abs(x1 - g.cx));
    if (agy != tableGy || need > tableTo) {
      std::fill(fadeT.begin(), fadeT.begin() + std::min(gxFrom, need + 1), 0.0f);
      fadeRow(g, agy, gxFrom, need, fadeT.data());
      if (radial) {
        // The position grows with |x - g.cx| along the row.
        std::fill(outT.begin(), outT.begin() + std::min(gxFrom, need + 1), 0u);
        lineColours(g, gxFrom, need, 0, [&](int gx) {
          return radialPosition(g, std::sqrt(static_cast<float>(int64_t{gx} * gx + int64_t{agy} * agy)));
        }, colours.data(), segs.data(), radialHints, changes);
        radialHints = changes;
        uint32_t c = colours[static_cast<size_t>(std::min(gxFrom, need))];
        size_t next = 0;
        for (int gx = gxFrom; gx <= need; ++gx) {
          const size_t i = static_cast<size_t>(gx);
          if (next < changes.size() && changes[next] == gx) c = colours[static_cast<size_t>(changes[next++])];
          outT[i] = faded(c, fadeT[i]);
        }
      }
      tableGy = agy;
      tableTo = need;
    }
    uint32_t* p = im->pixels.data() + static_cast<size_t>(y) * im->width;
    const int32_t gcx = g.cx;
    if (radial) {
      if (mode == BlendCopy)
        for (int x = x0; x <= x1; ++x) p[x] = outT[static_cast<size_t>(std::abs(x - gcx))];
      else {
        for (int x = x0; x <= x1; ++x) row[static_cast<size_t>(x - x0)] = outT[static_cast<size_t>(std::abs(x - gcx))];
        raster::blendSpan(p + x0, row.data(), 1, x1 - x0 + 1, im->bits);
      }
      continue;
    }
    // Conical: the visible pixels left of the centre and from the centre on,
    // two lines along each of which the position is monotonic.
    if (mode == BlendCopy) std::fill(p + x0, p + x1 + 1, 0u);
    const int64_t lines[2][2] = {
        {x0, std::min<int64_t>(x1, gxFrom > 0 ? int64_t{gcx} - gxFrom : int64_t{gcx} - 1)},
        {std::max<int64_t>(x0, int64_t{gcx} + gxFrom), x1}};
    for (int side = 0; side < 2; ++side) {
      const auto& line = lines[side];
      if (line[0] > line[1]) continue;
      const int a = static_cast<int>(line[0]), b = static_cast<int>(line[1]);
      std::vector<int>& hint = hints[dy < 0][side];
      lineColours(g, a, b, x0, [&](int x) { return conicalPosition(x - gcx, gy); },
                  colours.data(), segs.data(), hint, changes);
      // Stretches of one colour: faded pixel by pixel unless transparent.
      // This line's changes are the hints of the next one.
      hint.swap(changes);
      for (size_t k = 0; k <= hint.size(); ++k) {
        const int from = k == 0 ? a : hint[k - 1];
        const int to = k < hint.size() ? hint[k] - 1 : b;
        const uint32_t c = colours[static_cast<size_t>(from - x0)];
        const uint32_t alpha = c >> 24, rgb = c & 0x00FFFFFFu;
        uint32_t* q = mode == BlendCopy ? p + from : row.data() + (from - x0);
        if (alpha == 0) {
          if (mode != BlendCopy) std::fill(q, q + (to - from + 1), 0u);
        } else {
          fadeSpan(q, fadeT.data(), from - gcx, to - from + 1, alpha, rgb);
        }
      }
      if (mode != BlendCopy)
        raster::blendSpan(p + a, row.data() + (a - x0), 1, b - a + 1, im->bits);
    }
  }
}

// ---- Anti-aliased primitives ---------------------------------------------

void fillDiscAA(int image, int cx, int cy, int r, uint32_t colour) {
  Image* im = raster::lookup(image);
  if (!im || r < 1) return;
  const float rf = static_cast<float>(r);
  for (int i = 1; i <= r; ++i)
    for (int j = 1; j <= r; ++j) {
      const float d = std::sqrt(static_cast<float>(i * i + j * j));
      uint32_t c;
      if (rf - 1.0f < d && d <= rf) c = raster::withCoverage(colour, rf - d);
      else if (d <= rf - 1.0f) c = colour;
      else continue;
      raster::plot(*im, cx + i, cy + j, c);
      raster::plot(*im, cx - i, cy + j, c);
      raster::plot(*im, cx + i, cy - j, c);
      raster::plot(*im, cx - i, cy - j, c);
    }
  for (int k = 1; k <= r - 1; ++k) {
    raster::plot(*im, cx + k, cy, colour);
    raster::plot(*im, cx - k, cy, colour);
    raster::plot(*im, cx, cy + k, colour);
    raster::plot(*im, cx, cy - k, colour);
  }
  raster::plot(*im, cx, cy, colour);
}

void drawRingAA(int image, int cx, int cy, int r, int w, uint32_t colour, int innerEdge) {
  Image* im = raster::lookup(image);
  if (!im || r < 1 || w < 1) return;
  w = std::min(w, r);
  const float rf = static_cast<float>(r), wf = static_cast<float>(w);
  for (int i = 1; i <= r; ++i)
    for (int j = 1; j <= r; ++j) {
      const float d = std::sqrt(static_cast<float>(i * i + j * j));
      uint32_t c;
      if (rf - 1.0f < d && d <= rf) c = raster::withCoverage(colour, 1.0f - std::fabs(rf - d - 1.0f));
      else if (innerEdge && rf - wf - 1.0f < d && d <= rf - wf)
        c = raster::withCoverage(colour, 1.0f - std::fabs(rf - wf - d));
      else if (rf - wf < d && d <= rf - 1.0f) c = colour;
      else continue;
      raster::plotOnce(*im, cx + i, cy + j, c);
      raster::plotOnce(*im, cx - i, cy + j, c);
      raster::plotOnce(*im, cx + i, cy - j, c);
      raster::plotOnce(*im, cx - i, cy - j, c);
    }
  for (int k = r - w; k <= r - 1; ++k) {
    raster::plotOnce(*im, cx + k, cy, colour);
    raster::plotOnce(*im, cx - k, cy, colour);
    raster::plotOnce(*im, cx, cy + k, colour);
    raster::plotOnce(*im, cx, cy - k, colour);
  }
}

namespace {

void segment(int image, int x, int y, int dx, int dy, int w, uint32_t colour, int once) {
  Image* im = raster::lookup(image);
  if (!im) return;
  const int sx = dx >= 0 ? 1 : -1, sy = dy >= 0 ? 1 : -1;
  dx = std::abs(dx);
  dy = std::abs(dy);
  const float hw = static_cast<float>(w) / 2.0f;
  const float len = std::sqrt(static_cast<float>(int64_t{dx} * dx + int64_t{dy} * dy));
  if (!(len > 0.0f)) return;
  const float cs = static_cast<float>(dx) / len;
  // sin(arccos(cs)), evaluated as sqrt(1 - cs^2) in double precision: the
  // same value without depending on the C library's trigonometry.
  const float sn = static_cast<float>(std::sqrt(1.0 - static_cast<double>(cs) * cs));
  // Only j near the axis can pass the v test: |j cs - i sn| <= hw + 0.5
  // gives an interval of j per column. It is widened well beyond the float
  // rounding of v (far below 0.01), and every pixel in it still takes the
  // exact test, so the scan finds the same pixels as the whole box. A
  // column almost along the axis (cs tiny) keeps the whole box.
  const double reach = static_cast<double>(hw) + 0.5 + 0.01;
  const bool narrow = cs > 1e-3f;
  for (int i = -w; i <= dx + w; ++i) {
    int jFrom = -w, jTo = dy + w;
    if (narrow) {
      const double mid = static_cast<double>(i) * sn;
      const double lo = std::floor((mid - reach) / cs) - 1, hi = std::ceil((mid + reach) / cs) + 1;
      if (lo > jFrom) jFrom = lo > jTo ? jTo + 1 : static_cast<int>(lo);
      if (hi < jTo) jTo = hi < jFrom ? jFrom - 1 : static_cast<int>(hi);
    }
    for (int j = jFrom; j <= jTo; ++j) {
      const float fi = static_cast<float>(i), fj = static_cast<float>(j);
      const float u = fi * cs + fj * sn;
      const float v = std::fabs(-fi * sn + fj * cs);
      if (v > hw + 0.5f) continue;
      float k = std::min(1.0f, hw - v + 0.5f);
      if (-1.0f < u && u < len + 1.0f) {
        if (u < 0.0f) k = k * (u + 1.0f);
        else if (u > len) k = k * (len - u + 1.0f);
      } else {
        k = 0.0f;
      }
      if (!(k > 0.0f)) continue;
      const uint32_t c = raster::withCoverage(colour, k);
      if (once) raster::plotOnce(*im, x + sx * i, y + sy * j, c);
      else raster::plot(*im, x + sx * i, y + sy * j, c);
    }
  }
}

}  // namespace

void drawSegmentAA(int image, int x, int y, int dx, int dy, int w, uint32_t colour) {
  segment(image, x, y, dx, dy, w, colour, 0);
}

void drawSegmentAAOnce(int image, int x, int y, int dx, int dy, int w, uint32_t colour) {
  segment(image, x, y, dx, dy, w, colour, 1);
}

void drawMarkIcon(int image, int kind) {
  if (kind == MarkCheck) {
    drawSegmentAAOnce(image, 2, 10, 6, 6, 4, 0xFF00FF00u);
    drawSegmentAAOnce(image, 17, 2, -9, 16, 4, 0xFF00FF00u);
  } else if (kind == MarkCross) {
    drawSegmentAAOnce(image, 2, 2, 15, 15, 4, 0xFF0000FFu);
    drawSegmentAAOnce(image, 17, 2, -15, 15, 4, 0xFF0000FFu);
  }
}

void fillChecker(int image, int x, int y, int w, int h, int cell, uint32_t colourA,
                 uint32_t colourB) {
  if (w < 1 || h < 1 || cell < 1) return;
  const int columns = (w + cell - 1) / cell;
  int t = 0;
  for (int j = 0; j < h;) {
    const int ch = j + cell < h ? cell : h - j;
    for (int i = 0; i < w;) {
      const int cw = i + cell < w ? cell : w - i;
      t = 1 - t;
      fillRect(image, x + i, y + j, cw, ch, t == 1 ? colourA : colourB, BlendAlpha);
      i += cw;
    }
    j += ch;
    if (columns % 2 == 0) t = 1 - t;
  }
}

int premultiplyImage(int image) {
  Image* im = raster::lookup(image);
  if (!im || im->bits != 32) return 0;
  float q[256];
  for (int a = 0; a < 256; ++a) q[a] = static_cast<float>(a) / 255.0f;
  for (uint32_t& px : im->pixels) {
    const uint32_t a = px >> 24;
    if (a == 255) continue;
    uint32_t out = a << 24;
    for (int shift = 0; shift < 24; shift += 8)
      out |= static_cast<uint32_t>(raster::rnd(static_cast<float>(raster::channel(px, shift)) * q[a]))
             << shift;
    px = out;
  }
  return 1;
}

void drawText(int image, int font, int x, int y, const std::string& text, uint32_t colour) {
  Image* im = raster::lookup(image);
  if (!im || text.empty() || (colour >> 24) == 0) return;
  raster::TextMask mask;
  if (!raster::renderTextMask(font, text, mask)) return;
  raster::blendTextMask(*im, x, y, mask, colour);
}

}  // namespace plat
