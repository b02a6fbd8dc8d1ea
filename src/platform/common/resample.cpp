// Filter tables of the rate conversion; see resample.h for the design.
#include "platform/common/resample.h"

#include <cmath>

namespace {

const double KaiserBeta = 7.0;
const int TapsAtUnity = 32;

// Modified Bessel function of the first kind, order 0 (power series).
double besselI0(double x) {
  const double q = x * x / 4.0;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k < 60; ++k) {
    // Each term is q^k / (k!)^2, built from the one before; for the largest x used here, 7, q is
    // 12.25 and the terms shrink from k = 4 on.
    term *= q / (static_cast<double>(k) * k);
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

}  // namespace

int resampleTaps(int inRate, int outRate) {
  if (inRate <= outRate) return TapsAtUnity;
  const double wanted = std::ceil(TapsAtUnity * static_cast<double>(inRate) / outRate);
  // The cap is tested while the value is still a double, so an extreme ratio cannot overflow the
  // int.
  int taps = wanted > ResampleMaxTaps ? ResampleMaxTaps : static_cast<int>(wanted);
  // Taps must be even for half to be exact: 48000 to 44100 gives 34.83, rounded up to 35, then 36.
  taps += taps & 1;
  return taps > ResampleMaxTaps ? ResampleMaxTaps : taps;
}

void buildResampleTable(ResampleTable& table, int inRate, int outRate) {
  const int taps = resampleTaps(inRate, outRate);
  const int half = taps / 2;
  // Cutoff in cycles per input frame.
  const double cutoff = 0.45 * (outRate < inRate ? static_cast<double>(outRate) / inRate : 1.0);
  const double pi = 3.14159265358979323846;
  const double windowScale = 1.0 / besselI0(KaiserBeta);
  table.inRate = inRate;
  table.outRate = outRate;
  table.taps = taps;
  // The extra row lets resampleFrame read row phase + 1 even at phase 255.
  table.coefficients.assign(static_cast<size_t>(ResamplePhases + 1) * taps, 0.0f);
  std::vector<double> row(static_cast<size_t>(taps));
  for (int p = 0; p <= ResamplePhases; ++p) {
    const double offset = static_cast<double>(p) / ResamplePhases;
    double sum = 0.0;
    for (int k = 0; k < taps; ++k) {
      // Distance of the tap's input frame from the output position.
      const double x = (k - half + 1) - offset;
      const double u = x / half;
      // At p = 0 the last tap has u = 1, and at p = 256 the first has u = -1; both weigh 0.
      const double w = u * u < 1.0 ? besselI0(KaiserBeta * std::sqrt(1.0 - u * u)) * windowScale : 0.0;
      const double arg = 2.0 * cutoff * x;
      // x is 0 at p = 0, k = half - 1, where the quotient would be 0 / 0.
      const double sinc = std::fabs(arg) < 1e-12 ? 1.0 : std::sin(pi * arg) / (pi * arg);
      row[k] = 2.0 * cutoff * sinc * w;
      sum += row[k];
    }
    float* out = table.coefficients.data() + static_cast<size_t>(p) * taps;
    for (int k = 0; k < taps; ++k) out[k] = static_cast<float>(row[k] / sum);
  }
}
