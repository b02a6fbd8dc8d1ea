#include "texts/settingsfile.h"

#include <charconv>

#include "platform/files.h"
#include "texts/catalog.h"

float programVersion() {
  const std::string& text = programText(4);
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return static_cast<float>(v);
}

// NOTE: the identification line is written in the system's ANSI code page; the
// short name is plain ASCII, so its UTF-8 bytes are the same on every code page.
void writeHeader(std::string& out) {
  writeLine(out, programText(2));
  writeFloat(out, programVersion());
  writeInt(out, 1, 1);
  writeInt(out, 1, 1);
}

// Reads the four header items; returns 1 when the name and both bytes match.
static int readHeader(ByteReader& r, float& version) {
  const std::string name = readLine(r);
  version = readFloat(r);
  const int64_t a = readSigned(r, 1);
  const int64_t b = readSigned(r, 1);
  return !r.ended && name == programText(2) && a == 1 && b == 1;
}

int checkHeader(ByteReader& r) {
  float version = 0;
  return readHeader(r, version) && version == programVersion() ? 1 : 0;
}

float headerVersion(ByteReader& r) {
  float version = 0;
  return readHeader(r, version) ? version : 0.0f;
}

int isValidSettingsFile(const std::string& path) {
  if (plat::fileSize(path) <= 0) return 0;
  std::string bytes;
  if (!plat::readFile(path, bytes)) return 0;
  ByteReader r = byteReader(bytes);
  return checkHeader(r);
}
