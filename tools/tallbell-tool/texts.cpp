// tallbell-tool texts: dumps an embedded string table, or writes a language
// settings file.
#include <cstdio>
#include <string>
#include <vector>

#include "texts/catalog.h"
#include "texts/embedded.h"
#include "texts/languagefile.h"
#include "platform/files.h"
#include "tool.h"

// The text with tab, CR and LF written as \t, \r and \n, so it stays on one line.
static std::string oneLine(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// "texts language FILE N": the settings file that makes language N the
// program's language at its next start.
static int writeLanguageFile(const std::string& file, const std::string& index) {
  if (index.size() != 1 || index[0] < '0' || index[0] >= '0' + LanguageCount) {
    std::fprintf(stderr, "texts language: \"%s\" is no language index 0..8\n", index.c_str());
    return 2;
  }
  if (!loadProgramStrings() || !plat::replaceFile(file, languageFileBytes(index[0] - '0'))) {
    std::fprintf(stderr, "texts language: cannot write %s\n", file.c_str());
    return 1;
  }
  return 0;
}

int toolTexts(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "language") return writeLanguageFile(args[1], args[2]);
  if (args.size() != 2 || args[0] != "dump") {
    std::fputs("usage: tallbell-tool texts dump program|0..8\n"
               "       tallbell-tool texts language FILE 0..8\n", stderr);
    return 2;
  }
  int container = -1;
  if (args[1] == "program") container = 0;
  else if (args[1].size() == 1 && args[1][0] >= '0' && args[1][0] < '0' + LanguageCount)
    container = 1 + (args[1][0] - '0');
  if (container < 0) {
    std::fprintf(stderr, "texts dump: \"%s\" is neither \"program\" nor a language index 0..8\n",
                 args[1].c_str());
    return 2;
  }
  std::vector<std::string> texts;
  if (!loadEmbeddedTable(container, texts)) {
    std::fprintf(stderr, "texts dump: the container of \"%s\" does not load\n", args[1].c_str());
    return 1;
  }
  std::string out;
  for (size_t i = 0; i < texts.size(); ++i) out += std::to_string(i) + "\t" + oneLine(texts[i]) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
