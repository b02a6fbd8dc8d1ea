// Writes the seed corpora of the fuzzers, one folder per fuzzer below the
// folder given on the command line:
//   fuzz_presets/    presets files of every version the loader reads, one of
//                    a version it does not read and one cut short
//   fuzz_container/  the ten embedded containers and a bare string table
//   fuzz_agreement/  the agreement file
//   fuzz_language/   a language file for each language
// Everything comes from the program's own writers and the tests' fixture
// builders, so the seeds follow the formats as they change.
#include <cstdio>
#include <string>
#include <vector>

#include "dialogs/agreementfile.h"
#include "platform/files.h"
#include "presetsfixture.h"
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
  return failures ? 1 : 0;
}
