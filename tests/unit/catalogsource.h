// Reading the catalog sources of src/texts/ in the tests.
#pragma once
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "texts/packed.h"

// Language codes of the catalog sources, by language index.
inline const char* const catalogCodes[9] = {"ca", "de", "en", "es", "fr", "it", "pt", "sv", "tr"};

// Reads and parses src/texts/<code>.txt; returns 0 with the reason when the
// file is missing or does not parse.
inline int readCatalogSource(const std::string& code, std::vector<std::string>& texts,
                             std::string& problem) {
  const std::string path = std::string(TALLBELL_SOURCE_DIR) + "/src/texts/" + code + ".txt";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    problem = path + " is missing";
    return 0;
  }
  std::stringstream content;
  content << in.rdbuf();
  int line = 0;
  std::string error;
  if (!parseTextSource(content.str(), texts, line, error)) {
    problem = path + ":" + std::to_string(line) + ": " + error;
    return 0;
  }
  return 1;
}

// Next code point of UTF-8 text at i (moves i on); a broken byte reads as itself.
inline uint32_t nextCodePoint(const std::string& text, size_t& i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? c & 0x07 : extra == 2 ? c & 0x0F : extra == 1 ? c & 0x1F : c;
  ++i;
  while (extra-- > 0 && i < text.size()) cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
  return cp;
}
