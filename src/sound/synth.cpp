// Sound synthesizer: generator, finishing and the WAV writer.
//
// Precision: parameters are floats; values derived from them when the
// generator is reset are computed in double and stored with the width of the
// state field. The per-sample and per-sub-sample arithmetic on float fields
// stays in float, on double fields in double. The one transcendental, sin, is
// evaluated in double and rounded to float: the nearest float, whichever C
// library the program is built with.
#include "sound/synth.h"

#include <cmath>
#include <cstring>

#include "base/random.h"

namespace {

const float Pi = 3.1415927f;

// Truncates toward zero into the int32 range; NaN gives 0. Parameter blocks
// from the table never come near the limits, but a conversion must not be
// undefined for any block.
int32_t truncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483647.0) return -2147483647;
  return static_cast<int32_t>(v);
}

// v limited to low..high.
float clampFloat(float v, float low, float high) {
  if (v < low) return low;
  if (v > high) return high;
  return v;
}

// A noise value in -1..+1 from a random integer 0..10000.
float noiseValue() { return static_cast<float>(randomInt(0, 10000) / 10000.0 * 2.0 - 1.0); }

// v squared and cubed (the cube keeps the sign).
double square(double v) { return v * v; }
double cube(double v) { return v * v * v; }

// Position within the current stage, 0..1; a stage of length zero is always
// at its start (its only sample has time 0).
float stageFraction(int32_t time, int32_t length) {
  if (length <= 0) return 0.0f;
  return static_cast<float>(time) / static_cast<float>(length);
}

// Sine values of the current period, computed on first use. A sine sound
// without vibrato keeps its period for many samples, and sin is by far the
// most expensive step of the oscillator; the cached value is the same one
// the direct computation gives.
struct SineCache {
  std::vector<float> values;
  std::vector<uint32_t> stamps;  // entry valid when equal to generation
  int32_t period;
  uint32_t generation;
};

// Largest period whose sine values are cached (the periods of the stored
// sounds stay below 160,000 sub-samples).
constexpr int32_t SineCacheLimit = 1 << 18;

// The sine oscillator's value at phase.
float sineAt(int32_t phase, float periodF) {
  const float position = static_cast<float>(phase) / periodF;
  return static_cast<float>(std::sin(static_cast<double>(position * 2.0f * Pi)));
}

// Filter and effect state carried from one sub-sample to the next.
struct SubSampleState {
  int32_t phase;
  int32_t write;
  float lowPassValue;
  float lowPassVelocity;
  float lowPassCoefficient;
  float highPassValue;
};

// The sub-samples of one output sample, specialised per oscillator
// shape and low-pass mode; returns their sum.
template <int Shape, int LowPassOn>
float runSubSamples(SynthState& s, int subSamples, SineCache* cache) {
  const int32_t period = s.period;
  const float periodF = static_cast<float>(period);
  const float duty = s.duty;
  const float envelope = s.envelopeLevel;
  const float lowPassFactor = s.lowPassFactor;
  const float lowPassDamping = s.lowPassDamping;
  const float highPassCoefficient = s.highPassCoefficient;
  const int32_t phaserDelay = s.phaserDelay;
  float* const phaser = s.phaserBuffer;
  float* sineValues = nullptr;
  uint32_t* sineStamps = nullptr;
  uint32_t sineGeneration = 0;
  if (Shape == WaveSine && cache && period <= SineCacheLimit) {
    if (cache->period != period) {
      cache->period = period;
      ++cache->generation;
      if (cache->values.size() < static_cast<size_t>(period)) {
        cache->values.resize(period);
        cache->stamps.resize(period, 0);
      }
    }
    sineValues = cache->values.data();
    sineStamps = cache->stamps.data();
    sineGeneration = cache->generation;
  }
  SubSampleState t = {s.phase, s.phaserWrite, s.lowPassValue, s.lowPassVelocity, s.lowPassCoefficient,
                      s.highPassValue};
  float sum = 0.0f;
  for (int i = 0; i < subSamples; ++i) {
    ++t.phase;
    if (t.phase >= period) {
      t.phase %= period;
      if (Shape == WaveNoise)
        for (int k = 0; k < NoiseSize; ++k) s.noiseBuffer[k] = noiseValue();
    }
    float value = 0.0f;
    if (Shape == WaveSquare) {
      value = static_cast<float>(t.phase) / periodF < duty ? 0.5f : -0.5f;
    } else if (Shape == WaveSawtooth) {
      value = 1.0f - 2.0f * (static_cast<float>(t.phase) / periodF);
    } else if (Shape == WaveSine) {
      if (sineValues) {
        if (sineStamps[t.phase] != sineGeneration) {
          sineValues[t.phase] = sineAt(t.phase, periodF);
          sineStamps[t.phase] = sineGeneration;
        }
        value = sineValues[t.phase];
      } else {
        value = sineAt(t.phase, periodF);
      }
    } else if (Shape == WaveNoise) {
      value = s.noiseBuffer[static_cast<int64_t>(t.phase) * NoiseSize / period];
    }
    // low-pass
    const float previous = t.lowPassValue;
    t.lowPassCoefficient = clampFloat(t.lowPassCoefficient * lowPassFactor, 0.0f, 0.1f);
    if (LowPassOn) {
      t.lowPassVelocity += (value - t.lowPassValue) * t.lowPassCoefficient;
      t.lowPassVelocity -= t.lowPassVelocity * lowPassDamping;
    } else {
      t.lowPassValue = value;
      t.lowPassVelocity = 0.0f;
    }
    t.lowPassValue += t.lowPassVelocity;
    // high-pass
    t.highPassValue += t.lowPassValue - previous;
    t.highPassValue -= t.highPassValue * highPassCoefficient;
    value = t.highPassValue;
    // phaser
    phaser[t.write & (PhaserSize - 1)] = value;
    value += phaser[(t.write - phaserDelay + PhaserSize) & (PhaserSize - 1)];
    t.write = (t.write + 1) & (PhaserSize - 1);
    sum += value * envelope;
  }
  s.phase = t.phase;
  s.phaserWrite = t.write;
  s.lowPassValue = t.lowPassValue;
  s.lowPassVelocity = t.lowPassVelocity;
  s.lowPassCoefficient = t.lowPassCoefficient;
  s.highPassValue = t.highPassValue;
  return sum;
}

