// Fuzzes the container loader with arbitrary bytes, under both keys and with
// the counts the program asks for as well as small ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "texts/packed.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string keys[2] = {textKey(ProgramStringsKey), textKey(CatalogKey)};
  const int counts[] = {0, 1, 3, 56, 196};
  for (const std::string& key : keys) {
    for (int count : counts) {
      std::vector<std::string> texts;
      if (loadStringTable(data, size, key, texts, count) && texts.size() != static_cast<size_t>(count))
        __builtin_trap();
    }
  }
  // The same bytes as an unscrambled, uncompressed table behind a fitting header.
  std::string container = "ISTF";
  const uint32_t length = static_cast<uint32_t>(size);
  container += std::string("\x01\x00\x00\x00", 4);
  for (int i = 0; i < 2; ++i)
    for (int b = 0; b < 4; ++b) container += static_cast<char>((length >> (8 * b)) & 0xFF);
  container.append(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  loadStringTable(reinterpret_cast<const unsigned char*>(container.data()), container.size(), keys[0], texts,
                  3);
  return 0;
}
