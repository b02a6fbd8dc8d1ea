// Rendering the built-in sounds: each one alone and all 39 in a row.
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

}  // namespace

BENCHMARK(renderOne)->DenseRange(0, BuiltinSoundCount - 1)->Unit(benchmark::kMillisecond);
BENCHMARK(renderAll)->Unit(benchmark::kMillisecond);
