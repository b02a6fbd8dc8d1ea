// Reading the catalog sources of src/texts/ in the tests.
#pragma once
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
