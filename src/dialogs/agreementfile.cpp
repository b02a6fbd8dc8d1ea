#include "dialogs/agreementfile.h"

#include "base/bytes.h"
#include "texts/settingsfile.h"
#include "platform/files.h"

int agreementRecordedFromBytes(const std::string& bytes) {
  ByteReader r = byteReader(bytes);
  if (!checkHeader(r)) return 0;
  return readLine(r) == "true" ? 1 : 0;
}

int agreementRecorded(const std::string& path) {
  std::string bytes;
  if (!plat::readFile(path, bytes)) return 0;
  return agreementRecordedFromBytes(bytes);
}

// NOTE: "true" is plain ASCII, so its bytes are the same in every ANSI code page.
std::string agreementFileBytes() {
  std::string out;
  writeHeader(out);
  out += "true";
  return out;
}

int writeAgreementFile(const std::string& path) { return plat::replaceFile(path, agreementFileBytes()); }
