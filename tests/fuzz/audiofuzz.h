// The body the three decoder fuzzers share: the bytes are opened, forced to
// one format so that every input reaches that format's parser, and read to
// the end in pieces of changing size. What the decoder delivers must stay
// within its limits.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/common/audiodecode.h"

inline int fuzzAudioDecoder(const uint8_t* data, size_t size, AudioFormat format) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  AudioStream* s = openAudioBytesAs(bytes, format);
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
