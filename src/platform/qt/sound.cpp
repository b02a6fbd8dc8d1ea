// Sound output on Linux: the shared mixer played through PulseAudio's simple
// API (PipeWire serves it too) at 48000 Hz stereo float. The output thread
// sleeps while nothing plays, so the idle program costs no wake-ups.
#include <pulse/error.h>
#include <pulse/simple.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/common/mixer.h"
#include "platform/sound.h"

namespace {

constexpr int outputRate = 48000;
constexpr int blockFrames = 480;  // 10 ms

pa_simple* stream = nullptr;
std::atomic<int> soundReady{0};
std::mutex wakeMutex;
std::condition_variable wakeUp;
bool wakeRequested = false;  // guarded by wakeMutex

void onSoundStart() {
  {
    std::lock_guard<std::mutex> g(wakeMutex);
    wakeRequested = true;
  }
  wakeUp.notify_one();
}

// Renders blocks while a sound plays; then lets the server play out what it
// holds and sleeps until the next sound starts.
void outputLoop() {
  float block[2 * blockFrames];
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex);
      wakeUp.wait(lock, [] { return wakeRequested; });
      wakeRequested = false;
    }
    while (mixerRender(block, blockFrames)) {
      int error = 0;
      if (pa_simple_write(stream, block, sizeof block, &error) < 0) break;
    }
    // The fade to silence is in the last block; a short silent tail keeps
    // the server from cutting its end.
    int error = 0;
    pa_simple_write(stream, block, sizeof block, &error);
    pa_simple_drain(stream, &error);
  }
}

int validSlot(int slot) { return slot >= 1 && slot <= MixerSlots; }

}  // namespace

namespace plat {

int initSound() {
  if (soundReady) return 1;
  pa_sample_spec spec{};
  spec.format = PA_SAMPLE_FLOAT32LE;
  spec.rate = outputRate;
  spec.channels = 2;
  // About 40 ms in the server's buffer: an alarm starts without a noticeable delay.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(4 * blockFrames * 2 * sizeof(float));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  int error = 0;
  stream = pa_simple_new(nullptr, "Tallbell", PA_STREAM_PLAYBACK, nullptr, "Alarm", &spec, nullptr,
                         &attr, &error);
  if (!stream) return 0;  // no sound server: the system has no sound output
  mixerSetOutputRate(outputRate);
  mixerSetStartHook(onSoundStart);
  std::thread(outputLoop).detach();
  soundReady = 1;
  return 1;
}

int loadSoundFile(int slot, const std::string& path, int streaming) {
  return soundReady && validSlot(slot) ? mixerLoadFile(slot, path, streaming) : 0;
}

int loadSoundImage(int slot, const std::string& bytes) {
  return soundReady && validSlot(slot) ? mixerLoadImage(slot, bytes) : 0;
}

// Only the headless build reports what it plays.
void nameSound(int, const std::string&, const std::string&) {}

int soundLoaded(int slot) { return soundReady && validSlot(slot) ? mixerLoaded(slot) : 0; }

void setSoundVolume(int slot, int volume) {
  if (soundReady && validSlot(slot)) mixerSetVolume(slot, volume);
}

void setSoundPan(int slot, int pan) {
  if (soundReady && validSlot(slot)) mixerSetPan(slot, pan);
}

void playSound(int slot) {
  if (soundReady && validSlot(slot)) mixerPlay(slot);
}

int soundPlaying(int slot) { return soundReady && validSlot(slot) ? mixerPlaying(slot) : 0; }

void freeSound(int slot) {
  if (soundReady && validSlot(slot)) mixerFree(slot);
}

}  // namespace plat
