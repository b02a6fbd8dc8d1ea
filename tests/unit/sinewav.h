// A small RIFF/WAVE image for the sound tests: 16-bit mono PCM of a sine.
#pragma once
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

// seconds of a sine of hz at amplitude (of 32767), sampled at rate.
inline std::string sineWav16(double seconds, int rate = 22050, double hz = 440, int amplitude = 16384) {
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::string b;
  auto u32 = [&b](uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
  };
  auto u16 = [&b](uint32_t v) {
    b += static_cast<char>(v);
    b += static_cast<char>(v >> 8);
  };
  b += "RIFF";
  u32(36 + frames * 2);
  b += "WAVEfmt ";
  u32(16);
  u16(1);  // integer PCM
  u16(1);  // mono
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate) * 2);
  u16(2);
  u16(16);
  b += "data";
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i)
    u16(static_cast<uint16_t>(
        static_cast<int16_t>(amplitude * std::sin(i * 2 * 3.14159265358979 * hz / rate))));
  return b;
}

inline void writeSineWav(const std::string& path, double seconds, int rate = 22050, double hz = 440,
                         int amplitude = 16384) {
  std::ofstream(path, std::ios::binary) << sineWav16(seconds, rate, hz, amplitude);
}