// runSubSamples for one shape, with or without the low-pass.
template <int Shape>
float runSubSamplesOfShape(SynthState& s, int lowPassOn, int subSamples, SineCache* cache) {
  return lowPassOn ? runSubSamples<Shape, 1>(s, subSamples, cache) : runSubSamples<Shape, 0>(s, subSamples, cache);
}

// One output sample (steps 1 to 13); returns 0 when the sound has ended.
inline int nextSample(SynthState& s, const SynthParams& p, float& out, SineCache* cache) {
  // 1. periodic restart
  ++s.repeatTime;
  if (s.repeatLimit != 0 && s.repeatTime >= s.repeatLimit) {
    s.repeatTime = 0;
    resetGenerator(s, p, 1);
  }
  // 2. the one pitch jump
  ++s.arpeggioTime;
  if (s.arpeggioLimit != 0 && s.arpeggioTime >= s.arpeggioLimit) {
    s.arpeggioLimit = 0;
    s.periodExact *= s.arpeggioFactor;
  }
  // 3. slide
  s.slide += s.slideChange;
  s.periodExact *= s.slide;
  // 4. lowest pitch
  if (s.periodExact > s.periodLimit) {
    s.periodExact = s.periodLimit;
    if (p.frequencyLimit > 0.0f) {
      s.playing = 0;
      return 0;
    }
  }
  // 5. vibrato
  float workingPeriod = static_cast<float>(s.periodExact);
  if (s.vibratoAmount > 0.0f) {
    s.vibratoPhase += s.vibratoStep;
    workingPeriod = static_cast<float>(
        s.periodExact * (1.0 + std::sin(static_cast<double>(s.vibratoPhase)) * s.vibratoAmount));
  }
  // 6. period
  s.period = truncToInt(workingPeriod);
  if (s.period < 8) s.period = 8;
  // 7. duty
  s.duty = clampFloat(s.duty + s.dutyStep, 0.0f, 0.5f);
  // 8. envelope stage
  ++s.envelopeTime;
  if (s.envelopeTime > s.stageLength[s.envelopeStage]) {
    s.envelopeTime = 0;
    ++s.envelopeStage;
    if (s.envelopeStage == 3) {
      s.playing = 0;
      return 0;
    }
  }
  // 9. envelope level
  const float fraction = stageFraction(s.envelopeTime, s.stageLength[s.envelopeStage]);
  if (s.envelopeStage == 0)
    s.envelopeLevel = fraction;
  else if (s.envelopeStage == 1)
    s.envelopeLevel = 1.0f + (1.0f - fraction) * 2.0f * p.sustainPunch;
  else
    s.envelopeLevel = 1.0f - fraction;
  // 10. phaser delay
  s.phaserPosition += s.phaserStep;
  s.phaserDelay = truncToInt(s.phaserPosition);
  if (s.phaserDelay < 0) s.phaserDelay = -s.phaserDelay;
  if (s.phaserDelay > PhaserSize - 1) s.phaserDelay = PhaserSize - 1;
  // 11. high-pass sweep
  if (s.highPassFactor != 0.0f)
    s.highPassCoefficient = clampFloat(s.highPassCoefficient * s.highPassFactor, 0.00001f, 0.1f);
  // 12. sub-samples
  const int subSamples = (p.subSampleCount < 0 ? 0 : p.subSampleCount) + 1;
  const int lowPassOn = p.lowPassCutoff != 1.0f;
  float sum = 0.0f;
  switch (p.waveShape) {
    case WaveSquare:
      sum = runSubSamplesOfShape<WaveSquare>(s, lowPassOn, subSamples, cache);
      break;
    case WaveSawtooth:
      sum = runSubSamplesOfShape<WaveSawtooth>(s, lowPassOn, subSamples, cache);
      break;
    case WaveSine:
      sum = runSubSamplesOfShape<WaveSine>(s, lowPassOn, subSamples, cache);
      break;
    case WaveNoise:
      sum = runSubSamplesOfShape<WaveNoise>(s, lowPassOn, subSamples, cache);
      break;
    default:  // an unknown shape is silent
      sum = runSubSamplesOfShape<-1>(s, lowPassOn, subSamples, cache);
      break;
  }
  // 13. output sample
  out = static_cast<float>(sum / static_cast<double>(subSamples));
  return 1;
}

