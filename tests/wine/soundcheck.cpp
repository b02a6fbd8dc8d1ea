// Plays tones through the Windows backend's own sound calls, for the sound
// check under Wine (tests/wine/sound.sh), and prints what it measured:
//
//   soundcheck
//
//   init: 0|1
//   tone N: latency_us=L        a 300 ms tone of 1 kHz, full volume, centre;
//                               L is the time from playSound to the first
//                               device-buffer write that held it
//   idle: start                 1.5 s after the last tone ended, when the
//                               stream has closed
//   idle: cpu_ms=C ms=M         the process's processor time during the
//                               M ms of silence that follow
//
// Tones 1 and 2 start from a stopped stream (1.5 s of silence before each);
// tone 3 starts on slot 2 while tone 2 still plays, 150 ms after it, so
// the recording holds two tones alone and then one sound of 450 ms.
// Exit code 0 when sound output started and every tone loaded and ended.
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/sound.h"

namespace win32 {
int64_t soundStartLatencyMicros();
}  // namespace win32

namespace {

void putLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// A RIFF/WAVE image of a 16-bit mono sine.
std::string toneImage(int rate, double hz, double seconds, double amplitude) {
  const int frames = static_cast<int>(rate * seconds);
  std::string image = "RIFF";
  putLe(image, 36 + frames * 2, 4);
  image += "WAVEfmt ";
  putLe(image, 16, 4);
  putLe(image, 1, 2);  // PCM
  putLe(image, 1, 2);  // mono
  putLe(image, rate, 4);
  putLe(image, rate * 2, 4);
  putLe(image, 2, 2);
  putLe(image, 16, 2);
  image += "data";
  putLe(image, frames * 2, 4);
  for (int i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * 3.14159265358979 * hz * i / rate);
    putLe(image, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32767))), 2);
  }
  return image;
}

// Waits until the slot's sound has ended; returns 0 when it still plays after ms.
int waitForEnd(int slot, int ms) {
  for (int waited = 0; plat::soundPlaying(slot); waited += 5) {
    if (waited >= ms) return 0;
    Sleep(5);
  }
  return 1;
}

double processCpuMs() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto value = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(value(kernel) + value(user)) / 10000.0;
}

}  // namespace

int main() {
  const int ok = plat::initSound();
  std::printf("init: %d\n", ok);
  std::fflush(stdout);
  if (!ok) return 1;
  const std::string tone = toneImage(48000, 1000.0, 0.3, 0.5);
  int failed = 0;
  for (int n = 1; n <= 3; ++n) {
    const int slot = n == 3 ? 2 : 1;
    if (n < 3) Sleep(1500);
    if (!plat::loadSoundImage(slot, tone)) {
      std::printf("tone %d: not loaded\n", n);
      failed = 1;
      continue;
    }
    plat::setSoundVolume(slot, 100);
    plat::setSoundPan(slot, 0);
    plat::playSound(slot);
    if (n == 2) {
      Sleep(150);
      std::printf("tone %d: latency_us=%lld\n", n,
                  static_cast<long long>(win32::soundStartLatencyMicros()));
      continue;  // tone 3 starts while it plays
    }
    if (!waitForEnd(slot, 3000) || (n == 3 && !waitForEnd(1, 3000))) {
      std::printf("tone %d: does not end\n", n);
      failed = 1;
    }
    std::printf("tone %d: latency_us=%lld\n", n,
                static_cast<long long>(win32::soundStartLatencyMicros()));
    std::fflush(stdout);
  }
  plat::freeSound(1);
  plat::freeSound(2);
  // The stream stops after a second of silence; from then on the output
  // thread waits without a time-out.
  Sleep(1500);
  std::printf("idle: start\n");
  std::fflush(stdout);
  const double cpu = processCpuMs();
  const int idleMs = 3000;
  Sleep(idleMs);
  std::printf("idle: cpu_ms=%.0f ms=%d\n", processCpuMs() - cpu, idleMs);
  std::fflush(stdout);
  return failed;
}
