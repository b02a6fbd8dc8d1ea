/*
 * Serves texts by index from two tables filled from the embedded containers. loadEmbeddedTable
 * cuts one container out of the packed bytes and has loadStringTable fill a vector, into which the
 * lookups return references. The language index picks the catalog container, so it must be set
 * before loadLanguageCatalog runs; changing it later leaves the loaded entries as they are.
 */
#include "texts/catalog.h"

#include <atomic>
#include <vector>

#include "platform/system.h"
#include "texts/embedded.h"
#include "texts/packed.h"

// Both tables are filled during start-up, before the other threads run, and
// only read afterwards.
static std::vector<std::string> programStrings;
static std::vector<std::string> catalogEntries;
static std::atomic<int> languageInUse{2};
// Lookups return references, so the empty result needs static lifetime too.
static const std::string noText;

// Primary language identifiers of the nine catalogs, by language index.
static const int primaryLanguages[LanguageCount] = {0x03, 0x07, 0x09, 0x0A, 0x0C,
                                                    0x10, 0x16, 0x1D, 0x1F};

int loadEmbeddedTable(int container, std::vector<std::string>& destination) {
  if (container < 0 || container >= EmbeddedContainerCount) return 0;
  const unsigned start = packedTextOffsets[container];
  // Valid for the last container as well, since the offset table has one extra closing entry.
  const unsigned end = packedTextOffsets[container + 1];
  if (end < start) return 0;
  const int program = container == 0;
  return loadStringTable(packedTexts + start, end - start,
                         textKey(program ? ProgramStringsKey : CatalogKey), destination,
                         program ? ProgramStringCount : CatalogEntryCount);
}

int loadProgramStrings() { return loadEmbeddedTable(0, programStrings); }

const std::string& programText(int index) {
  if (index < 0 || index >= static_cast<int>(programStrings.size())) return noText;
  return programStrings[static_cast<size_t>(index)];
}

int currentLanguage() { return languageInUse.load(); }

// Values outside 0..8 are ignored, so the current language is always a catalog.
void setCurrentLanguage(int index) {
  if (index >= 0 && index < LanguageCount) languageInUse.store(index);
}

int languageForId(int languageId) {
  // Dropping the higher bits merges regional variants: 0x0C07 becomes 0x07, which is index 1.
  const int primary = languageId & 0x3FF;
  for (int i = 0; i < LanguageCount; ++i)
    if (primaryLanguages[i] == primary) return i;
  return 2;
}

int defaultLanguage() { return languageForId(plat::userLanguageId()); }

// Container 0 holds the program strings, so language 2 loads container 3.
int loadLanguageCatalog() { return loadEmbeddedTable(1 + currentLanguage(), catalogEntries); }

const std::string& catalogText(int index) {
  if (index < 0 || index >= static_cast<int>(catalogEntries.size())) return noText;
  return catalogEntries[static_cast<size_t>(index)];
}
