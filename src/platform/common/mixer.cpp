// The shared sound mixer: numbered slots, each decoded as it plays by a voice
// that converts its rate (resample.h), applies ramped levels and adds itself
// to the output block. A freed or restarted sound keeps its voice for a short
// fade, on a releasing voice detached from the slot.
#include "platform/common/mixer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "base/text.h"
#include "platform/common/audiodecode.h"
#include "platform/common/resample.h"

namespace {

// A file up to this size loaded with streaming 0 is read into memory, so the
// output thread decodes it without touching the disk.
const int64_t MaxMemoryFileBytes = 4 * 1024 * 1024;
// Ramp lengths in milliseconds.
const int StartRampMs = 2;
const int LevelRampMs = 10;
const int ReleaseRampMs = 5;
// Frames mixed per pass of mixerRender, and frames decoded per read.
const int MixChunk = 512;
const int DecodeChunk = 1024;
// Tables kept for rate pairs no voice uses any more.
const size_t CachedTables = 4;
// Voices kept at most: a sound restarted again and again while nothing is
// rendered leaves releasing voices behind, and past this the oldest goes.
const size_t MaxVoices = 4 * MixerSlots;

using Table = std::shared_ptr<const ResampleTable>;
using Image = std::shared_ptr<const std::string>;

struct Voice {
  int slot = 0;       // 0 once it is releasing
  AudioStream* stream = nullptr;
  Image image;        // the bytes stream reads in place, if any
  Table table;        // null: the rates are equal
  int channels = 1;
  int outRate = 0;
  // Input frames around the read position: frame inStart + i at in[i * channels].
  std::vector<float> in;
  int inCapacity = 0;  // frames
  int inLength = 0;
  int64_t inStart = 0;
  int64_t pos = 0;     // input frame at or before the next output frame
  int64_t frac = 0;    // and the next output frame's distance past it, in 1 / outRate
  int64_t decoded = 0;
  int ended = 0;       // the stream delivered its last frame
  // Level per speaker, ramping linearly towards its target.
  float left = 0.0f, right = 0.0f;
  float leftTarget = 0.0f, rightTarget = 0.0f;
  float leftStep = 0.0f, rightStep = 0.0f;
  int levelFramesLeft = 0;
  // Start or release envelope, ramping towards envelopeTarget.
  float envelope = 0.0f, envelopeTarget = 1.0f, envelopeStep = 0.0f;
  int envelopeFramesLeft = 0;
};

struct Slot {
  int loaded = 0;
  Image image;           // a sound held in memory
  std::string path;      // a sound streamed from its file (image null)
  AudioStream* ready = nullptr;  // opened when loaded, taken by the first play
  int volume = 100;
  int pan = 0;
  unsigned generation = 0;  // changes whenever the slot's sound is replaced
  Voice* voice = nullptr;   // the playing voice, not releasing
};

std::mutex lock;
Slot slots[MixerSlots + 1];
std::vector<Voice*> voices;  // playing and releasing
std::vector<Table> tables;
int outputRate = 48000;
void (*startHook)() = nullptr;
void (*endHook)(int) = nullptr;
float mixBuffer[MixChunk * 2];

// 1 for a slot number in 1..MixerSlots.
int validSlot(int slot) { return slot >= 1 && slot <= MixerSlots; }

// Frames of a ramp of ms milliseconds at rate, at least 1.
int framesFor(int rate, int ms) { return std::max(1, static_cast<int>(static_cast<int64_t>(rate) * ms / 1000)); }


// Reads a file into bytes when it is small enough to be held in memory;
// returns 0 when it is not, or cannot be read (the caller then streams it,
// which fails as it should for a missing file or a folder).
int readSmallFile(const std::string& path, std::string& bytes) {
  FILE* file = openAudioPath(path);
  if (!file) return 0;
  int ok = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long size = std::ftell(file);
    if (size > 0 && size <= MaxMemoryFileBytes && std::fseek(file, 0, SEEK_SET) == 0) {
      bytes.resize(static_cast<size_t>(size));
      ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
  }
  std::fclose(file);
  if (!ok) bytes.clear();
  return ok;
}

// Gains of the two speakers for a volume and a pan.
void levelsOf(int volume, int pan, float& left, float& right) {
  const float gain = mixerVolumeGain(volume);
  mixerPanGains(pan, left, right);
  left *= gain;
  right *= gain;
}

// Sets a voice's levels, ramping from where they are.
void setVoiceLevels(Voice& v, int volume, int pan) {
  levelsOf(volume, pan, v.leftTarget, v.rightTarget);
  v.levelFramesLeft = framesFor(v.outRate, LevelRampMs);
  v.leftStep = (v.leftTarget - v.left) / static_cast<float>(v.levelFramesLeft);
  v.rightStep = (v.rightTarget - v.right) / static_cast<float>(v.levelFramesLeft);
}

// Detaches a voice from its slot and fades it out; it is closed by mixerRender.
void releaseVoice(Voice& v) {
  if (v.slot && slots[v.slot].voice == &v) slots[v.slot].voice = nullptr;
  v.slot = 0;
  v.envelopeTarget = 0.0f;
  v.envelopeFramesLeft = framesFor(v.outRate, ReleaseRampMs);
  v.envelopeStep = -v.envelope / static_cast<float>(v.envelopeFramesLeft);
}

// Empties a slot (under the lock); its ready stream goes to closeLater.
void clearSlot(int slot, AudioStream*& closeLater) {
  Slot& s = slots[slot];
  if (s.voice) releaseVoice(*s.voice);
  closeLater = s.ready;
  const unsigned generation = s.generation + 1;
  s = Slot();
  s.generation = generation;
}

// Finds the cached table of a rate pair (under the lock).
Table findTable(int inRate, int outRate) {
  for (const Table& t : tables)
    if (t->inRate == inRate && t->outRate == outRate) return t;
  return nullptr;
}

// Keeps a new table (under the lock), dropping unused old ones past the limit.
void cacheTable(const Table& table) {
  if (findTable(table->inRate, table->outRate)) return;
  tables.push_back(table);
  for (size_t i = 0; tables.size() > CachedTables && i < tables.size();) {
    if (tables[i].use_count() == 1 && tables[i] != table) {
      tables.erase(tables.begin() + static_cast<long>(i));
    } else {
      ++i;
    }
  }
}

// Decodes into the voice's input buffer after dropping the frames the filter
// no longer needs; past the end of the stream it pads with silence.
void fillInput(Voice& v) {
  const int ch = v.channels;
  const int64_t keepFrom = v.pos - v.table->taps / 2 + 1;
  const int drop = static_cast<int>(std::clamp<int64_t>(keepFrom - v.inStart, 0, v.inLength));
  if (drop > 0) {
    std::memmove(v.in.data(), v.in.data() + static_cast<size_t>(drop) * ch,
                 static_cast<size_t>(v.inLength - drop) * ch * sizeof(float));
    v.inLength -= drop;
    v.inStart += drop;
  }
  float* into = v.in.data() + static_cast<size_t>(v.inLength) * ch;
  const int room = v.inCapacity - v.inLength;
  if (!v.ended) {
    const int got = readAudio(v.stream, into, room);
    if (got > 0) {
      v.inLength += got;
      v.decoded += got;
      return;
    }
    v.ended = 1;
  }
  std::fill(into, into + static_cast<size_t>(room) * ch, 0.0f);
  v.inLength += room;
}

// Renders up to frames frames of the voice's sound (its own channels) into
// out; returns the frames rendered, fewer once the sound has ended.
int renderSound(Voice& v, float* out, int frames) {
  const int ch = v.channels;
  int done = 0;
  if (!v.table) {
    while (done < frames && !v.ended) {
      const int got = readAudio(v.stream, out + static_cast<size_t>(done) * ch, frames - done);
      if (got <= 0) {
        v.ended = 1;
      } else {
        done += got;
        v.decoded += got;
      }
    }
    return done;
  }
  const ResampleTable& table = *v.table;
  const int half = table.taps / 2;
  while (done < frames) {
    if (v.ended && v.pos >= v.decoded) break;  // every frame has been played
    if (v.pos + half >= v.inStart + v.inLength) {
      fillInput(v);
      continue;
    }
    // Frames up to the last one the input buffer covers for this block.
    int64_t end = v.inStart + v.inLength - half;
    if (v.ended && end > v.decoded) end = v.decoded;
    const float* base = v.in.data() + static_cast<size_t>(v.pos - half + 1 - v.inStart) * ch;
    while (done < frames && v.pos < end) {
      resampleFrame(table, base, ch, v.frac, out + static_cast<size_t>(done) * ch);
      ++done;
      v.frac += table.inRate;
      const int64_t step = v.frac / table.outRate;
      v.frac -= step * table.outRate;
      v.pos += step;
      base += step * ch;
    }
  }
  return done;
}

// 1 once the voice has nothing more to play.
int voiceFinished(const Voice& v) {
  if (v.envelopeTarget == 0.0f && v.envelopeFramesLeft == 0) return 1;
  return v.ended && (!v.table || v.pos >= v.decoded);
}

// Adds the next frames of a voice to out with its levels; returns the frames
// it contributed.
int mixVoice(Voice& v, float* out, int frames) {
  static float sound[MixChunk * 2];
  // A release ends with its ramp; nothing after it is heard.
  if (v.envelopeTarget == 0.0f) frames = std::min(frames, v.envelopeFramesLeft);
  const int got = frames > 0 ? renderSound(v, sound, frames) : 0;
  for (int f = 0; f < got; ++f) {
    if (v.levelFramesLeft > 0) {
      if (--v.levelFramesLeft == 0) {
        v.left = v.leftTarget;
        v.right = v.rightTarget;
      } else {
        v.left += v.leftStep;
        v.right += v.rightStep;
      }
    }
    if (v.envelopeFramesLeft > 0) {
      if (--v.envelopeFramesLeft == 0) {
        v.envelope = v.envelopeTarget;
      } else {
        v.envelope += v.envelopeStep;
      }
    }
    const float l = v.channels == 2 ? sound[2 * f] : sound[f];
    const float r = v.channels == 2 ? sound[2 * f + 1] : sound[f];
    out[2 * f] += l * v.left * v.envelope;
    out[2 * f + 1] += r * v.right * v.envelope;
  }
  return got;
}

// Closes a voice's stream and frees it.
void closeVoice(Voice* v) {
  closeAudio(v->stream);
  delete v;
}

}  // namespace

