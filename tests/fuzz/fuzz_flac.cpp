// Fuzzes the FLAC decoder with arbitrary bytes, forced to that format so that
// every input reaches its parser: it opens them and reads to the end in
// pieces of changing size. What it delivers must stay within the limits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/common/audiodecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AudioStream* s = openAudioBytesAs(bytes, AudioFlac);
  if (!s) return 0;
  const int channels = audioChannels(s);
  if (audioRate(s) < 1 || audioRate(s) > AudioMaxRate || (channels != 1 && channels != 2)) __builtin_trap();
  float buffer[2 * 5000];
  // A few bytes can legitimately decode to hours of silence; a bound on the
  // frames read keeps each run short.
  int64_t total = 0;
  for (int want = 1; total < (int64_t(1) << 22); want = want * 3 % 5000 + 1) {
    const int got = readAudio(s, buffer, want);
    if (got < 0 || got > want) __builtin_trap();
    if (got == 0) break;
    for (int i = 0; i < got * channels; ++i)
      if (!(std::fabs(buffer[i]) <= 1.0f)) __builtin_trap();
    total += got;
  }
  closeAudio(s);
  return 0;
}
