// Sound output of the Windows build: the shared mixer, played through the
// audio client of the default render endpoint in shared mode.
//
// One output thread (COM multithreaded apartment) owns every audio object.
// A stream exists only while the mixer has something to play: a sound that
// starts wakes the thread through the mixer's start hook, the thread opens
// the default endpoint, fills the ~50 ms device buffer from the mixer and
// starts the stream, then tops the buffer up each device period (event-
// driven, or polled every 10 ms where the endpoint cannot signal). After
// about a second of silence it closes the stream and waits for the next
// sound without a time-out, so the idle program costs no processor time.
//
// NOTE: the stream is closed, not only stopped, when it falls silent. Under
// Wine a stopped stream keeps the audio driver's timer and event threads
// waking about 500 times a second each (about 2 % of a core); opening the
// endpoint again costs a millisecond or two there and a few on Windows.
//
// A lost endpoint (unplugged, or the audio service restarted) and a change
// of the default endpoint both lead to the default endpoint being opened
// again; while there is none the mixer is still drained in real time, so
// sounds end on time and the player does not wait for ever.
#include "platform/sound.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/common/mixer.h"
#include "platform/win32/native.h"

// after windows.h, which they rely on
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>

namespace win32 {
// Microseconds from the last sound start to the first device-buffer write
// that held its samples (-1 before the first). Read by the Wine sound check.
int64_t soundStartLatencyMicros();
}  // namespace win32

namespace {

const REFERENCE_TIME bufferDuration = 500000;  // 50 ms in 100-ns units
const int pollMs = 10;                         // period without device events
const int idleAfterMs = 1000;                  // silence before the stream closes
const int retryOpenMs = 1000;                  // between tries to find an endpoint
const DWORD initWaitMs = 5000;                 // initSound's wait for the first open
// The process end's wait for the thread. NOTE: closing the stream goes
// through the audio service, which on a starved machine (Wine's driver on two
// busy cores) took longer than half a second; the teardown that follows the
// wait must not start under a thread that still mixes.
const DWORD exitWaitMs = 5000;
const int mixChunk = 1024;                     // frames mixed at a time

enum SampleKind { SampleFloat32, SampleInt16, SampleInt24, SampleInt32 };

// The open endpoint. Only the output thread touches it.
struct Output {
  IMMDeviceEnumerator* enumerator;
  IMMDevice* device;
  IAudioClient* client;
  IAudioRenderClient* render;
  HANDLE bufferEvent;  // signalled each device period; null: polled
  UINT32 bufferFrames;
  int channels;
  int rate;
  int kind;
  int sampleBytes;  // bytes of one sample in its container
  int frameBytes;
  int started;  // the client runs
};

// Everything here is trivially destructible: the output thread may still
// run while the C runtime ends the process.
Output output;
float mixBlock[2 * mixChunk];  // stereo frames from the mixer

std::atomic<int> ready{0};      // initSound succeeded
std::atomic<int> abandoned{0};  // initSound gave up waiting for the first open
std::atomic<int> quitting{0};   // the process ends
std::atomic<int> defaultChanged{0};
HANDLE wakeEvent = nullptr;    // auto-reset: a sound started, the default changed, quitting
HANDLE openedEvent = nullptr;  // the first open is done (openResult holds its result)
HANDLE endedEvent = nullptr;   // the output thread has let go of the mixer and the device
std::atomic<int> openResult{0};

// The start latency, for the sound check.
std::atomic<int64_t> startedAt{0};  // performance counter of the last sound start, 0: none
std::atomic<int64_t> startLatency{-1};

int64_t counterNow() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

int64_t counterMicros(int64_t ticks) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return ticks * 1000000 / frequency.QuadPart;
}

// Start hook of the mixer: wakes the output thread.
void wakeOutput() {
  int64_t none = 0;
  startedAt.compare_exchange_strong(none, counterNow());
  SetEvent(wakeEvent);
}

