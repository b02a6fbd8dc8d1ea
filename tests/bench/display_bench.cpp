// The dial: one frame of a running countdown with ring, target hands and
// remaining time at three sizes, the progress ring alone, and the rebuild of
// the display resources (fonts, images, static face) at the largest size.
// Goals: a frame 0.1 ms at 140 and 2 ms at 999, a rebuild 20 ms at 999.
#include <benchmark/benchmark.h>

#include <mutex>

#include "app/windows.h"
#include "base/datetime.h"
#include "display/display.h"
#include "display/hands.h"
#include "platform/image.h"
#include "timer/settings.h"

namespace {

void useSize(int size) {
  TimerSettings s = defaultSettings();
  s.showProgressRing = 1;
  s.showTargetHands = 1;
  s.showRemainingText = 1;
  setCurrentSettings(s);
  currentDisplaySize = size;
  rebuildDisplay();
}

DialState runningState() {
  const int64_t day = makeDate(2026, 12, 18, 0, 0, 0);
  return DialState{1, 0, 0, day + 9 * 3600 + 55 * 60 + 23, day + 10 * 3600 + 34 * 60,
                   day + 10 * 3600 + 9 * 60 + 42};
}

void composeRunningFrame(benchmark::State& state) {
  useSize(static_cast<int>(state.range(0)));
  const DialState st = runningState();
  std::lock_guard<std::mutex> hold(displayLock);
  for (auto _ : state) {
    composeFrameFrom(st);
    benchmark::DoNotOptimize(plat::imagePixels(dialFrameImage));
  }
}

// A frame as it goes to the window: composed, then premultiplied in place.
void composeAndPremultiplyFrame(benchmark::State& state) {
  useSize(static_cast<int>(state.range(0)));
  const DialState st = runningState();
  std::lock_guard<std::mutex> hold(displayLock);
  for (auto _ : state) {
    composeFrameFrom(st);
    plat::premultiplyImage(dialFrameImage);
    benchmark::DoNotOptimize(plat::imagePixels(dialFrameImage));
  }
}

void progressRing(benchmark::State& state) {
  useSize(static_cast<int>(state.range(0)));
  std::lock_guard<std::mutex> hold(displayLock);
  for (auto _ : state) {
    const int ring = makeProgressRing(0.63f);
    benchmark::DoNotOptimize(ring);
    plat::destroyImage(ring);
  }
}

void rebuild(benchmark::State& state) {
  useSize(static_cast<int>(state.range(0)));
  for (auto _ : state) rebuildDisplay();
}

BENCHMARK(composeRunningFrame)->Arg(140)->Arg(300)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(composeAndPremultiplyFrame)->Arg(140)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(progressRing)->Arg(140)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuild)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace
