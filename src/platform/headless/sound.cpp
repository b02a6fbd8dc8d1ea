// Sound output of the headless backend: the shared mixer played into a null
// device of 48000 Hz stereo whose time is the program clock, optionally
// written to a WAV file, and the driver lines of what a user would hear.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/common/audiodecode.h"
#include "platform/common/mixer.h"
#include "platform/headless/internal.h"
#include "platform/sound.h"

namespace {

constexpr int outputRate = 48000;
constexpr int64_t framesPerMs = outputRate / 1000;
// One mixer call renders at most a block (10 ms); the device sleeps about
// passMs of program time between passes.
constexpr int blockFrames = 480;
constexpr int passMs = 10;
// A pass renders at most this much, so that a fast clock never makes one
// pass hold the mixer for long; what is left is rendered by the next pass.
constexpr int64_t maxPassFrames = 2 * outputRate;
constexpr int wavHeaderBytes = 44;
// The RIFF sizes are 32-bit; a capture stops growing before they overflow.
constexpr int64_t maxCaptureBytes = 0xFFFFFFFFLL - 36 - 4 * blockFrames;

// What the backend knows of a slot beyond the mixer: its name for the driver
// lines and the levels the program set (guarded by soundMutex).
struct SlotRecord {
  std::string kind, source;
  int named = 0;
  int hasSound = 0;
  std::string format;  // "wave", "ogg" or "flac", from the sound's first bytes
  int volume = 100;
  int pan = 0;
  int playing = 0;  // started and not yet reported as ended or stopped
};

// Taken before the mixer's lock and before clockMutex, never after them.
std::mutex soundMutex;
SlotRecord slots[MixerSlots + 1];

std::atomic<int> outputNone{0};
std::atomic<int> soundReady{0};

// The output thread's sleep and what may end it (guarded by clockMutex).
// NOTE: never destroyed: the thread still sleeps on it when the process
// exits, and destroying a condition variable with a waiter blocks in glibc.
headless::Waiter& outputWaiter = *new headless::Waiter;
bool wakeRequested = false;
int64_t wakeFrame = 0;  // output frame of the first wake request since the last sleep
bool outputAsleep = false;
int captureOn = 0;
// Output frame at initSound, where the output thread begins (clockMutex).
int64_t outputStartFrame = 0;

// The capture file (guarded by captureMutex, taken before clockMutex).
std::mutex captureMutex;
int captureFd = -1;
int64_t captureFrom = 0;   // output frame the capture starts at
int64_t captureBytes = 0;  // PCM bytes written so far

int validSlot(int slot) { return slot >= 1 && slot <= MixerSlots; }

// Output frames of the time the program has heard so far: program ticks
// without the skipped time (clockMutex held).
int64_t audibleFramesLocked() {
  return (headless::ticksLocked() - headless::skippedLocked()) * framesPerMs;
}

std::string formatWord(AudioFormat f) {
  switch (f) {
    case AudioOgg: return "ogg";
    case AudioFlac: return "flac";
    default: return "wave";
  }
}

std::string fileFormat(const std::string& path) {
  unsigned char head[16] = {};
  size_t got = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
  }
  return formatWord(audioFormatOf(head, got));
}

void put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// Writes size bytes at offset of the capture file; 1 when all were written.
int writeCaptureAt(const unsigned char* data, int size, int64_t offset) {
  return ::pwrite(captureFd, data, size, offset) == size;
}

// Writes the RIFF and data sizes for dataBytes of PCM (captureMutex held).
void writeCaptureSizes(int64_t dataBytes) {
  unsigned char b[8];
  put32(b, static_cast<uint32_t>(36 + dataBytes));
  put32(b + 4, static_cast<uint32_t>(dataBytes));
  if (writeCaptureAt(b, 4, 4)) writeCaptureAt(b + 4, 4, 40);
}

void closeCaptureLocked() {
  if (captureFd >= 0) ::close(captureFd);
  captureFd = -1;
  captureBytes = 0;
}

// Appends frames of mixed output that begin at output frame first, leaving
// out those before the capture's start.
void captureBlock(const float* mix, int frames, int64_t first) {
  std::lock_guard<std::mutex> g(captureMutex);
  if (captureFd < 0) return;
  const int skip = static_cast<int>(std::clamp<int64_t>(captureFrom - first, 0, frames));
  if (skip >= frames || captureBytes + 4 * (frames - skip) > maxCaptureBytes) return;
  unsigned char pcm[4 * blockFrames];
  int n = 0;
  for (int i = 2 * skip; i < 2 * frames; ++i, n += 2) {
    const float v = std::clamp(mix[i], -1.0f, 1.0f);
    put16(pcm + n, static_cast<uint16_t>(static_cast<int16_t>(std::lrint(v * 32767.0f))));
  }
  if (!writeCaptureAt(pcm, n, wavHeaderBytes + captureBytes)) return;
  captureBytes += n;
  // Rewritten after every block, so that a killed program leaves a valid file.
  writeCaptureSizes(captureBytes);
}