template <typename T>
void release(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Follows changes of the default render endpoint. It lives as long as the
// process, so its reference count is not kept.
struct DeviceWatch : IMMNotificationClient {
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IMMNotificationClient)) {
      *object = static_cast<IMMNotificationClient*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow flow, ERole role, LPCWSTR) override {
    // A playing stream moves to the new default at its next block; while idle
    // the output thread reads the new endpoint's rate for the next sound.
    if (flow == eRender && role == eConsole) {
      defaultChanged = 1;
      SetEvent(wakeEvent);
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
    return S_OK;
  }
};

DeviceWatch deviceWatch;

void closeOutput() {
  if (output.client && output.started) output.client->Stop();
  output.started = 0;
  release(output.render);
  release(output.client);
  release(output.device);
  if (output.bufferEvent) CloseHandle(output.bufferEvent);
  output.bufferEvent = nullptr;
}

// Reads the sample layout of the mix format; returns 0 for one the output
// cannot write.
int readFormat(const WAVEFORMATEX* format) {
  WORD tag = format->wFormatTag;
  if (tag == WAVE_FORMAT_EXTENSIBLE && format->cbSize >= 22)
    tag = static_cast<WORD>(reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(format)->SubFormat.Data1);
  const int channels = format->nChannels;
  if (channels < 1 || format->nBlockAlign % channels != 0 || format->nSamplesPerSec == 0) return 0;
  const int sampleBytes = format->nBlockAlign / channels;
  if (tag == WAVE_FORMAT_IEEE_FLOAT && sampleBytes == 4) output.kind = SampleFloat32;
  else if (tag == WAVE_FORMAT_PCM && sampleBytes == 2) output.kind = SampleInt16;
  else if (tag == WAVE_FORMAT_PCM && sampleBytes == 3) output.kind = SampleInt24;
  else if (tag == WAVE_FORMAT_PCM && sampleBytes == 4) output.kind = SampleInt32;
  else return 0;
  output.channels = channels;
  output.sampleBytes = sampleBytes;
  output.frameBytes = format->nBlockAlign;
  output.rate = static_cast<int>(format->nSamplesPerSec);
  return 1;
}

// Activates an audio client on the device and initialises it in shared
// mode with the mix format; eventDriven asks for device-period events.
int startClient(const WAVEFORMATEX* format, int eventDriven) {
  if (FAILED(output.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                     reinterpret_cast<void**>(&output.client))))
    return 0;
  const DWORD flags = eventDriven ? AUDCLNT_STREAMFLAGS_EVENTCALLBACK : 0;
  if (FAILED(output.client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, bufferDuration, 0, format,
                                       nullptr))) {
    release(output.client);
    return 0;
  }
  if (eventDriven) {
    output.bufferEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!output.bufferEvent || FAILED(output.client->SetEventHandle(output.bufferEvent))) {
      if (output.bufferEvent) CloseHandle(output.bufferEvent);
      output.bufferEvent = nullptr;
      release(output.client);
      return 0;
    }
  }
  return 1;
}

// Opens the default render endpoint; returns 1 when it is ready to start.
int openDefault() {
  closeOutput();
  if (FAILED(output.enumerator->GetDefaultAudioEndpoint(eRender, eConsole, &output.device)))
    return 0;
  WAVEFORMATEX* format = nullptr;
  int ok = SUCCEEDED(output.device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                             reinterpret_cast<void**>(&output.client))) &&
           SUCCEEDED(output.client->GetMixFormat(&format)) && readFormat(format);
  release(output.client);
  // NOTE: some endpoints (older drivers, some virtual devices) refuse the
  // event callback in shared mode; they are polled instead.
  ok = ok && (startClient(format, 1) || startClient(format, 0));
  if (format) CoTaskMemFree(format);
  ok = ok && SUCCEEDED(output.client->GetBufferSize(&output.bufferFrames)) &&
       SUCCEEDED(output.client->GetService(__uuidof(IAudioRenderClient),
                                           reinterpret_cast<void**>(&output.render)));
  if (!ok) {
    closeOutput();
    return 0;
  }
  mixerSetOutputRate(output.rate);
  return 1;
}

float clampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

