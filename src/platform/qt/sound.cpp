// Sound output on Linux: the shared mixer played through PulseAudio's simple
// API (PipeWire serves it too) at 48000 Hz stereo float. The output thread
// sleeps while nothing plays, so the idle program costs no wake-ups.
#include <dlfcn.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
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

// NOTE: the sound server's library is loaded with the first sound where
// that can wait (see initSound): it brings a dozen libraries of its own
// (codecs among them) that would sit in the memory of a program that may
// never sound.
struct PulseCalls {
  decltype(&pa_simple_new) simpleNew = nullptr;
  decltype(&pa_simple_write) write = nullptr;
  decltype(&pa_simple_drain) drain = nullptr;
};

const PulseCalls* pulse() {
  static PulseCalls calls;
  static const bool loaded = [] {
    void* lib = dlopen("libpulse-simple.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    calls.simpleNew = reinterpret_cast<decltype(&pa_simple_new)>(dlsym(lib, "pa_simple_new"));
    calls.write = reinterpret_cast<decltype(&pa_simple_write)>(dlsym(lib, "pa_simple_write"));
    calls.drain = reinterpret_cast<decltype(&pa_simple_drain)>(dlsym(lib, "pa_simple_drain"));
    return calls.simpleNew && calls.write && calls.drain;
  }();
  return loaded ? &calls : nullptr;
}

// Opens the playback stream; null without a sound server.
pa_simple* connectStream() {
  const PulseCalls* pa = pulse();
  if (!pa) return nullptr;
  pa_sample_spec sampleFormat{};
  sampleFormat.format = PA_SAMPLE_FLOAT32LE;
  sampleFormat.rate = outputRate;
  sampleFormat.channels = 2;
  // About 40 ms in the server's buffer: an alarm starts without a noticeable delay.
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(4 * blockFrames * 2 * sizeof(float));
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  int error = 0;
  return pa->simpleNew(nullptr, "Tallbell", PA_STREAM_PLAYBACK, nullptr, "Alarm", &sampleFormat, nullptr,
                       &attr, &error);
}

// Whether the sound server's socket takes a connection, where the server is
// one named by a socket path (the usual case, PipeWire's included): that
// tells whether there is sound output without loading the server's library.
// 0 where it cannot tell.
int serverSocketAnswers() {
  std::string path;
  const char* server = std::getenv("PULSE_SERVER");
  if (server && *server) {
    const std::string named = server;
    if (named.rfind("unix:", 0) == 0) path = named.substr(5);
    else if (named[0] == '/') path = named;
    if (path.empty() || path.find_first_of(" {") != std::string::npos) return 0;
  } else if (const char* runtime = std::getenv("PULSE_RUNTIME_PATH"); runtime && *runtime) {
    path = std::string(runtime) + "/native";
  } else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
    path = std::string(xdg) + "/pulse/native";
  }
  sockaddr_un address{};
  if (path.empty() || path.size() >= sizeof address.sun_path) return 0;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  const int ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

// Renders blocks while a sound plays; then lets the server play out what it
// holds and sleeps until the next sound starts. The stream is opened with the
// first sound; when that fails the sounds end at once, unheard.
void outputLoop() {
  float block[2 * blockFrames];
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(wakeMutex);
      wakeUp.wait(lock, [] { return wakeRequested; });
      wakeRequested = false;
    }
    if (!stream) stream = connectStream();
    if (!stream) {
      while (mixerRender(block, blockFrames)) {
      }
      continue;
    }
    while (mixerRender(block, blockFrames)) {
      int error = 0;
      if (pulse()->write(stream, block, sizeof block, &error) < 0) break;
    }
    // The fade to silence is in the last block; a short silent tail keeps
    // the server from cutting its end.
    int error = 0;
    pulse()->write(stream, block, sizeof block, &error);
    pulse()->drain(stream, &error);
  }
}

int validSlot(int slot) { return slot >= 1 && slot <= MixerSlots; }

}  // namespace

namespace plat {

// NOTE: where the server's socket answers, the stream (and the server's
// library) waits for the first sound; otherwise the stream is opened now, so
// that a program without a sound server knows at start.
int initSound() {
  if (soundReady) return 1;
  if (!serverSocketAnswers()) {
    stream = connectStream();
    if (!stream) return 0;  // no sound server: the system has no sound output
  }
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