float mixerVolumeGain(int volume) {
  const float v = static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f;
  return v * v;
}

void mixerPanGains(int pan, float& left, float& right) {
  pan = std::clamp(pan, -100, 100);
  const float farther = static_cast<float>(100 - (pan < 0 ? -pan : pan)) / 100.0f;
  left = pan > 0 ? farther * farther : 1.0f;
  right = pan < 0 ? farther * farther : 1.0f;
}

void mixerSetOutputRate(int rate) {
  std::lock_guard<std::mutex> guard(lock);
  outputRate = std::clamp(rate, MixerMinRate, MixerMaxRate);
}

int mixerOutputRate() {
  std::lock_guard<std::mutex> guard(lock);
  return outputRate;
}

int mixerLoadFile(int slot, const std::string& path, int streaming) {
  if (!validSlot(slot)) return 0;
  // Reading and opening happen before the lock is taken, so the output is
  // not held up by the disk.
  Image image;
  AudioStream* stream = nullptr;
  std::string bytes;
  if (!streaming && readSmallFile(path, bytes)) {
    image = std::make_shared<const std::string>(std::move(bytes));
    stream = openAudioBytes(*image);
  } else {
    stream = openAudioFile(path);
  }
  AudioStream* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    clearSlot(slot, old);
    if (stream) {
      Slot& s = slots[slot];
      s.loaded = 1;
      s.image = image;
      if (!image) s.path = path;
      s.ready = stream;
    }
  }
  closeAudio(old);
  return stream != nullptr;
}

