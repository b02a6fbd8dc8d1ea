// The header that opens every settings file (Presets, Language, LicenseAgreed):
// the short name line, the version as a 32-bit float and two bytes of value 1.
#pragma once
#include <string>

#include "base/bytes.h"

// The program's version text read as a decimal number.
float programVersion();
// Appends the header of this program version.
void writeHeader(std::string& out);
// Reads the header; 1 only when name, version and both bytes match exactly.
int checkHeader(ByteReader& r);
// Reads the header; the version when name and bytes match, else 0.0.
float headerVersion(ByteReader& r);
// 1 when the file exists with a size above 0, reads, and its header passes checkHeader.
int isValidSettingsFile(const std::string& path);