// Renders count frames from output frame first, block by block; returns 1
// while a sound plays or fades out.
int renderFrames(int64_t first, int64_t count) {
  if (count <= 0) return mixerBusy();
  float mix[2 * blockFrames];
  int busy = 0;
  while (count > 0) {
    const int n = static_cast<int>(std::min<int64_t>(count, blockFrames));
    busy = mixerRender(mix, n);
    captureBlock(mix, n, first);
    first += n;
    count -= n;
  }
  return busy;
}

// The null device: renders the frames of the program time that has passed
// since the last pass, then sleeps about one pass of program time. While
// nothing plays and nothing is captured it sleeps until a sound starts.
void outputLoop() {
  std::unique_lock<std::mutex> lock(headless::clockMutex);
  int64_t done = outputStartFrame;
  int busy = 0;
  for (;;) {
    if (!busy && !captureOn) {
      outputAsleep = true;
      // Only a start or a capture ends this sleep, not a clock change, so the
      // wait stays out of the clock's list of sleepers.
      while (!wakeRequested && !captureOn) outputWaiter.cv.wait(lock);
      outputAsleep = false;
      wakeRequested = false;
      // Nobody heard the silence while the device slept; the sound (or the
      // capture) began at the request, however late this thread woke.
      done = std::max(done, wakeFrame);
    }
    const int64_t first = done;
    const int64_t count = std::clamp<int64_t>(audibleFramesLocked() - done, 0, maxPassFrames);
    done += count;
    lock.unlock();
    busy = renderFrames(first, count);
    lock.lock();
    // Behind a fast clock: go on at once with what is left.
    if (done < audibleFramesLocked()) continue;
    if (busy || captureOn)
      headless::waitOnce(lock, outputWaiter, headless::ticksLocked() + passMs);
  }
}

void wakeOutputLocked() {
  if (!wakeRequested) wakeFrame = audibleFramesLocked();
  wakeRequested = true;
  outputWaiter.cv.notify_one();
}

void onSoundStart() {
  std::lock_guard<std::mutex> g(headless::clockMutex);
  wakeOutputLocked();
}

void onSoundEnd(int slot) {
  if (!validSlot(slot)) return;
  std::lock_guard<std::mutex> g(soundMutex);
  if (!slots[slot].playing) return;
  slots[slot].playing = 0;
  headless::emit("sound end");
}

// Reports the end of a sound that still counts as playing before its slot
// changes: "sound stop" when it still plays, "sound end" when it has just
// ended by itself and the mixer's end call has not come yet (soundMutex held).
void reportGoneLocked(int slot) {
  SlotRecord& s = slots[slot];
  if (!s.playing) return;
  s.playing = 0;
  headless::emit(mixerPlaying(slot) ? "sound stop" : "sound end");
}

// Records a load's result (soundMutex held). A name given to an empty slot
// is kept for the sound loaded next; the name of a replaced sound goes with it.
void recordLoadLocked(int slot, int loaded, const std::string& format) {
  SlotRecord& s = slots[slot];
  reportGoneLocked(slot);
  SlotRecord fresh;
  if (!s.hasSound && s.named) {
    fresh.kind = s.kind;
    fresh.source = s.source;
    fresh.named = 1;
  }
  fresh.hasSound = loaded;
  fresh.format = format;
  s = fresh;
}

}  // namespace

namespace headless {

void setSoundOutputNone(int none) { outputNone.store(none ? 1 : 0); }

int captureSound(const std::string& path) {
  std::lock_guard<std::mutex> g(captureMutex);
  closeCaptureLocked();
  int ok = 1;
  if (!path.empty()) {
    captureFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // PCM, 2 channels, 16 bits; both sizes are those of no data yet.
    unsigned char h[wavHeaderBytes] = {'R', 'I', 'F', 'F', 36,  0,   0,   0,   'W', 'A', 'V',
                                       'E', 'f', 'm', 't', ' ', 16,  0,   0,   0,   1,   0,
                                       2,   0,   0,   0,   0,   0,   0,   0,   0,   0,   4,
                                       0,   16,  0,   'd', 'a', 't', 'a', 0,   0,   0,   0};
    put32(h + 24, outputRate);
    put32(h + 28, outputRate * 4);
    if (captureFd >= 0 && !writeCaptureAt(h, wavHeaderBytes, 0)) closeCaptureLocked();
    ok = captureFd >= 0;
  }
  std::lock_guard<std::mutex> c(clockMutex);
  // From the program moment of this call on; the output thread leaves out
  // what it renders of the time before.
  captureFrom = audibleFramesLocked();
  captureOn = captureFd >= 0;
  if (captureOn) wakeOutputLocked();
  return ok;
}

int soundOutputAsleep() {
  std::lock_guard<std::mutex> g(clockMutex);
  return outputAsleep ? 1 : 0;
}

}  // namespace headless

