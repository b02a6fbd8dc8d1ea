// The sound engine's costs: mixing with rate conversion (CPU time per second
// of audio), decoding long Ogg Vorbis and FLAC files (as a multiple of real
// time), and the time from a play to the first sound the output can hand on.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/common/audiodecode.h"
#include "platform/common/mixer.h"

namespace {

const int OutRate = 48000;
const int Block = 480;  // 10 ms at 48000 Hz

std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A 16-bit mono WAV image of a cosine (loud from its first sample).
std::string toneWav(int rate, int seconds) {
  std::string data;
  const int frames = rate * seconds;
  for (int f = 0; f < frames; ++f)
    data += le(static_cast<uint32_t>(static_cast<int16_t>(16000 * std::cos(2 * 3.14159265358979 * 440 * f / rate))), 2);
  const std::string fmt = le(1, 2) + le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2);
  const std::string chunks = "fmt " + le(16, 4) + fmt + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

std::string longFixture(const char* name) {
  return std::string(TALLBELL_BINARY_DIR) + "/tests/audio-fixtures/" + name;
}

void stopAll() {
  std::vector<float> block(2 * Block);
  for (int slot = 1; slot <= MixerSlots; ++slot) mixerFree(slot);
  while (mixerRender(block.data(), Block)) {
  }
}

// One second of output per iteration, in 10 ms blocks, while one sound plays
// and is converted to 48000 Hz; the sound starts again whenever it ends. The
// CPU time per iteration is the cost per second of audio.
void mixOneSound(benchmark::State& state, int fromFile) {
  mixerSetOutputRate(OutRate);
  int loaded = 0;
  if (fromFile) {
    loaded = mixerLoadFile(1, longFixture("long.ogg"), 1);
    state.SetLabel("44100 Hz stereo Ogg file, streamed");
  } else {
    loaded = mixerLoadImage(1, toneWav(22050, 10));
    state.SetLabel("22050 Hz mono WAV image");
  }
  if (!loaded) {
    state.SkipWithError("cannot load the sound");
    return;
  }
  std::vector<float> block(2 * Block);
  for (auto _ : state) {
    for (int i = 0; i < OutRate / Block; ++i) {
      if (!mixerPlaying(1)) mixerPlay(1);
      mixerRender(block.data(), Block);
    }
    benchmark::DoNotOptimize(block.data());
  }
  // Seconds of audio mixed per second of CPU time: 100 is 1 % of one core.
  state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
  stopAll();
}

void mixWavImage(benchmark::State& state) { mixOneSound(state, 0); }
void mixStreamedOgg(benchmark::State& state) { mixOneSound(state, 1); }

// Decodes a whole three-minute file; x_realtime is seconds of audio decoded
// per second of CPU time.
void decodeFile(benchmark::State& state, const char* name) {
  const std::string path = longFixture(name);
  double seconds = 0;
  std::vector<float> buffer(2 * 4096);
  for (auto _ : state) {
    AudioStream* s = openAudioFile(path);
    if (!s) {
      state.SkipWithError("cannot open the fixture");
      return;
    }
    int64_t frames = 0;
    int got;
    while ((got = readAudio(s, buffer.data(), 4096)) > 0) frames += got;
    seconds = static_cast<double>(frames) / audioRate(s);
    closeAudio(s);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["audio_s"] = seconds;
  state.counters["x_realtime"] = benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
}

void decodeOgg(benchmark::State& state) { decodeFile(state, "long.ogg"); }
void decodeFlac(benchmark::State& state) { decodeFile(state, "long.flac"); }

// From mixerPlay of a freshly loaded slot to the first rendered block with a
// sample that is not 0, rendering 10 ms blocks as an output thread would.
void startLatency(benchmark::State& state, int kind) {
  mixerSetOutputRate(OutRate);
  const std::string image = toneWav(22050, 2);
  const char* labels[] = {"22050 Hz WAV image", "Ogg file loaded whole", "Ogg file streamed",
                          "FLAC file streamed"};
  state.SetLabel(labels[kind]);
  std::vector<float> block(2 * Block);
  double blocks = 0;
  for (auto _ : state) {
    int loaded = 0;
    if (kind == 0) loaded = mixerLoadImage(1, image);
    if (kind == 1) loaded = mixerLoadFile(1, longFixture("long.ogg"), 0);
    if (kind == 2) loaded = mixerLoadFile(1, longFixture("long.ogg"), 1);
    if (kind == 3) loaded = mixerLoadFile(1, longFixture("long.flac"), 1);
    if (!loaded) {
      state.SkipWithError("cannot load the sound");
      return;
    }
    const auto start = std::chrono::steady_clock::now();
    mixerPlay(1);
    int heard = 0, n = 0;
    while (!heard && n < 100) {
      mixerRender(block.data(), Block);
      ++n;
      for (float v : block)
        if (v != 0.0f) {
          heard = 1;
          break;
        }
    }
    const auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    blocks = n;
    if (!heard) state.SkipWithError("no sound came");
    stopAll();
  }
  state.counters["blocks"] = blocks;
}

void latencyWavImage(benchmark::State& state) { startLatency(state, 0); }
void latencyOggWhole(benchmark::State& state) { startLatency(state, 1); }
void latencyOggStreamed(benchmark::State& state) { startLatency(state, 2); }
void latencyFlacStreamed(benchmark::State& state) { startLatency(state, 3); }

}  // namespace

BENCHMARK(mixWavImage)->Unit(benchmark::kMillisecond);
BENCHMARK(mixStreamedOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeFlac)->Unit(benchmark::kMillisecond);
BENCHMARK(latencyWavImage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(latencyOggWhole)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(latencyOggStreamed)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(latencyFlacStreamed)->UseManualTime()->Unit(benchmark::kMicrosecond);