// Little-endian 16- and 32-bit values.
void putU16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void putU32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Sample / peak * 32000, rounded to nearest with ties to even.
int16_t scaleSample(double sample, double peak) {
  if (peak == 0.0) return 0;
  const double scaled = sample / peak * 32000.0;
  if (!(scaled == scaled)) return 0;
  if (scaled >= 32767.0) return 32767;
  if (scaled <= -32768.0) return -32768;
  // Adding and removing 2^52 + 2^51 rounds to the nearest integer, ties to
  // even, in the default rounding mode; cheaper than a nearbyint call.
  return static_cast<int16_t>((scaled + 6755399441055744.0) - 6755399441055744.0);
}

}  // namespace

int sampleRateForIndex(int index) {
  static const int rates[9] = {44100, 8000, 11025, 22050, 32000, 44100, 48000, 96000, 192000};
  if (index < 0 || index > 8) return 44100;
  return rates[index];
}

void resetGenerator(SynthState& s, const SynthParams& p, int restart) {
  if (!restart) s.phase = 0;
  s.periodExact = 100.0 / (square(p.baseFrequency) + 0.001);
  s.period = truncToInt(s.periodExact);
  s.periodLimit = 100.0 / (square(p.frequencyLimit) + 0.001);
  s.slide = 1.0 - cube(p.frequencySlide) * 0.01;
  s.slideChange = -cube(p.frequencySlideChange) * 0.000001;
  s.duty = static_cast<float>(0.5 - p.squareDuty * 0.5);
  s.dutyStep = static_cast<float>(-p.dutySweep * 0.00005);
  if (p.arpeggioStep >= 0.0f)
    s.arpeggioFactor = 1.0 - square(p.arpeggioStep) * 0.9;
  else
    s.arpeggioFactor = 1.0 + square(p.arpeggioStep) * 10.0;
  s.arpeggioTime = 0;
  s.arpeggioLimit = truncToInt(square(1.0 - p.arpeggioSpeed) * 20000 + 32);
  if (p.arpeggioSpeed == 1.0f) s.arpeggioLimit = 0;
  if (restart) return;

  s.lowPassValue = 0.0f;
  s.lowPassVelocity = 0.0f;
  s.lowPassCoefficient = static_cast<float>(cube(p.lowPassCutoff) * 0.1);
  s.lowPassFactor = static_cast<float>(1.0 + p.lowPassSweep * 0.0001);
  double damping = 5.0 / (1.0 + square(p.lowPassResonance) * 20.0) * (0.01 + s.lowPassCoefficient);
  if (damping > 0.8) damping = 0.8;
  s.lowPassDamping = static_cast<float>(damping);
  s.highPassValue = 0.0f;
  s.highPassCoefficient = static_cast<float>(square(p.highPassCutoff) * 0.1);
  s.highPassFactor = static_cast<float>(1.0 + p.highPassSweep * 0.0003);
  s.vibratoPhase = 0.0f;
  s.vibratoStep = static_cast<float>(square(p.vibratoSpeed) * 0.01);
  s.vibratoAmount = static_cast<float>(p.vibratoDepth * 0.5);
  s.envelopeLevel = 0.0f;
  s.envelopeStage = 0;
  s.envelopeTime = 0;
  s.stageLength[0] = truncToInt(square(p.attackTime) * 100000);
  s.stageLength[1] = truncToInt(square(p.sustainTime) * 100000);
  s.stageLength[2] = truncToInt(square(p.decayTime) * 100000);
  double phaserPosition = square(p.phaserOffset) * 1020.0;
  if (p.phaserOffset < 0.0f) phaserPosition = -phaserPosition;
  s.phaserPosition = static_cast<float>(phaserPosition);
  double phaserStep = square(p.phaserSweep);
  if (p.phaserSweep < 0.0f) phaserStep = -phaserStep;
  s.phaserStep = static_cast<float>(phaserStep);
  s.phaserDelay = truncToInt(s.phaserPosition);
  if (s.phaserDelay < 0) s.phaserDelay = -s.phaserDelay;
  s.phaserWrite = 0;
  std::memset(s.phaserBuffer, 0, sizeof s.phaserBuffer);
  for (int k = 0; k < NoiseSize; ++k) s.noiseBuffer[k] = noiseValue();
  s.repeatTime = 0;
  s.repeatLimit = truncToInt(square(1.0 - p.repeatSpeed) * 20000 + 32);
  if (p.repeatSpeed == 0.0f) s.repeatLimit = 0;
}

