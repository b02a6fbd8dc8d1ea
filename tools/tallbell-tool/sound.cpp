// tallbell-tool sound: lists the built-in sounds and exports one as a WAV file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/text.h"
#include "sound/soundtable.h"
#include "sound/synth.h"
#include "tool.h"

namespace {

int soundUsage() {
  std::fputs(
      "usage: tallbell-tool sound list\n"
      "       tallbell-tool sound render INDEX|NAME OUT.wav\n",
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
  return soundUsage();
}