// Writes frames stereo frames of mixBlock in the device's format: left and
// right on the first two channels (their average on a mono device), silence
// on the others.
void convertFrames(BYTE* data, int frames) {
  const int channels = output.channels;
  for (int f = 0; f < frames; ++f) {
    const float left = mixBlock[2 * f];
    const float right = mixBlock[2 * f + 1];
    BYTE* frame = data + static_cast<size_t>(f) * output.frameBytes;
    for (int c = 0; c < channels; ++c) {
      float v = channels == 1 ? (left + right) * 0.5f : c == 0 ? left : c == 1 ? right : 0.0f;
      BYTE* sample = frame + c * output.sampleBytes;
      if (output.kind == SampleFloat32) {
        CopyMemory(sample, &v, 4);
        continue;
      }
      v = clampUnit(v);
      if (output.kind == SampleInt16) {
        const int16_t s = static_cast<int16_t>(v * 32767.0f + (v < 0 ? -0.5f : 0.5f));
        CopyMemory(sample, &s, 2);
      } else if (output.kind == SampleInt24) {
        const int32_t s = static_cast<int32_t>(v * 8388607.0f + (v < 0 ? -0.5f : 0.5f));
        sample[0] = static_cast<BYTE>(s & 0xff);
        sample[1] = static_cast<BYTE>((s >> 8) & 0xff);
        sample[2] = static_cast<BYTE>((s >> 16) & 0xff);
      } else {
        const int32_t s = static_cast<int32_t>(static_cast<double>(v) * 2147483647.0);
        CopyMemory(sample, &s, 4);
      }
    }
  }
}

// Mixes frames (at most mixChunk) into mixBlock, noting when a sound that
// started has reached it; returns 1 when a sound played in them.
int mixFrames(int frames) {
  int64_t since = startedAt.load();
  const int sounding = mixerRender(mixBlock, frames);
  if (since && sounding) {
    startLatency = counterMicros(counterNow() - since);
    startedAt.compare_exchange_strong(since, 0);
  }
  return sounding;
}

// Fills the free part of the device buffer from the mixer; frames gets the
// number written, sounding 1 when a sound played in them.
HRESULT fillBuffer(int& frames, int& sounding) {
  frames = 0;
  sounding = 0;
  UINT32 padding = 0;
  HRESULT hr = output.client->GetCurrentPadding(&padding);
  if (FAILED(hr)) return hr;
  const int room = static_cast<int>(output.bufferFrames - padding);
  if (room <= 0) return S_OK;
  BYTE* data = nullptr;
  hr = output.render->GetBuffer(static_cast<UINT32>(room), &data);
  if (FAILED(hr)) return hr;
  for (int done = 0; done < room;) {
    const int n = room - done < mixChunk ? room - done : mixChunk;
    if (mixFrames(n)) sounding = 1;
    convertFrames(data + static_cast<size_t>(done) * output.frameBytes, n);
    done += n;
  }
  frames = room;
  return output.render->ReleaseBuffer(static_cast<UINT32>(room), 0);
}

// Plays while the mixer has something to play; returns after about a second
// of silence with the stream closed.
void playWhileBusy() {
  int silentFrames = 0;
  int failures = 0;
  uint64_t nextOpen = 0;
  while (!quitting) {
    if (defaultChanged.exchange(0)) {
      closeOutput();
      nextOpen = 0;
    }
    const uint64_t now = GetTickCount64();
    if (!output.client && now >= nextOpen && !openDefault()) nextOpen = now + retryOpenMs;
    int frames = 0;
    int sounding = 0;
    if (output.client) {
      HRESULT hr = fillBuffer(frames, sounding);
      if (SUCCEEDED(hr) && !output.started) {
        hr = output.client->Start();
        output.started = SUCCEEDED(hr) ? 1 : 0;
      }
      if (FAILED(hr)) {
        // AUDCLNT_E_DEVICE_INVALIDATED and its kin: the endpoint is gone or
        // the audio service restarted. Open the default again at once; when
        // that fails too, once a second.
        closeOutput();
        ++failures;
        nextOpen = failures > 1 ? now + retryOpenMs : 0;
        continue;
      }
      failures = 0;
    } else {
      // No endpoint: the mixer plays on into nothing at its own pace.
      frames = mixerOutputRate() * pollMs / 1000;
      for (int done = 0; done < frames; done += mixChunk)
        if (mixFrames(frames - done < mixChunk ? frames - done : mixChunk)) sounding = 1;
    }
    silentFrames = sounding ? 0 : silentFrames + frames;
    if (silentFrames >= mixerOutputRate() / 1000 * idleAfterMs) break;
    // The time-out keeps the buffer fed should the device's events stop.
    if (output.client && output.bufferEvent)
      WaitForSingleObject(output.bufferEvent, 2 * pollMs);
    else
      Sleep(pollMs);
  }
  closeOutput();
}

