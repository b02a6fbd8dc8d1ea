// The "Language" settings file: reading and writing the language choice.
#include "texts/languagefile.h"

#include "app/startup.h"
#include "base/bytes.h"
#include "platform/files.h"
#include "texts/catalog.h"
#include "texts/settingsfile.h"

// Gives -1 for a rejected header, a missing index byte or an index outside 0..8; bytes after the
// index are not examined.
int languageFromFileBytes(const std::string& bytes) {
  ByteReader r = byteReader(bytes);
  if (!checkHeader(r)) return -1;
  const int64_t index = readSigned(r, 1);
  if (r.ended || index < 0 || index >= LanguageCount) return -1;
  return static_cast<int>(index);
}

// The header and one-byte index must stay in step with languageFromFileBytes.
std::string languageFileBytes(int index) {
  std::string out;
  writeHeader(out);
  writeInt(out, index, 1);
  return out;
}

void readLanguageSetting() {
  std::string bytes;
  int index = -1;
  // An unreadable file and rejected contents both leave -1, which selects the system default
  // below.
  if (plat::readFile(settingsLocation.languageFile, bytes)) index = languageFromFileBytes(bytes);
  setCurrentLanguage(index >= 0 ? index : defaultLanguage());
}

int writeLanguageSetting() {
  return plat::replaceFile(settingsLocation.languageFile, languageFileBytes(currentLanguage()));
}
