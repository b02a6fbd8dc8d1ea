// tallbell-tool sound: lists the built-in sounds, exports one as a WAV file,
// and plays a sound through the program's own player.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "sound/paths.h"
#include "sound/player.h"
#include "sound/soundtable.h"
#include "timer/settings.h"
#include "sound/synth.h"
#include "tool.h"

namespace {

int soundUsage() {
  std::fputs(
      "usage: tallbell-tool sound list\n"
      "       tallbell-tool sound render INDEX|NAME OUT.wav\n"
      "       tallbell-tool sound play FILE|INDEX|NAME [--volume V] [--pan P] [--limit S]\n",
      stderr);
  return 2;
}

// Position of the sound named by a decimal index or by its name (exact, else
// ignoring ASCII case); -1 when there is none.
int findSound(const std::vector<SoundPreset>& sounds, const std::string& word) {
  const int count = static_cast<int>(sounds.size());
  int digits = !word.empty() && word.size() <= 9;
  for (char c : word)
    if (c < '0' || c > '9') digits = 0;
  if (digits) {
    int index = 0;
    for (char c : word) index = index * 10 + (c - '0');
    return index < count ? index : -1;
  }
  for (int i = 0; i < count; ++i)
    if (sounds[i].name == word) return i;
  for (int i = 0; i < count; ++i)
    if (equalsNoCase(sounds[i].name, word)) return i;
  return -1;
}

// A UTF-8 path as a filesystem path (wide on Windows).
std::filesystem::path pathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Writes bytes to path through path + ".tmp" and a rename, so that a failed
// write never leaves a partial file under the final name. Returns 1 on success.
int writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::filesystem::path target = pathFromUtf8(path);
  const std::filesystem::path temporary = pathFromUtf8(path + ".tmp");
  std::error_code ec;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot create " + path + ".tmp";
      return 0;
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      error = "cannot write " + path + ".tmp";
      std::filesystem::remove(temporary, ec);
      return 0;
    }
  }
  std::filesystem::rename(temporary, target, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return 0;
  }
  return 1;
}

// Reads a whole decimal number in lo..hi.
int parseNumber(const std::string& text, int lo, int hi, int& value) {
  if (text.empty() || text.size() > 9) return 0;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return 0;
  long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    v = v * 10 + (text[i] - '0');
  }
  if (text[0] == '-') v = -v;
  if (v < lo || v > hi) return 0;
  value = static_cast<int>(v);
  return 1;
}

// Plays a file or a built-in sound once through the alarm player, with the
// volume, pan and playing-time limit of the options, and returns when it ended.
int playCommand(const std::vector<std::string>& args, const std::vector<SoundPreset>& sounds) {
  int volume = 75, panValue = 0, limit = 0;
  for (size_t i = 1; i < args.size(); i += 2) {
    const std::string& option = args[i];
    const std::string value = i + 1 < args.size() ? args[i + 1] : std::string();
    int ok = 0;
    if (option == "--volume") ok = parseNumber(value, 1, 100, volume);
    else if (option == "--pan") ok = parseNumber(value, -100, 100, panValue);
    else if (option == "--limit") ok = parseNumber(value, 1, 999, limit);
    if (!ok) {
      std::fprintf(stderr,
                   "tallbell-tool: bad option %s %s (--volume 1..100, --pan -100..100, --limit 1..999 seconds)\n",
                   option.c_str(), value.c_str());
      return 2;
    }
  }
  TimerSettings s = defaultSettings();
  s.soundVolume = static_cast<int8_t>(volume);
  // The player pans in steps of 10 (the settings' balance 0..20).
  s.soundBalance = static_cast<int8_t>((panValue + 100 + 5) / 10);
  s.limitSoundDuration = limit > 0 ? 1 : 0;
  s.soundDurationSeconds = static_cast<int16_t>(limit > 0 ? limit : 10);
  const std::string& what = args[0];
  int digits = !what.empty();
  for (char c : what)
    if (c < '0' || c > '9') digits = 0;
  const int index = digits || !plat::pathExists(what) ? findSound(sounds, what) : -1;
  if (index >= 0) {
    s.soundSource = 1;
    s.builtinSoundIndex = static_cast<int8_t>(index);
  } else if (digits || !plat::pathExists(what)) {
    std::fprintf(stderr, "tallbell-tool: no file or built-in sound \"%s\" (see: tallbell-tool sound list)\n",
                 what.c_str());
    return 1;
  } else {
    s.soundSource = 2;
    s.soundFile = resolvePath(what, plat::currentFolder(), plat::pathSeparator());
  }
  setCurrentSettings(s);
  resolvePaths();
  if (!plat::initSound()) {
    std::fputs("tallbell-tool: no sound output\n", stderr);
    return 1;
  }
  playAlarmSound();
  // Lets the output play what it still holds after the player let go of the slot.
  plat::sleepMs(300);
  return 0;
}

}  // namespace

int toolSound(const std::vector<std::string>& args) {
  std::vector<SoundPreset> sounds;
  buildSoundTable(sounds);
  if (args.size() == 1 && args[0] == "list") {
    for (size_t i = 0; i < sounds.size(); ++i) {
      const SynthParams params = decodeSynthParams(sounds[i].paramsText);
      std::printf("%zu\t%s\t%d\n", i, sounds[i].name.c_str(), sampleRateForIndex(params.sampleRateIndex));
    }
    return 0;
  }
  if (args.size() == 3 && args[0] == "render") {
    const int index = findSound(sounds, args[1]);
    if (index < 0) {
      std::fprintf(stderr, "tallbell-tool: no built-in sound \"%s\" (indexes 0 to %zu; see: tallbell-tool sound list)\n",
                   args[1].c_str(), sounds.size() - 1);
      return 1;
    }
    const std::vector<uint8_t> image = buildSynthWave(decodeSynthParams(sounds[index].paramsText));
    std::string error;
    if (!writeWholeFile(args[2], image, error)) {
      std::fprintf(stderr, "tallbell-tool: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %s, %zu samples\n", args[2].c_str(), sounds[index].name.c_str(),
                (image.size() - WavHeaderBytes) / 2);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "play" && args.size() % 2 == 0)
    return playCommand(std::vector<std::string>(args.begin() + 1, args.end()), sounds);
  return soundUsage();
}
