#include "sound/player.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "app/ids.h"
#include "base/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/gui.h"
#include "platform/sound.h"
#include "sound/media.h"
#include "sound/paths.h"
#include "sound/soundtable.h"
#include "sound/synth.h"
#include "timer/settings.h"

std::atomic<int> soundUnavailable{0};
std::atomic<int> soundPlaying{0};
std::atomic<int> stopSound{0};
PreviewPanel previewPanel;

namespace {

constexpr int slot = 1;
constexpr int pollMs = 100;
constexpr int fadeStepMs = 125;
constexpr int fadeSteps = 12;
constexpr int unlimitedMs = 999000;
constexpr int previewWaitMs = 999150;

// Held by the player that owns slot 1 and media alias 1 for its whole run.
std::mutex slotOwner;

// The millisecond counter as the 32-bit value it is on Windows; comparisons
// take the difference as signed, so a wrap of the counter changes nothing.
uint32_t now32() { return static_cast<uint32_t>(plat::tickCount()); }
bool before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b) < 0; }

uint32_t deadlineFrom(const TimerSettings& s) {
  const int ms = s.limitSoundDuration == 1 ? s.soundDurationSeconds * 1000 : unlimitedMs;
  return now32() + static_cast<uint32_t>(ms);
}

int pan(const TimerSettings& s) { return s.soundBalance * 10 - 100; }

const char* kindWord(SoundKind kind) {
  switch (kind) {
    case SoundWave: return "wave";
    case SoundOgg: return "ogg";
    case SoundFlac: return "flac";
    default: return "builtin";
  }
}

// Starts slot 1 at the settings' level and waits while it plays, no stop is
// asked and (with a limit) the deadline has not passed.
void playSlot(const TimerSettings& s, int useDeadline, uint32_t deadline) {
  if (!plat::soundLoaded(slot)) return;
  plat::setSoundVolume(slot, s.soundVolume);
  plat::setSoundPan(slot, pan(s));
  plat::playSound(slot);
  while (!stopSound && plat::soundPlaying(slot) && (!useDeadline || before(now32(), deadline)))
    plat::sleepMs(pollMs);
}

// Lowers the level in twelfths of the start level, one step per 125 ms, while
// the sound still plays. A step of 0 keeps the level until the sound ends or
// a stop is asked.
template <typename SetLevel, typename StillPlaying>
void fadeOut(int level, SetLevel setLevel, StillPlaying stillPlaying) {
  const int step = level / fadeSteps;
  while (level > 0 && !stopSound && stillPlaying()) {
    setLevel(level);
    plat::sleepMs(fadeStepMs);
    level -= step;
  }
}

void playBuiltin(const TimerSettings& s) {
  const std::vector<SoundPreset>& sounds = builtinSounds();
  if (s.builtinSoundIndex >= 0 && s.builtinSoundIndex < static_cast<int>(sounds.size())) {
    const SoundPreset& sound = sounds[s.builtinSoundIndex];
    const std::vector<uint8_t> image = buildSynthWave(decodeSynthParams(sound.paramsText));
    if (plat::loadSoundImage(slot, std::string(image.begin(), image.end())))
      plat::nameSound(slot, "builtin", sound.name);
  }
  playSlot(s, 0, 0);
  plat::freeSound(slot);
}

void playEngineFile(const TimerSettings& s, SoundKind kind, const std::string& path) {
  uint32_t deadline = 0;
  if (plat::fileSize(path) > 0) {
    if (plat::loadSoundFile(slot, path, kind == SoundFlac ? 1 : 0))
      plat::nameSound(slot, kindWord(kind), path);
    deadline = deadlineFrom(s);
  }
  if (plat::soundLoaded(slot)) {
    playSlot(s, 1, deadline);
    if (s.limitSoundDuration == 1)
      fadeOut(
          s.soundVolume, [](int level) { plat::setSoundVolume(slot, level); },
          [] { return plat::soundPlaying(slot) != 0; });
  }
  plat::freeSound(slot);
}

void playMedia(const TimerSettings& s, const std::string& path) {
  if (plat::fileSize(path) <= 0) return;
  if (mediaOpen(slot, path) != 0) return;
  const uint32_t deadline = deadlineFrom(s);
  mediaVolume(slot, s.soundVolume * 10);
  mediaPlay(slot);
  while (!stopSound && mediaMode(slot) == 0 && before(now32(), deadline)) plat::sleepMs(pollMs);
  if (s.limitSoundDuration == 1)
    fadeOut(
        s.soundVolume * 10, [](int level) { mediaVolume(slot, level); },
        [] { return mediaMode(slot) == 0; });
  mediaClose(slot);
}

// One player's run, with slot 1 held.
void playOnce() {
  soundPlaying = 1;
  stopSound = 0;
  const TimerSettings s = currentSettings();
  const std::string path = resolvedSoundPath();
  const SoundKind kind = soundKind(s.soundSource, path);
  if (kind == SoundBuiltin) playBuiltin(s);
  else if (kind == SoundWave || kind == SoundOgg || kind == SoundFlac) playEngineFile(s, kind, path);
  else if (kind == SoundMedia) playMedia(s, path);
  soundPlaying = 0;
}

// Plays one preview with slot 1, unless an alarm's sound holds it.
void playPreview() {
  if (soundUnavailable) return;
  std::unique_lock<std::mutex> owner(slotOwner, std::try_to_lock);
  if (!owner.owns_lock()) return;
  playOnce();
}

}  // namespace

SoundKind soundKind(int soundSource, const std::string& path) {
  if (soundSource == 1) return SoundBuiltin;
  if (soundSource != 2) return SoundNone;
  const std::string extension = lowerAscii(fileNameExtension(path));
  if (extension == "wav") return SoundWave;
  if (extension == "ogg") return SoundOgg;
  if (extension == "flac") return SoundFlac;
  return SoundMedia;
}

void playAlarmSound() {
  if (soundUnavailable) return;
  std::unique_lock<std::mutex> owner(slotOwner, std::try_to_lock);
  while (!owner.owns_lock()) {
    // Another player (a preview) holds the slot: ask it to stop and wait. The
    // request is repeated, because a player that is just starting clears it.
    stopSound = 1;
    plat::sleepMs(10);
    owner.try_lock();
  }
  playOnce();
}

void previewSound() {
  const int panel = plat::windowExists(MainWindow) && previewPanel.readSoundFields &&
                    previewPanel.showPlaying;
  if (panel) {
    previewPanel.showPlaying(1);
    previewPanel.readSoundFields();
  }
  resolvePaths();
  auto ended = std::make_shared<std::atomic<int>>(0);
  if (!plat::startThread([ended] {
        playPreview();
        *ended = 1;
      }))
    *ended = 1;
  const uint64_t t0 = plat::tickCount();
  while (!*ended && plat::tickCount() - t0 < static_cast<uint64_t>(previewWaitMs))
    plat::sleepMs(10);
  // Only a player that is still running is stopped: one that has ended may
  // already have handed the slot to an alarm, whose sound must go on.
  if (!*ended) stopSound = 1;
  if (panel && plat::windowExists(MainWindow)) previewPanel.showPlaying(0);
}
