// Fuzzes the reader of the "LicenseAgreed" settings file with arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dialogs/agreementfile.h"
#include "texts/catalog.h"

// The header check compares with the program's short name and version, so the
// program strings are loaded once, as at start-up.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!loadProgramStrings()) __builtin_trap();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int recorded = agreementRecordedFromBytes(std::string(reinterpret_cast<const char*>(data), size));
  if (recorded != 0 && recorded != 1) __builtin_trap();
  return 0;
}