void outputThread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  int ok = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) &&
           SUCCEEDED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                      __uuidof(IMMDeviceEnumerator),
                                      reinterpret_cast<void**>(&output.enumerator))) &&
           openDefault();
  // The first open only finds out whether there is an endpoint and its rate.
  closeOutput();
  if (ok) output.enumerator->RegisterEndpointNotificationCallback(&deviceWatch);
  openResult = ok;
  SetEvent(openedEvent);
  if (ok && !abandoned) {
    while (!quitting) {
      if (mixerBusy()) {
        playWhileBusy();
      } else if (defaultChanged.exchange(0)) {
        // The mixer converts a sound to the rate set when it starts.
        if (openDefault()) closeOutput();
      } else {
        WaitForSingleObject(wakeEvent, INFINITE);
      }
    }
  }
  if (ok) output.enumerator->UnregisterEndpointNotificationCallback(&deviceWatch);
  release(output.enumerator);
  SetEvent(endedEvent);
}

// Runs when the C runtime ends the process (a return from main): the output
// thread lets go of the mixer and the device first, since the mixer's state
// and the audio driver are torn down after this.
// NOTE: the program itself ends through ExitProcess, which stops the other
// threads before anything is torn down; a tool that returns from main does
// not, and its output thread would mix from a destroyed mixer.
void stopOutput() {
  quitting = 1;
  SetEvent(wakeEvent);
  WaitForSingleObject(endedEvent, exitWaitMs);
}

}  // namespace

namespace win32 {

int64_t soundStartLatencyMicros() { return startLatency; }

}  // namespace win32

namespace plat {

// Opens the default render endpoint on the output thread; returns 0 when
// there is none (the program then runs without sound). Later calls return
// the first call's result.
int initSound() {
  static int result = -1;
  if (result >= 0) return result;
  result = 0;
  wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  openedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  endedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!wakeEvent || !openedEvent || !endedEvent) return 0;
  mixerSetStartHook(wakeOutput);
  if (!startThread(outputThread)) return 0;
  std::atexit(stopOutput);
  // NOTE: a hung audio service would hold the start-up for good; after a
  // few seconds the program goes on without sound.
  if (WaitForSingleObject(openedEvent, initWaitMs) != WAIT_OBJECT_0) {
    abandoned = 1;
    return 0;
  }
  result = openResult;
  ready = result;
  return result;
}

int loadSoundFile(int slot, const std::string& path, int streaming) {
  return ready ? mixerLoadFile(slot, path, streaming) : 0;
}

int loadSoundImage(int slot, const std::string& bytes) {
  return ready ? mixerLoadImage(slot, bytes) : 0;
}

// The Windows build reports nothing of its sounds.
void nameSound(int, const std::string&, const std::string&) {}

int soundLoaded(int slot) { return ready ? mixerLoaded(slot) : 0; }

void setSoundVolume(int slot, int volume) {
  if (ready) mixerSetVolume(slot, volume);
}

void setSoundPan(int slot, int pan) {
  if (ready) mixerSetPan(slot, pan);
}

void playSound(int slot) {
  if (ready) mixerPlay(slot);
}

int soundPlaying(int slot) { return ready ? mixerPlaying(slot) : 0; }

void freeSound(int slot) {
  if (ready) mixerFree(slot);
}

}  // namespace plat
