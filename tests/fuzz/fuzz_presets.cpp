// Feeds arbitrary bytes to the presets parser. Whatever it makes of them must
// survive writing and reading again unchanged, and the list never exceeds
// preset 0 plus nine presets numbered by position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "texts/catalog.h"
#include "timer/presets.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The header check compares with the program's short name and version.
  if (!loadProgramStrings()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<Preset> list;
  int selected = 0;
  presetsFromBytes(bytes, list, selected);
  if (list.empty() || list.size() > static_cast<size_t>(MaxPresets) || !(list[0] == factoryPreset())) std::abort();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].number != static_cast<int>(i)) std::abort();

  std::vector<Preset> again;
  int selectedAgain = 0;
  presetsFromBytes(presetsToBytes(list, selected), again, selectedAgain);
  if (!(again == list) || selectedAgain != selected) std::abort();
  return 0;
}
