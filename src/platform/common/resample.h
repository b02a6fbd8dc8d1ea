// Band-limited rate conversion for the mixer: a windowed-sinc filter kept as
// a polyphase table, one table per pair of rates.
//
// The filter: an ideal low-pass (2c sinc(2c x)) under a Kaiser window
// (beta 7, about -70 dB side lobes), cut off at c = 0.45 cycles per input
// frame when the rate rises and at 0.45 cycles per output frame when it
// falls, so the images above the source's band (rising) or everything the
// output cannot carry (falling) is removed before it can alias.
// - Taps: 32 when the rate rises or stays; when it falls, 32 times the ratio
//   (a lower cutoff needs a longer filter for the same transition band),
//   capped at 512 so that an extreme ratio stays cheap; past the cap the
//   transition band widens instead. A rising rate keeps 32 taps whatever the
//   ratio, so even a 1 Hz source needs only 32 frames of history.
// - Phases: the position between two input frames is split into 256 steps;
//   the coefficients are interpolated linearly between the two nearest
//   phases, and every phase is scaled to a gain of exactly 1 at 0 Hz.
// - The filter is centred on the output position (it reads taps / 2 frames
//   ahead of it): the source is decoded ahead, so this costs no delay.
#pragma once
#include <cstdint>
#include <vector>

const int ResamplePhases = 256;
const int ResampleMaxTaps = 512;

struct ResampleTable {
  int inRate = 0;
  int outRate = 0;
  int taps = 0;  // even; tap k weighs input frame floor(t) - taps / 2 + 1 + k
  // (ResamplePhases + 1) rows of taps coefficients; row p is for the
  // position p / ResamplePhases past floor(t).
  std::vector<float> coefficients;
};

// Taps of the filter for a pair of rates (both >= 1).
int resampleTaps(int inRate, int outRate);
// Builds the table for a pair of different rates.
void buildResampleTable(ResampleTable& table, int inRate, int outRate);

// One output frame of channels (1 or 2) samples. in points at the first of
// the table's taps input frames (interleaved); the output lies frac / outRate
// of a frame (0 <= frac < outRate) after in's frame taps / 2 - 1.
inline void resampleFrame(const ResampleTable& table, const float* in, int channels, int64_t frac, float* out) {
  const int taps = table.taps;
  const int64_t scaled = frac * ResamplePhases;
  const int64_t phase = scaled / table.outRate;
  const float blend = static_cast<float>(scaled - phase * table.outRate) / static_cast<float>(table.outRate);
  const float* c0 = table.coefficients.data() + phase * taps;
  const float* c1 = c0 + taps;
  if (channels == 2) {
    float left = 0.0f, right = 0.0f;
    for (int k = 0; k < taps; ++k) {
      const float c = c0[k] + blend * (c1[k] - c0[k]);
      left += c * in[2 * k];
      right += c * in[2 * k + 1];
    }
    out[0] = left;
    out[1] = right;
  } else {
    float sum = 0.0f;
    for (int k = 0; k < taps; ++k) sum += (c0[k] + blend * (c1[k] - c0[k])) * in[k];
    out[0] = sum;
  }
}
