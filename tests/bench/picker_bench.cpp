// The colour picker's redraw on a change: a typed colour (decompose, strip
// re-centred, canvas recomposed), a step of a square drag (canvas only) and a
// step of a strip drag (base from the strip, canvas). Goal: 5 ms a change.
#include <benchmark/benchmark.h>

#include "display/colourpicker.h"
#include "platform/image.h"

namespace {

void typedColour(benchmark::State& state) {
  ColourPicker p;
  openColourPicker(p, 0, 0xF0F0F0);
  redrawColourPicker(p);
  int red = 0;
  for (auto _ : state) {
    red = (red + 37) % 256;
    pickerFieldsChanged(p, red, 160, 224, 255);
    redrawColourPicker(p);
    benchmark::DoNotOptimize(plat::imagePixels(p.canvas));
  }
  closeColourPicker(p);
}
BENCHMARK(typedColour)->Unit(benchmark::kMillisecond);

void squareDragStep(benchmark::State& state) {
  ColourPicker p;
  openColourPicker(p, 0, 0xF0F0F0);
  redrawColourPicker(p);
  pickerPress(p, 100, 100);
  int x = 44;
  for (auto _ : state) {
    x = 44 + (x - 44 + 7) % 256;
    pickerMove(p, x, 100);
    redrawColourPicker(p);
    benchmark::DoNotOptimize(plat::imagePixels(p.canvas));
  }
  closeColourPicker(p);
}
BENCHMARK(squareDragStep)->Unit(benchmark::kMillisecond);

void stripDragStep(benchmark::State& state) {
  ColourPicker p;
  openColourPicker(p, 0, 0xF0F0F0);
  redrawColourPicker(p);
  pickerPress(p, 20, 100);
  int y = 12;
  for (auto _ : state) {
    y = 12 + (y - 12 + 11) % 344;
    pickerMove(p, 20, y);
    redrawColourPicker(p);
    benchmark::DoNotOptimize(plat::imagePixels(p.canvas));
  }
  closeColourPicker(p);
}
BENCHMARK(stripDragStep)->Unit(benchmark::kMillisecond);

}  // namespace
