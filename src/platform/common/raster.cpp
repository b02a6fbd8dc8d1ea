// The drawing raster shared by every backend: the image store, pixel
// blending, plain and gradient fills, the anti-aliased primitives, image
// blits and premultiplication. Everything here is exact integer or IEEE
// single-precision arithmetic with correctly rounded square roots; the one
// call of the C library's trigonometry that decides a pixel is the conical
// gradient's atan2, in double precision, whose result is then rounded to
// single precision. (The conical fill's tan, sin and cos only say which
// pixels need that exact work, with margins far wider than the libraries'
// differences.) So every backend draws the same pixels.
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
      // Red, green and blue, written out so that every shift is a constant.
      auto quotient = [&](__m128i dch, __m128i sch) {
        const __m128 dc = _mm_cvtepi32_ps(_mm_and_si128(dch, mask));
        const __m128 sc = _mm_cvtepi32_ps(_mm_and_si128(sch, mask));
        return _mm_cvttps_epi32(_mm_div_ps(_mm_add_ps(_mm_mul_ps(dc, wd), _mm_mul_ps(sc, ws)), den));
      };
      out = _mm_or_si128(out, quotient(dv, sv));
      out = _mm_or_si128(out, _mm_slli_epi32(quotient(_mm_srli_epi32(dv, 8), _mm_srli_epi32(sv, 8)), 8));
      out = _mm_or_si128(out, _mm_slli_epi32(quotient(_mm_srli_epi32(dv, 16), _mm_srli_epi32(sv, 16)), 16));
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
  // The mask's columns that fall inside the image.
  const int64_t left = int64_t{x} + mask.left, top = int64_t{y} + mask.top;
  const int i0 = static_cast<int>(std::clamp<int64_t>(-left, 0, mask.width));
  const int i1 = static_cast<int>(std::clamp<int64_t>(image.width - left, 0, mask.width));
  if (i0 >= i1) return;
  std::vector<uint32_t> row(static_cast<size_t>(i1 - i0));
  for (int j = 0; j < mask.height; ++j) {
    const int64_t py = top + j;
    if (py < 0 || py >= image.height) continue;
    const uint8_t* cov = mask.coverage.data() + static_cast<size_t>(j) * mask.width;
    // a * c / 255 is never a half (255 is odd), so adding 127 rounds it;
    // coverage 0 gives alpha 0, which blending leaves alone.
    for (int i = i0; i < i1; ++i) row[static_cast<size_t>(i - i0)] = rgb | ((a * cov[i] + 127) / 255) << 24;
    uint32_t* line = image.pixels.data() + static_cast<size_t>(py) * image.width;
    blendSpan(line + (left + i0), row.data(), 1, i1 - i0, image.bits);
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

// A gradient's stops made ready for many lookups: per stretch between two
// stops its start, its length and each channel's start and rise as floats,
// so a colour costs what segmentColour does minus the repeated conversions.
// Channels that do not change along a stretch are copied: rnd(c0 + 0 * t)
// is c0 for every finite t, so segmentColour gives the same word.
struct Ramp {
  struct Stretch {
    float p0, span;
    uint32_t fixed;    // the channels that stay the same
    int count;         // channels that change, listed in shift/c0/dc
    int shift[4];
    float c0[4], dc[4];
  };
  std::vector<float> positions;
  std::vector<Stretch> stretches;  // stretch i lies between stops i - 1 and i
  uint32_t first = 0, last = 0;
};

Ramp makeRamp(const Gradient& g) {
  Ramp r;
  const size_t n = g.stops.size();
  if (n == 0) return r;
  r.first = g.stops[0].colour;
  r.last = g.stops[n - 1].colour;
  r.stretches.resize(n);
  for (size_t i = 0; i < n; ++i) {
    r.positions.push_back(g.stops[i].position);
    if (i == 0) continue;
    const GradientStop& s0 = g.stops[i - 1];
    const GradientStop& s1 = g.stops[i];
    Ramp::Stretch& st = r.stretches[i];
    st.p0 = s0.position;
    st.span = s1.position - s0.position;
    st.fixed = 0;
    st.count = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t c0 = raster::channel(s0.colour, shift), c1 = raster::channel(s1.colour, shift);
      if (c0 == c1) {
        st.fixed |= c0 << shift;
        continue;
      }
      st.shift[st.count] = shift;
      st.c0[st.count] = static_cast<float>(c0);
      st.dc[st.count] = static_cast<float>(c1) - static_cast<float>(c0);
      ++st.count;
    }
  }
  return r;
}

// gradientSegment on a ramp.
inline size_t rampSegment(const Ramp& r, float p) {
  size_t i = 0;
  while (i < r.positions.size() && r.positions[i] <= p) ++i;
  return i;
}

// segmentColour on a ramp: the same word for the same stretch and position.
inline uint32_t rampColour(const Ramp& r, size_t seg, float p) {
  if (seg == 0) return r.first;
  if (seg >= r.positions.size()) return r.last;
  const Ramp::Stretch& st = r.stretches[seg];
  const float t = (p - st.p0) / st.span;
  uint32_t out = st.fixed;
  for (int k = 0; k < st.count; ++k) {
    const int v = std::clamp(raster::rnd(st.c0[k] + st.dc[k] * t), 0, 255);
    out |= static_cast<uint32_t>(v) << st.shift[k];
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
template <class Colour>
struct LineColours {
  Colour colour;  // colour(i, c, seg): the colour and stretch of pixel i
  int base;
  uint32_t* out;
  size_t* segs;
  std::vector<int>& changes;

  void sample(int i) { colour(i, out[i - base], segs[i - base]); }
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
template <class Colour>
void lineColours(int a, int b, int base, Colour colour, uint32_t* out, size_t* segs,
                 const std::vector<int>& hints, std::vector<int>& changes) {
  LineColours<Colour>{colour, base, out, segs, changes}.resolve(a, b, hints);
}

// The exact colour and stretch of a ramp at position p.
inline void rampAt(const Ramp& r, float p, uint32_t& colour, size_t& seg) {
  seg = rampSegment(r, p);
  colour = rampColour(r, seg, p);
}

// Where a ramp's colour or stretch can change, for pixels placed by their
// real angle rather than by their position as conicalPosition rounds it. A
// stretch's colour is monotonic in the position, so it changes only where a
// varying channel's rounding does: c0 + dc t crosses a half
// (m + 0.5) at t = (m + 0.5 - c0) / dc. The float arithmetic of rampColour
// errs by less than 1e-4 of a channel step there (t within two roundings,
// each product and sum within 2^-24 of 256), which moves that place by less
// than 1e-4 span / |dc|. Stops, 0 and 1 are places of change too. Between
// two places, beyond their uncertainty, the colour and stretch are fixed:
// they are worked out once, at the middle.
struct RampEdges {
  // How far a pixel's position (a float, within 6e-8 of its real angle's
  // position) may lie from that real position, with room to spare.
  static constexpr double rough = 2e-7;
  std::vector<double> at, reach;         // places, ascending, and their uncertainty
  std::vector<uint32_t> colour;          // between at[k - 1] and at[k]: interval k
  std::vector<size_t> seg;
  std::vector<uint8_t> known;            // 0 where the bands leave no room
};

RampEdges makeEdges(const Ramp& r) {
  std::vector<std::pair<double, double>> places{{0.0, 0.0}, {1.0, 0.0}};
  for (float p : r.positions) places.push_back({p, 0.0});
  for (size_t i = 1; i < r.stretches.size(); ++i) {
    const Ramp::Stretch& st = r.stretches[i];
    for (int k = 0; k < st.count; ++k) {
      const double c0 = st.c0[k], dc = st.dc[k];
      const double step = static_cast<double>(st.span) / std::fabs(dc);
      const int lo = static_cast<int>(std::min(c0, c0 + dc)), hi = static_cast<int>(std::max(c0, c0 + dc));
      for (int m = lo; m < hi; ++m)
        places.push_back({st.p0 + (m + 0.5 - c0) / dc * st.span, 1e-4 * step + 1e-9});
    }
  }
  std::sort(places.begin(), places.end());
  RampEdges e;
  for (const auto& pl : places) {
    e.at.push_back(pl.first);
    e.reach.push_back(pl.second + RampEdges::rough);
  }
  const size_t n = e.at.size();
  e.colour.assign(n + 1, 0);
  e.seg.assign(n + 1, 0);
  e.known.assign(n + 1, 0);
  for (size_t k = 1; k < n; ++k) {
    const double lo = e.at[k - 1] + e.reach[k - 1], hi = e.at[k] - e.reach[k];
    if (lo < hi) {
      rampAt(r, static_cast<float>((lo + hi) / 2), e.colour[k], e.seg[k]);
      e.known[k] = 1;
    }
  }
  return e;
}

// A conical ramp's places of change as directions from the centre, by
// quadrant of the pixel offset (gx, gy) (0: both > 0, 1: gx < 0 < gy,
// 2: both < 0, 3: gy < 0 < gx). Within a quadrant the position grows with
// the angle A = atan2(gy, gx), and on a row the direction A is crossed at
// gx = gy cot A. A place's band of uncertainty, clamped to the quadrant, so
// becomes a stretch of gx on each row: pixels outside every stretch have the
// colour of their interval, pixels inside one are worked out exactly.
struct ConicalEdges {
  RampEdges e;
  struct Quadrant {
    size_t k0 = 0, k1 = 0;         // places whose band meets the quadrant
    std::vector<double> cotLo, cotHi;  // cot A at the band's lower and upper end, falling with k
  } q[4];
};

ConicalEdges makeConicalEdges(const Ramp& r) {
  ConicalEdges c;
  c.e = makeEdges(r);
  const RampEdges& e = c.e;
  constexpr double pi = 3.141592653589793;
  const double pf = static_cast<double>(3.1415927f);
  // The position of angle A, and back, in each quadrant (quadrant 2 lies
  // where conicalFromAngle adds 1).
  const double lowA[4] = {0, pi / 2, -pi, -pi / 2}, highA[4] = {pi / 2, pi, -pi / 2, 0};
  const double widest = e.reach.empty() ? 0.0 : *std::max_element(e.reach.begin(), e.reach.end());
  for (int q = 0; q < 4; ++q) {
    const double shift = q == 2 ? 1.0 : 0.0;
    const double r0 = (lowA[q] + pf / 2) / (2 * pf) + shift, r1 = (highA[q] + pf / 2) / (2 * pf) + shift;
    ConicalEdges::Quadrant& Q = c.q[q];
    // Every place whose band could meet the quadrant, by the widest band
    // (the places are in order, their bands are not); a band beyond an end
    // shrinks to that end, where no pixel lies.
    size_t k = 0;
    while (k < e.at.size() && e.at[k] + widest < r0) ++k;
    Q.k0 = k;
    while (k < e.at.size() && e.at[k] - widest <= r1) {
      const double lo = std::clamp(e.at[k] - e.reach[k], r0, r1), hi = std::clamp(e.at[k] + e.reach[k], r0, r1);
      // Beyond the quadrant's ends the band stops at its axes (cot 0 at the
      // vertical one, infinite at the horizontal one).
      auto cotAt = [&](double pos, bool atLow, bool atHigh) {
        // At a horizontal axis (A = 0 or +-pi) the lower end runs off to
        // gx / gy = +infinity and the upper one to -infinity; at a vertical
        // axis cot is 0. A large finite value stands for infinity.
        const double edge = atLow ? lowA[q] : highA[q];
        if (atLow || atHigh) {
          if (edge == 0 || edge == pi || edge == -pi) return atLow ? 1e300 : -1e300;
          return 0.0;
        }
        const double a = (pos - shift) * (2 * pf) - pf / 2;
        return std::cos(a) / std::sin(a);
      };
      const double wide = (hi - lo) * pf;  // half the band's width as an angle
      const double mid = ((lo + hi) / 2 - shift) * (2 * pf) - pf / 2;
      const double c0 = 1 / std::tan(mid);
      if (lo > r0 && hi < r1 && wide < 1e-3 && wide * std::fabs(c0) < 0.05) {
        // Over the band |sin| stays above 0.94 |sin mid|, so gx = gy cot A
        // moves by at most 1.14 |gy| (1 + cot^2) per radian: twice that
        // bounds the band without two more cotangents.
        const double w = 2 * (1 + c0 * c0) * wide;
        Q.cotLo.push_back(c0 + w);
        Q.cotHi.push_back(c0 - w);
      } else {
        Q.cotLo.push_back(cotAt(lo, lo == r0, lo == r1));
        Q.cotHi.push_back(cotAt(hi, hi == r0, hi == r1));
      }
      ++k;
    }
    Q.k1 = k;
    // The walk over a row needs the stretches in the order of the places,
    // at both ends: cot falls as the angle grows, so each end is made to
    // fall with k by widening bands (which only adds exact pixels).
    const size_t m = Q.cotLo.size();
    std::vector<double> high(m), low(m);
    for (size_t j = 0; j < m; ++j) {
      high[j] = std::max(Q.cotLo[j], Q.cotHi[j]);
      low[j] = std::min(Q.cotLo[j], Q.cotHi[j]);
    }
    for (size_t j = m; j-- > 1;) high[j - 1] = std::max(high[j - 1], high[j]);
    for (size_t j = 1; j < m; ++j) low[j] = std::min(low[j], low[j - 1]);
    Q.cotLo.swap(high);
    Q.cotHi.swap(low);
  }
  return c;
}

// The colours of the conical line gx = g0..g1 on row gy (gy != 0, gx of
// one sign, not 0) as runs: emit(from, to, colour) for ascending pieces of
// gx, in the order of growing position. exact(gx) gives a pixel's colour.
template <class Exact, class Emit>
void conicalRuns(const ConicalEdges& c, int gy, int g0, int g1, Exact exact, Emit emit) {
  const int q = gy > 0 ? (g0 > 0 ? 0 : 1) : (g0 < 0 ? 2 : 3);
  const ConicalEdges::Quadrant& Q = c.q[q];
  const RampEdges& e = c.e;
  // Growing position: gx falls in quadrants 0 and 1, rises in 2 and 3.
  const bool up = q >= 2;
  const double fy = static_cast<double>(gy);
  // Place k's stretch of gx on this row, widened for the rounding of cot.
  auto band = [&](size_t k, double& lo, double& hi) {
    const double a = fy * Q.cotLo[k - Q.k0], b = fy * Q.cotHi[k - Q.k0];
    // Only where it lies against the line matters: kept near it, so that
    // the conversions to integers stay in range.
    lo = std::clamp(std::min(a, b), g0 - 2.0, g1 + 2.0);
    hi = std::clamp(std::max(a, b), g0 - 2.0, g1 + 2.0);
    lo -= 1e-9 * (1 + std::fabs(lo));
    hi += 1e-9 * (1 + std::fabs(hi));
  };
  // Pixels not yet coloured, in the order of growing position.
  int next = up ? g0 : g1;
  auto left = [&]() { return up ? next <= g1 : next >= g0; };
  // The first place from k on whose stretch does not lie wholly before
  // next. Several places often fall within one pixel; the search gallops
  // over them.
  auto firstAhead = [&](size_t k) {
    auto behind = [&](size_t j) {
      double lo, hi;
      band(j, lo, hi);
      return up ? hi < next : lo > next;
    };
    size_t step = 1, lo = k, hi = k;
    while (hi < Q.k1 && behind(hi)) {
      lo = hi + 1;
      hi = std::min(Q.k1, hi + step);
      step *= 2;
    }
    while (lo < hi) {
      const size_t mid = lo + (hi - lo) / 2;
      if (behind(mid)) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  };
  // Colours the pixels before limit (exclusive, in walking order) with the
  // colour of interval k, or exactly when that is not known.
  auto fill = [&](int64_t limit, size_t k) {
    int64_t last = up ? std::min<int64_t>(limit - 1, g1) : std::max<int64_t>(limit + 1, g0);
    if (up ? last < next : last > next) return;
    const int l = static_cast<int>(last);
    if (k < e.known.size() && e.known[k]) {
      if (up) emit(next, l, e.colour[k]);
      else emit(l, next, e.colour[k]);
    } else {
      for (int x = next; up ? x <= l : x >= l; x += up ? 1 : -1) emit(x, x, exact(x));
    }
    next = up ? l + 1 : l - 1;
  };
  size_t k = firstAhead(Q.k0);
  while (left()) {
    if (k >= Q.k1) break;
    double lo, hi;
    band(k, lo, hi);
    if (up) {
      if (lo > g1) break;
      fill(static_cast<int64_t>(std::ceil(lo)), k);
      // Pixels inside the stretch.
      const int64_t last = std::min<int64_t>(static_cast<int64_t>(std::floor(hi)), g1);
      for (; next <= last; ++next) emit(next, next, exact(next));
    } else {
      if (hi < g0) break;
      fill(static_cast<int64_t>(std::floor(hi)), k);
      const int64_t last = std::max<int64_t>(static_cast<int64_t>(std::ceil(lo)), g0);
      for (; next >= last; --next) emit(next, next, exact(next));
    }
    k = firstAhead(k + 1);
  }
  if (left()) fill(up ? int64_t{g1} + 1 : int64_t{g0} - 1, k);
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
  const Ramp ramp = makeRamp(g);
  const ConicalEdges edges = radial ? ConicalEdges{} : makeConicalEdges(ramp);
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
  struct Run {
    int from, to;
    uint32_t colour;
  };
  std::vector<Run> runs;  // a conical line's runs of one colour, ascending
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
        lineColours(gxFrom, need, 0, [&](int gx, uint32_t& c, size_t& seg) {
          rampAt(ramp, radialPosition(g, std::sqrt(static_cast<float>(int64_t{gx} * gx + int64_t{agy} * agy))), c, seg);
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
      auto exact = [&](int gx) {
        uint32_t c = 0;
        size_t seg = 0;
        rampAt(ramp, conicalPosition(gx, gy), c, seg);
        return c;
      };
      if (gy == 0) {
        // Along the horizontal axis the position is the same everywhere.
        lineColours(a, b, x0, [&](int x, uint32_t& c, size_t& seg) {
          rampAt(ramp, conicalPosition(x - gcx, gy), c, seg);
        }, colours.data(), segs.data(), hint, changes);
      } else {
        // Runs of one colour from the places of change, then the line's
        // changes from them (the pixel on the vertical axis on its own).
        runs.clear();
        int g0 = a - gcx;
        const int g1 = b - gcx;
        if (g0 == 0) {
          runs.push_back({0, 0, exact(0)});
          ++g0;
        }
        const size_t mark = runs.size();
        if (g0 <= g1) {
          conicalRuns(edges, gy, g0, g1, exact, [&](int from, int to, uint32_t c) {
            runs.push_back({from, to, c});
          });
          if (gy > 0) std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(mark), runs.end());
        }
        changes.clear();
        uint32_t last = runs.front().colour;
        colours[static_cast<size_t>(a - x0)] = last;
        for (const Run& r : runs) {
          if (r.colour == last) continue;
          last = r.colour;
          changes.push_back(r.from + gcx);
          colours[static_cast<size_t>(r.from + gcx - x0)] = last;
        }
      }
      // Stretches of one colour: faded pixel by pixel unless transparent.
      // Blending leaves a pixel under a transparent one as it is, so only
      // the runs between transparent stretches are blended.
      // This line's changes are the hints of the next one.
      hint.swap(changes);
      int run = -1;  // start of the run waiting to be blended
      for (size_t k = 0; k <= hint.size(); ++k) {
        const int from = k == 0 ? a : hint[k - 1];
        const int to = k < hint.size() ? hint[k] - 1 : b;
        const uint32_t c = colours[static_cast<size_t>(from - x0)];
        const uint32_t alpha = c >> 24, rgb = c & 0x00FFFFFFu;
        if (alpha == 0) {
          if (run >= 0) raster::blendSpan(p + run, row.data() + (run - x0), 1, from - run, im->bits);
          run = -1;
          continue;
        }
        uint32_t* q = mode == BlendCopy ? p + from : row.data() + (from - x0);
        fadeSpan(q, fadeT.data(), from - gcx, to - from + 1, alpha, rgb);
        if (mode != BlendCopy && run < 0) run = from;
      }
      if (run >= 0) raster::blendSpan(p + run, row.data() + (run - x0), 1, b - run + 1, im->bits);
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

// Coverage of the segment's pixel at (i, j) of its mirrored box, 0 outside.
inline float segmentCoverage(float fi, float fj, float cs, float sn, float hw, float len) {
  const float u = fi * cs + fj * sn;
  const float v = std::fabs(-fi * sn + fj * cs);
  if (v > hw + 0.5f) return 0.0f;
  float k = std::min(1.0f, hw - v + 0.5f);
  if (-1.0f < u && u < len + 1.0f) {
    if (u < 0.0f) k = k * (u + 1.0f);
    else if (u > len) k = k * (len - u + 1.0f);
  } else {
    k = 0.0f;
  }
  return k;
}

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
  // Each pixel is plotted once and on its own, so the box is scanned row by
  // row, which keeps the pixels of a row together in memory. Only i near
  // the axis can pass the v test: |j cs - i sn| <= hw + 0.5 gives an
  // interval of i per row. It is widened well beyond the float rounding of
  // v (far below 0.01), and every pixel in it still takes the exact test, so
  // the scan finds the same pixels as the whole box. A row almost along the
  // axis (sn tiny) keeps the whole box.
  const double reach = static_cast<double>(hw) + 0.5 + 0.01;
  const bool narrow = sn > 1e-3f;
  std::vector<uint32_t> row;
  for (int j = -w; j <= dy + w; ++j) {
    const int py = y + sy * j;
    if (py < 0 || py >= im->height) continue;
    int iFrom = -w, iTo = dx + w;
    if (narrow) {
      const double mid = static_cast<double>(j) * cs;
      const double lo = std::floor((mid - reach) / sn) - 1, hi = std::ceil((mid + reach) / sn) + 1;
      if (lo > iFrom) iFrom = lo > iTo ? iTo + 1 : static_cast<int>(lo);
      if (hi < iTo) iTo = hi < iFrom ? iFrom - 1 : static_cast<int>(hi);
    }
    // Only the i whose pixel lies inside the image.
    const int64_t edge0 = sx > 0 ? -int64_t{x} : int64_t{x} - (im->width - 1);
    const int64_t edge1 = sx > 0 ? int64_t{im->width} - 1 - x : x;
    iFrom = static_cast<int>(std::max<int64_t>(iFrom, edge0));
    iTo = static_cast<int>(std::min<int64_t>(iTo, edge1));
    if (iFrom > iTo) continue;
    const float fj = static_cast<float>(j);
    uint32_t* line = im->pixels.data() + static_cast<size_t>(py) * im->width;
    if (once) {
      for (int i = iFrom; i <= iTo; ++i) {
        const float k = segmentCoverage(static_cast<float>(i), fj, cs, sn, hw, len);
        if (!(k > 0.0f)) continue;
        const uint32_t c = raster::withCoverage(colour, k);
        uint32_t& d = line[x + sx * i];
        if (d != c) raster::blendInto(d, c, im->bits);
      }
      continue;
    }
    // The row's colours in memory order, 0 (left alone) where k is 0.
    const int n = iTo - iFrom + 1;
    row.assign(static_cast<size_t>(n), 0u);
    int i = iFrom;
#if defined(__SSE2__)
    // Four pixels at a time, with the same single-precision operations in
    // the same order as segmentCoverage and withCoverage.
    {
      const __m128 vcs = _mm_set1_ps(cs), vsn = _mm_set1_ps(sn);
      const __m128 fjsn = _mm_set1_ps(fj * sn), fjcs = _mm_set1_ps(fj * cs);
      const __m128 edge = _mm_set1_ps(hw + 0.5f), vhw = _mm_set1_ps(hw), half = _mm_set1_ps(0.5f);
      const __m128 one = _mm_set1_ps(1.0f), minus1 = _mm_set1_ps(-1.0f), zero = _mm_setzero_ps();
      const __m128 vlen = _mm_set1_ps(len), end = _mm_set1_ps(len + 1.0f);
      const __m128 sign = _mm_set1_ps(-0.0f), big = _mm_set1_ps(8388608.0f);
      const __m128 alpha = _mm_set1_ps(static_cast<float>(colour >> 24));
      const __m128i full = _mm_set1_epi32(static_cast<int>(colour));
      const __m128i rgb = _mm_set1_epi32(static_cast<int>(colour & 0x00FFFFFFu));
      for (; i + 3 <= iTo; i += 4) {
        const __m128 fi = _mm_cvtepi32_ps(_mm_setr_epi32(i, i + 1, i + 2, i + 3));
        const __m128 u = _mm_add_ps(_mm_mul_ps(fi, vcs), fjsn);
        const __m128 v = _mm_andnot_ps(sign, _mm_add_ps(_mm_mul_ps(_mm_xor_ps(fi, sign), vsn), fjcs));
        const __m128 near = _mm_cmple_ps(v, edge);
        __m128 k = _mm_min_ps(_mm_add_ps(_mm_sub_ps(vhw, v), half), one);
        const __m128 before = _mm_cmplt_ps(u, zero), after = _mm_cmpgt_ps(u, vlen);
        const __m128 kb = _mm_mul_ps(k, _mm_add_ps(u, one));
        const __m128 ka = _mm_mul_ps(k, _mm_add_ps(_mm_sub_ps(vlen, u), one));
        k = _mm_or_ps(_mm_and_ps(before, kb), _mm_andnot_ps(before, k));
        k = _mm_or_ps(_mm_and_ps(after, ka), _mm_andnot_ps(after, k));
        const __m128 inside = _mm_and_ps(_mm_cmplt_ps(minus1, u), _mm_cmplt_ps(u, end));
        const __m128 shown = _mm_and_ps(_mm_and_ps(near, inside), _mm_cmpgt_ps(k, zero));
        if (_mm_movemask_ps(shown) == 0) continue;
        // Alpha rnd(A k) where k < 1 (never above A, so never above 255).
        const __m128i a = _mm_cvttps_epi32(_mm_sub_ps(_mm_add_ps(_mm_mul_ps(alpha, k), big), big));
        const __m128i partial = _mm_or_si128(rgb, _mm_slli_epi32(a, 24));
        const __m128i whole = _mm_castps_si128(_mm_cmpge_ps(k, one));
        __m128i out = _mm_or_si128(_mm_and_si128(whole, full), _mm_andnot_si128(whole, partial));
        out = _mm_and_si128(out, _mm_castps_si128(shown));
        if (sx > 0) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row.data() + (i - iFrom)), out);
        } else {
          out = _mm_shuffle_epi32(out, _MM_SHUFFLE(0, 1, 2, 3));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row.data() + (iTo - i - 3)), out);
        }
      }
    }
#endif
    for (; i <= iTo; ++i) {
      const float k = segmentCoverage(static_cast<float>(i), fj, cs, sn, hw, len);
      if (!(k > 0.0f)) continue;
      row[static_cast<size_t>(sx > 0 ? i - iFrom : iTo - i)] = raster::withCoverage(colour, k);
    }
    const int left = sx > 0 ? x + iFrom : x - iTo;
    raster::blendSpan(line + left, row.data(), 1, n, im->bits);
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

}  // namespace plat

namespace raster {

namespace {

// rnd(c * a / 255) without a division: exact for every product of two bytes
// (and the same as the single-precision rule, whose products never come
// within float error of a half).
inline uint32_t mulDiv255(uint32_t c, uint32_t a) {
  const uint32_t t = c * a + 128;
  return (t + (t >> 8)) >> 8;
}

}  // namespace

// A frame of the dial is premultiplied every second, from a cold cache: four
// pixels at a time with SSE2, in 16-bit lanes, alpha's own lane multiplied
// by 255 so that it stays. Alpha 0 gives 0 and alpha 255 the pixel itself.
int premultiply(Image& image, uint32_t* swapped) {
  if (image.bits != 32) return 0;
  uint32_t* px = image.pixels.data();
  const size_t n = image.pixels.size();
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(128);
  // 255 in the alpha lane of each pixel, 0 elsewhere; the alpha itself goes
  // to the three colour lanes.
  const __m128i alphaLane = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
  const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  const __m128i alphaGreen = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
  const __m128i redBlue = _mm_set1_epi32(0x00FF00FF);
  auto two = [&](__m128i v) {
    __m128i a = _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 3, 3));
    a = _mm_or_si128(_mm_and_si128(a, colourLanes), alphaLane);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(v, a), half);
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + i));
    const __m128i lo = two(_mm_unpacklo_epi8(v, zero));
    const __m128i hi = two(_mm_unpackhi_epi8(v, zero));
    const __m128i out = _mm_packus_epi16(lo, hi);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(px + i), out);
    if (swapped) {
      const __m128i rb = _mm_and_si128(out, redBlue);
      const __m128i turned = _mm_or_si128(_mm_and_si128(out, alphaGreen),
                                          _mm_or_si128(_mm_slli_epi32(rb, 16), _mm_srli_epi32(rb, 16)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(swapped + i), turned);
    }
  }
#endif
  for (; i < n; ++i) {
    const uint32_t p = px[i], a = p >> 24;
    const uint32_t r = mulDiv255(p & 0xFF, a), g = mulDiv255((p >> 8) & 0xFF, a),
                   b = mulDiv255((p >> 16) & 0xFF, a);
    px[i] = (a << 24) | (b << 16) | (g << 8) | r;
    if (swapped) swapped[i] = (a << 24) | (r << 16) | (g << 8) | b;
  }
  return 1;
}

}  // namespace raster

namespace plat {

int premultiplyImage(int image) {
  Image* im = raster::lookup(image);
  return im ? raster::premultiply(*im, nullptr) : 0;
}

void drawText(int image, int font, int x, int y, const std::string& text, uint32_t colour) {
  Image* im = raster::lookup(image);
  if (!im || text.empty() || (colour >> 24) == 0) return;
  raster::TextMask mask;
  if (!raster::renderTextMask(font, text, mask)) return;
  raster::blendTextMask(*im, x, y, mask, colour);
}

}  // namespace plat