int mixerLoadImage(int slot, const std::string& bytes) {
  if (!validSlot(slot)) return 0;
  Image image = std::make_shared<const std::string>(bytes);
  AudioStream* stream = openAudioBytes(*image);
  AudioStream* old = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    clearSlot(slot, old);
    if (stream) {
      Slot& s = slots[slot];
      s.loaded = 1;
      s.image = image;
      s.ready = stream;
    }
  }
  closeAudio(old);
  return stream != nullptr;
}

int mixerLoaded(int slot) {
  if (!validSlot(slot)) return 0;
  std::lock_guard<std::mutex> guard(lock);
  return slots[slot].loaded;
}

void mixerSetVolume(int slot, int volume) {
  if (!validSlot(slot)) return;
  std::lock_guard<std::mutex> guard(lock);
  Slot& s = slots[slot];
  s.volume = std::clamp(volume, 0, 100);
  if (s.voice) setVoiceLevels(*s.voice, s.volume, s.pan);
}

void mixerSetPan(int slot, int pan) {
  if (!validSlot(slot)) return;
  std::lock_guard<std::mutex> guard(lock);
  Slot& s = slots[slot];
  s.pan = std::clamp(pan, -100, 100);
  if (s.voice) setVoiceLevels(*s.voice, s.volume, s.pan);
}