namespace plat {

int initSound() {
  static std::mutex initMutex;
  static int result = -1;
  std::lock_guard<std::mutex> g(initMutex);
  if (result == 0 || (result < 0 && outputNone.load())) return result = 0;
  // A later call only connects the mixer to this output again (tests of the
  // mixer itself may have taken it over meanwhile).
  mixerSetOutputRate(outputRate);
  mixerSetStartHook(onSoundStart);
  mixerSetEndHook(onSoundEnd);
  if (result > 0) return result;
  {
    std::lock_guard<std::mutex> c(headless::clockMutex);
    outputStartFrame = audibleFramesLocked();
  }
  const char* capture = std::getenv("TALLBELL_SOUND_CAPTURE");
  if (capture && *capture) {
    headless::captureSound(capture);
    std::lock_guard<std::mutex> c(captureMutex);
    // The file begins with the output itself, to the frame.
    captureFrom = outputStartFrame;
  }
  std::thread(outputLoop).detach();
  soundReady.store(1);
  return result = 1;
}

int loadSoundFile(int slot, const std::string& path, int streaming) {
  if (!soundReady.load() || !validSlot(slot)) return 0;
  std::lock_guard<std::mutex> g(soundMutex);
  const int ok = mixerLoadFile(slot, path, streaming);
  recordLoadLocked(slot, ok, ok ? fileFormat(path) : std::string());
  return ok;
}

int loadSoundImage(int slot, const std::string& bytes) {
  if (!soundReady.load() || !validSlot(slot)) return 0;
  std::lock_guard<std::mutex> g(soundMutex);
  const int ok = mixerLoadImage(slot, bytes);
  const AudioFormat f =
      audioFormatOf(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  recordLoadLocked(slot, ok, ok ? formatWord(f) : std::string());
  return ok;
}

void nameSound(int slot, const std::string& kind, const std::string& source) {
  if (!soundReady.load() || !validSlot(slot)) return;
  std::lock_guard<std::mutex> g(soundMutex);
  slots[slot].kind = kind;
  slots[slot].source = source;
  slots[slot].named = 1;
}

int soundLoaded(int slot) {
  if (!soundReady.load() || !validSlot(slot)) return 0;
  return mixerLoaded(slot);
}

void setSoundVolume(int slot, int volume) {
  if (!soundReady.load() || !validSlot(slot)) return;
  volume = std::clamp(volume, 0, 100);
  std::lock_guard<std::mutex> g(soundMutex);
  SlotRecord& s = slots[slot];
  // Every setting while the sound plays is reported, also one that keeps the
  // level: a fade that cannot step down shows as the same level again.
  if (s.playing && mixerPlaying(slot)) headless::emit("sound volume " + std::to_string(volume));
  s.volume = volume;
  mixerSetVolume(slot, volume);
}

void setSoundPan(int slot, int pan) {
  if (!soundReady.load() || !validSlot(slot)) return;
  pan = std::clamp(pan, -100, 100);
  std::lock_guard<std::mutex> g(soundMutex);
  slots[slot].pan = pan;
  mixerSetPan(slot, pan);
}

void playSound(int slot) {
  if (!soundReady.load() || !validSlot(slot)) return;
  std::lock_guard<std::mutex> g(soundMutex);
  SlotRecord& s = slots[slot];
  // A sound that still plays starts again; its first run counts as stopped.
  reportGoneLocked(slot);
  if (!mixerPlay(slot)) return;
  s.playing = 1;
  const std::string kind = s.named ? s.kind : s.format;
  const std::string source = s.named ? s.source : std::string();
  headless::emit("sound play " + kind + " " + headless::quote(source) +
                 " volume=" + std::to_string(s.volume) + " pan=" + std::to_string(s.pan));
}

int soundPlaying(int slot) {
  if (!soundReady.load() || !validSlot(slot)) return 0;
  return mixerPlaying(slot);
}

void freeSound(int slot) {
  if (!soundReady.load() || !validSlot(slot)) return;
  std::lock_guard<std::mutex> g(soundMutex);
  reportGoneLocked(slot);
  slots[slot] = SlotRecord();
  mixerFree(slot);
}

}  // namespace plat