int generateSample(SynthState& state, const SynthParams& params, float& sample) {
  if (!state.playing) return 0;
  return nextSample(state, params, sample, nullptr);
}

void renderSynthSamples(const SynthParams& params, std::vector<double>& samples) {
  SynthState state;
  std::memset(&state, 0, sizeof state);
  state.playing = 1;
  resetGenerator(state, params, 0);
  samples.clear();
  // The envelope gives the length unless a frequency limit ends it earlier.
  const int64_t expected = static_cast<int64_t>(state.stageLength[0]) + state.stageLength[1] + state.stageLength[2] + 2;
  samples.reserve(static_cast<size_t>(expected < SynthMaxSamples ? expected : SynthMaxSamples));
  SineCache cache = {{}, {}, 0, 0};
  float sample = 0.0f;
  while (static_cast<int>(samples.size()) < SynthMaxSamples && nextSample(state, params, sample, &cache))
    samples.push_back(sample);
}

std::vector<uint8_t> finishSynthWave(const std::vector<double>& samples, int sampleRate) {
  double maximum = -999999.0;
  double minimum = 999999.0;
  for (double v : samples) {
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  const double peak = std::fabs(maximum) > std::fabs(minimum) ? std::fabs(maximum) : std::fabs(minimum);

  size_t count = samples.size();
  while (count > 1024 && std::fabs(samples[count - 1]) <= 0.001) --count;
  const size_t maxCount = (SynthMaxImageBytes - WavHeaderBytes) / 2;
  if (count > maxCount) count = maxCount;

  const uint32_t dataSize = static_cast<uint32_t>(count * 2);
  std::vector<uint8_t> image(WavHeaderBytes + dataSize);
  uint8_t* h = image.data();
  std::memcpy(h + 0, "RIFF", 4);
  putU32(h + 4, dataSize + 38);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  putU32(h + 16, 18);
  putU16(h + 20, 1);  // PCM
  putU16(h + 22, 1);  // mono
  putU32(h + 24, static_cast<uint32_t>(sampleRate));
  putU32(h + 28, static_cast<uint32_t>(sampleRate) * 2);
  putU16(h + 32, 2);
  putU16(h + 34, 16);
  putU16(h + 36, 0);
  std::memcpy(h + 38, "data", 4);
  putU32(h + 42, dataSize);
  uint8_t* out = h + WavHeaderBytes;
  for (size_t i = 0; i < count; ++i) {
    putU16(out, static_cast<uint16_t>(scaleSample(samples[i], peak)));
    out += 2;
  }
  return image;
}

std::vector<uint8_t> buildSynthWave(const SynthParams& params) {
  std::vector<double> samples;
  renderSynthSamples(params, samples);
  return finishSynthWave(samples, sampleRateForIndex(params.sampleRateIndex));
}