int mixerPlay(int slot) {
  if (!validSlot(slot)) return 0;
  // Under the lock: what to play. Outside it: opening the stream again (a
  // file streams from the disk) and building a new filter table.
  AudioStream* stream = nullptr;
  Image image;
  std::string path;
  unsigned generation = 0;
  int outRate = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    Slot& s = slots[slot];
    if (!s.loaded) return 0;
    stream = s.ready;
    s.ready = nullptr;
    image = s.image;
    path = s.path;
    generation = s.generation;
    outRate = outputRate;
  }
  if (!stream) stream = image ? openAudioBytes(*image) : openAudioFile(path);
  if (!stream) return 0;  // the file is gone or no longer decodes
  const int inRate = audioRate(stream);
  Table table;
  if (inRate != outRate) {
    {
      std::lock_guard<std::mutex> guard(lock);
      table = findTable(inRate, outRate);
    }
    if (!table) {
      auto made = std::make_shared<ResampleTable>();
      buildResampleTable(*made, inRate, outRate);
      table = made;
    }
  }
  Voice* v = new (std::nothrow) Voice;
  if (!v) {
    closeAudio(stream);
    return 0;
  }
  v->stream = stream;
  v->image = image;
  v->table = table;
  v->channels = audioChannels(stream);
  v->outRate = outRate;
  if (table) {
    // The filter's history before the first frame is silence.
    const int half = table->taps / 2;
    v->inCapacity = table->taps + DecodeChunk;
    v->in.assign(static_cast<size_t>(v->inCapacity) * v->channels, 0.0f);
    v->inStart = -(half - 1);
    v->inLength = half - 1;
  }
  v->envelope = 0.0f;
  v->envelopeTarget = 1.0f;
  v->envelopeFramesLeft = framesFor(outRate, StartRampMs);
  v->envelopeStep = 1.0f / static_cast<float>(v->envelopeFramesLeft);
  void (*hook)() = nullptr;
  Voice* dropped = nullptr;
  int started = 0;  // once started, v belongs to mixerRender and may be gone
  {
    std::lock_guard<std::mutex> guard(lock);
    Slot& s = slots[slot];
    // A slot freed or loaded again meanwhile does not start its old sound.
    if (s.generation == generation && s.loaded) {
      if (table) cacheTable(table);
      if (s.voice) releaseVoice(*s.voice);
      v->slot = slot;
      levelsOf(s.volume, s.pan, v->left, v->right);
      v->leftTarget = v->left;
      v->rightTarget = v->right;
      if (voices.size() >= MaxVoices) {
        for (size_t i = 0; i < voices.size(); ++i)
          if (!voices[i]->slot) {
            dropped = voices[i];
            voices.erase(voices.begin() + static_cast<long>(i));
            break;
          }
      }
      voices.push_back(v);
      s.voice = v;
      hook = startHook;
      started = 1;
    }
  }
  if (dropped) closeVoice(dropped);
  if (!started) {
    closeVoice(v);
    return 0;
  }
  if (hook) hook();
  return 1;
}

int mixerPlaying(int slot) {
  if (!validSlot(slot)) return 0;
  std::lock_guard<std::mutex> guard(lock);
  return slots[slot].voice != nullptr;
}

void mixerFree(int slot) {
  if (!validSlot(slot)) return;
  AudioStream* old = nullptr;
  Image image;
  {
    std::lock_guard<std::mutex> guard(lock);
    image = slots[slot].image;  // a large image is let go outside the lock
    clearSlot(slot, old);
  }
  closeAudio(old);
}

int mixerRender(float* out, int frames) {
  if (frames < 0) frames = 0;
  std::fill(out, out + static_cast<size_t>(frames) * 2, 0.0f);
  int ended[MixerSlots];
  int endedCount = 0;
  int heard = 0;
  void (*hook)(int) = nullptr;
  {
    std::lock_guard<std::mutex> guard(lock);
    for (int done = 0; done < frames;) {
      const int n = std::min(MixChunk, frames - done);
      std::fill(mixBuffer, mixBuffer + 2 * n, 0.0f);
      for (size_t i = 0; i < voices.size();) {
        Voice* v = voices[i];
        if (mixVoice(*v, mixBuffer, n) > 0) heard = 1;
        if (voiceFinished(*v)) {
          if (v->slot) {
            // Played to its end by itself: the slot keeps its sound.
            slots[v->slot].voice = nullptr;
            if (endedCount < MixerSlots) ended[endedCount++] = v->slot;
          }
          voices.erase(voices.begin() + static_cast<long>(i));
          closeVoice(v);
        } else {
          ++i;
        }
      }
      for (int k = 0; k < 2 * n; ++k) out[2 * done + k] = std::clamp(mixBuffer[k], -1.0f, 1.0f);
      done += n;
    }
    hook = endHook;
    if (!voices.empty()) heard = 1;
  }
  if (hook)
    for (int i = 0; i < endedCount; ++i) hook(ended[i]);
  return heard;
}

int mixerBusy() {
  std::lock_guard<std::mutex> guard(lock);
  return !voices.empty();
}

void mixerSetStartHook(void (*hook)()) {
  std::lock_guard<std::mutex> guard(lock);
  startHook = hook;
}

void mixerSetEndHook(void (*hook)(int slot)) {
  std::lock_guard<std::mutex> guard(lock);
  endHook = hook;
}
