// Rendering the built-in sounds: each one alone and all 39 in a row, and
// the floor a render of all 39 cannot go below on this processor.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sound/soundtable.h"
#include "sound/synth.h"

namespace {

void renderOne(benchmark::State& state) {
  const SoundPreset& sound = builtinSounds()[state.range(0)];
  const SynthParams params = decodeSynthParams(sound.paramsText);
  state.SetLabel(sound.name);
  size_t samples = 0;
  for (auto _ : state) {
    std::vector<uint8_t> image = buildSynthWave(params);
    samples = (image.size() - WavHeaderBytes) / 2;
    benchmark::DoNotOptimize(image.data());
  }
  state.counters["samples"] = static_cast<double>(samples);
}

void renderAll(benchmark::State& state) {
  std::vector<SynthParams> all;
  for (const SoundPreset& sound : builtinSounds()) all.push_back(decodeSynthParams(sound.paramsText));
  for (auto _ : state) {
    for (const SynthParams& params : all) {
      std::vector<uint8_t> image = buildSynthWave(params);
      benchmark::DoNotOptimize(image.data());
    }
  }
}

// Only the chain of dependent float operations each oscillator sub-sample
// carries to the next (low-pass coefficient, low-pass, high-pass, sum), run
// as many times as all 39 sounds have sub-samples. Rendering them one after
// another waits at least this long, however the rest is done.
void subSampleChainOfAll(benchmark::State& state) {
  int64_t subSamples = 0;
  for (const SoundPreset& sound : builtinSounds()) {
    const SynthParams params = decodeSynthParams(sound.paramsText);
    std::vector<double> samples;
    renderSynthSamples(params, samples);
    subSamples += static_cast<int64_t>(samples.size()) * (params.subSampleCount + 1);
  }
  float input[64];
  for (int i = 0; i < 64; ++i) input[i] = i < 32 ? 0.5f : -0.5f;
  for (auto _ : state) {
    float coefficient = 0.05f, velocity = 0.0f, low = 0.0f, high = 0.0f, sum = 0.0f;
    const float factor = 1.0001f, damping = 0.3f, highCoefficient = 0.01f, envelope = 0.9f;
    for (int64_t n = 0; n < subSamples; ++n) {
      const float previous = low;
      coefficient *= factor;
      if (coefficient > 0.1f) coefficient = 0.1f;
      velocity += (input[n & 63] - low) * coefficient;
      velocity -= velocity * damping;
      low += velocity;
      high += low - previous;
      high -= high * highCoefficient;
      sum += high * envelope;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.counters["subSamples"] = static_cast<double>(subSamples);
}

}  // namespace

BENCHMARK(renderOne)->DenseRange(0, BuiltinSoundCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(renderAll)->Unit(benchmark::kMillisecond);
BENCHMARK(subSampleChainOfAll)->Unit(benchmark::kMillisecond);
