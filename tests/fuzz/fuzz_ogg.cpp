// Fuzzes the Ogg Vorbis decoder with arbitrary bytes (see audiofuzz.h).
#include "audiofuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzzAudioDecoder(data, size, AudioOgg);
}
