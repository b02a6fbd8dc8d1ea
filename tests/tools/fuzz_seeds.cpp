// Writes the seed corpora of the fuzzers, one folder per fuzzer below the
// folder given on the command line:
//   fuzz_presets/    presets files of every version the loader reads, one of
//                    a version it does not read and one cut short
//   fuzz_container/  the ten embedded containers and a bare string table
//   fuzz_agreement/  the agreement file
//   fuzz_language/   a language file for each language
//   fuzz_wav/        the synthesizer's WAV image of a short tone and WAVs of
//                    the other sample formats and layouts the decoder reads
// (fuzz_ogg/ and fuzz_flac/ get the Ogg Vorbis and FLAC test sounds that the
// build makes with sox.)
// Everything comes from the program's own writers and the tests' fixture
// builders, so the seeds follow the formats as they change.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogs/agreementfile.h"
#include "platform/files.h"
#include "presetsfixture.h"
#include "sound/synth.h"
#include "texts/catalog.h"
#include "texts/embedded.h"
#include "texts/languagefile.h"
#include "texts/packed.h"
#include "timer/presets.h"

namespace {

int failures = 0;

void writeSeed(const std::string& folder, const std::string& name, const std::string& bytes) {
  if (!plat::replaceFile(folder + "/" + name, bytes)) {
    std::fprintf(stderr, "fuzz_seeds: cannot write %s/%s\n", folder.c_str(), name.c_str());
    ++failures;
  }
}

std::string makeFolder(const std::string& root, const std::string& name) {
  const std::string folder = root + "/" + name;
  if (!plat::createFolder(folder)) {
    std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", folder.c_str());
    ++failures;
  }
  return folder;
}

// Files of the versions before this one, as each stored its records, and
// files of this version from the program's writer.
void presetsSeeds(const std::string& folder) {
  const struct {
    float version;
    int v;
  } older[] = {{2.0f, 200}, {2.1f, 210}, {2.11f, 211}, {2.2f, 220}, {2.3f, 230}, {2.4f, 240}, {2.5f, 250}};
  for (const auto& o : older) {
    writeSeed(folder, "v" + std::to_string(o.v),
              header(programText(2), o.version) + bytesFromHex("02") + record(sample(1), o.v) +
                  record(sample(2), o.v));
  }
  std::vector<Preset> list;
  int selected = 0;
  defaultPresets(list, selected);
  writeSeed(folder, "current-builtin", presetsToBytes(list, selected));
  std::vector<Preset> full = {factoryPreset()};
  for (int n = 1; n < MaxPresets; ++n) full.push_back(sample(n));
  const std::string nine = presetsToBytes(full, 9);
  writeSeed(folder, "current-nine", nine);
  writeSeed(folder, "current-empty", presetsToBytes({factoryPreset()}, 0));
  // Two files the loader meets besides: one of a version it does not read,
  // which gives the built-in presets, and one cut inside a record.
  writeSeed(folder, "unknown-version", header(programText(2), 2.45f) + bytesFromHex("01") + record(sample(1), 250));
  writeSeed(folder, "current-cut", nine.substr(0, nine.size() / 2));
}

void containerSeeds(const std::string& folder) {
  for (int i = 0; i < EmbeddedContainerCount; ++i) {
    const unsigned start = packedTextOffsets[i];
    const unsigned end = packedTextOffsets[i + 1];
    writeSeed(folder, "embedded" + std::to_string(i),
              std::string(reinterpret_cast<const char*>(packedTexts + start), end - start));
  }
  // The fuzzer also reads its bytes as a bare record stream.
  std::string table;
  if (!buildStringTable({"Tallbell", "K\xC3\xBC" "che", ""}, table)) ++failures;
  writeSeed(folder, "table", table);
}

std::string littleEndian(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// A RIFF/WAVE file of a short rising ramp. tag 1 is integer PCM, 3 float;
// extensible wraps the tag in WAVE_FORMAT_EXTENSIBLE; a LIST chunk goes
// before the samples when list is set.
std::string wavFile(int tag, int channels, uint32_t rate, int bits, int extensible, int list) {
  const int align = channels * bits / 8;
  std::string fmt = littleEndian(extensible ? 0xFFFE : tag, 2) + littleEndian(channels, 2) + littleEndian(rate, 4) +
                    littleEndian(rate * align, 4) + littleEndian(align, 2) + littleEndian(bits, 2);
  if (extensible)
    fmt += littleEndian(22, 2) + littleEndian(bits, 2) + littleEndian(0, 4) + littleEndian(tag, 2) +
           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  std::string data;
  for (int f = 0; f < 64; ++f) {
    for (int c = 0; c < channels; ++c) {
      const double v = (f + 16 * c) % 64 / 32.0 - 1.0;
      if (tag == 3) {
        const float x = static_cast<float>(v);
        uint32_t u;
        std::memcpy(&u, &x, 4);
        data += littleEndian(u, 4);
      } else {
        const int64_t n = static_cast<int64_t>(v * std::ldexp(1.0, bits - 1));
        data += littleEndian(static_cast<uint32_t>(bits == 8 ? n + 128 : n), bits / 8);
      }
    }
  }
  std::string chunks = "fmt " + littleEndian(static_cast<uint32_t>(fmt.size()), 4) + fmt;
  if (list) chunks += "LIST" + littleEndian(9, 4) + "INFOIcmt" + "x" + std::string(1, '\0');
  chunks += "data" + littleEndian(static_cast<uint32_t>(data.size()), 4) + data;
  return "RIFF" + littleEndian(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

void wavSeeds(const std::string& folder) {
  std::vector<double> tone;
  for (int i = 0; i < 400; ++i) tone.push_back(std::sin(i * 0.3) * (400 - i));
  const std::vector<uint8_t> image = finishSynthWave(tone, 11025);
  writeSeed(folder, "synth", std::string(image.begin(), image.end()));
  writeSeed(folder, "pcm8-stereo", wavFile(1, 2, 8000, 8, 0, 0));
  writeSeed(folder, "pcm24-mono-list", wavFile(1, 1, 44100, 24, 0, 1));
  writeSeed(folder, "pcm32-six", wavFile(1, 6, 48000, 32, 0, 0));
  writeSeed(folder, "float32-extensible", wavFile(3, 2, 96000, 32, 1, 0));
  writeSeed(folder, "pcm16-extensible-list", wavFile(1, 2, 22050, 16, 1, 1));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tallbell-fuzz-seeds FOLDER\n");
    return 2;
  }
  // The settings-file header carries the program's short name and version.
  if (!loadProgramStrings()) {
    std::fprintf(stderr, "fuzz_seeds: the program strings do not load\n");
    return 1;
  }
  const std::string root = argv[1];
  if (!plat::createFolder(root)) {
    std::fprintf(stderr, "fuzz_seeds: cannot create %s\n", root.c_str());
    return 1;
  }
  presetsSeeds(makeFolder(root, "fuzz_presets"));
  containerSeeds(makeFolder(root, "fuzz_container"));
  writeSeed(makeFolder(root, "fuzz_agreement"), "agreement", agreementFileBytes());
  const std::string language = makeFolder(root, "fuzz_language");
  for (int i = 0; i < LanguageCount; ++i) writeSeed(language, "language" + std::to_string(i), languageFileBytes(i));
  wavSeeds(makeFolder(root, "fuzz_wav"));
  return failures ? 1 : 0;
}
