// The nine language catalogs: each source is complete and keeps the structure of
// the English one (placeholders, date masks, tabs, line breaks, mnemonics,
// trailing "..." and ":"), and each embedded container holds exactly its source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "texts/catalog.h"
#include "catalogsource.h"
#include "texts/packed.h"

namespace {

const int englishLanguage = 2;
// Each language's name for itself, as the language menu shows it after the
// catalog's own name of that language.
const char* const nativeNames[LanguageCount] = {"Català",   "Deutsch",   "English", "Español", "Français",
                                                "Italiano", "Português", "Svenska", "Türkçe"};

// Reads a catalog source and checks that it holds every entry.
int readCompleteSource(const std::string& code, std::vector<std::string>& texts, std::string& problem) {
  if (!readCatalogSource(code, texts, problem)) return 0;
  if (texts.size() != static_cast<size_t>(CatalogEntryCount)) {
    problem = code + ".txt has " + std::to_string(texts.size()) + " entries, not " + std::to_string(CatalogEntryCount);
    return 0;
  }
  return 1;
}

// The English catalog, the original every other catalog is compared with.
const std::vector<std::string>& englishTexts() {
  static std::vector<std::string> texts;
  if (texts.empty()) {
    std::string problem;
    if (!readCompleteSource("en", texts, problem)) ADD_FAILURE() << problem;
  }
  return texts;
}


// Lower case of the Latin letters a mnemonic can be, so that "S" and "s" clash.
uint32_t foldCase(uint32_t cp) {
  if (cp >= 'A' && cp <= 'Z') return cp + 32;
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 32;
  if (cp == 0x130) return 'i';
  if (cp >= 0x100 && cp <= 0x17F && cp != 0x131 && cp % 2 == 0) return cp + 1;
  return cp;
}

struct Mnemonics {
  int marks = 0;               // single "&" marks
  int escaped = 0;             // "&&", a literal "&"
  int badMarks = 0;            // "&" before a blank or at the end
  std::vector<uint32_t> keys;  // the marked letters, case folded
};

Mnemonics mnemonicsOf(const std::string& text) {
  Mnemonics m;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (i + 1 < text.size() && text[i + 1] == '&') {
      ++m.escaped;
      ++i;
      continue;
    }
    ++m.marks;
    size_t next = i + 1;
    if (next >= text.size() || text[next] == ' ' || text[next] == '\t') {
      ++m.badMarks;
      continue;
    }
    m.keys.push_back(foldCase(nextCodePoint(text, next)));
  }
  return m;
}

// The date-mask tokens and other "%" sequences of a text, in order.
std::vector<std::string> percentTokens(const std::string& text) {
  std::vector<std::string> tokens;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::string token = "%";
    for (const char* name : {"yyyy", "yy", "mm", "dd", "hh", "ii", "ss"}) {
      const std::string n = name;
      std::string candidate = text.substr(i + 1, n.size());
      std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                     [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
      if (candidate == n) {
        token += text.substr(i + 1, n.size());
        break;
      }
    }
    tokens.push_back(token);
    i += token.size() - 1;
  }
  return tokens;
}

int countOf(const std::string& text, const std::string& part) {
  int count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// The runs of digits in a text, sorted: the numbers a translation must keep.
std::vector<std::string> numbersOf(const std::string& text) {
  std::vector<std::string> numbers;
  for (size_t i = 0; i < text.size();) {
    if (text[i] < '0' || text[i] > '9') {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    numbers.push_back(text.substr(i, end - i));
    i = end;
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) out += (out.empty() ? "" : " ") + part;
  return "[" + out + "]";
}

// Literal words the program and the user's keyboard rely on, kept as they are.
const char* const literalWords[] = {"-Preset=N", "-Portable", "-Uninstall", "-LicenseAgree", "Alt+", "F1", "OK"};

TEST(CatalogSources, EveryLanguageHasACompleteSource) {
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    EXPECT_EQ(readCompleteSource(catalogCodes[language], texts, problem), 1) << problem;
  }
}

TEST(CatalogSources, EveryEntryKeepsTheStructureOfEnglish) {
  const std::vector<std::string>& english = englishTexts();
  ASSERT_EQ(english.size(), static_cast<size_t>(CatalogEntryCount));
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    if (!readCompleteSource(catalogCodes[language], texts, problem)) continue;  // reported above
    const std::string ctrl = texts[1];
    for (int n = 0; n < CatalogEntryCount; ++n) {
      const std::string& en = english[n];
      const std::string& t = texts[n];
      const std::string where = std::string(catalogCodes[language]) + " entry " + std::to_string(n) + " \"" + t + "\"";
      if (en == "-") {
        EXPECT_EQ(t, "-") << where << ": the entry is not used and stays \"-\"";
        continue;
      }
      EXPECT_FALSE(t.empty()) << where;
      EXPECT_NE(t, "-") << where << ": the entry is used";
      EXPECT_EQ(percentTokens(t), percentTokens(en)) << where << ": placeholders and date-mask tokens";
      EXPECT_EQ(countOf(t, "\t"), countOf(en, "\t")) << where << ": tabs";
      EXPECT_EQ(countOf(t, "\r\n"), countOf(en, "\r\n")) << where << ": line breaks";
      EXPECT_EQ(countOf(t, "\r"), countOf(t, "\r\n")) << where << ": a CR without LF";
      EXPECT_EQ(countOf(t, "\\"), countOf(en, "\\")) << where << ": a backslash (a mistyped escape?)";
      const Mnemonics m = mnemonicsOf(t), e = mnemonicsOf(en);
      EXPECT_EQ(m.marks, e.marks) << where << ": mnemonic marks";
      EXPECT_EQ(m.escaped, e.escaped) << where << ": literal \"&&\"";
      EXPECT_EQ(m.badMarks, 0) << where << ": \"&\" must stand before a letter";
      EXPECT_EQ(endsWith(t, "..."), endsWith(en, "...")) << where << ": trailing \"...\"";
      EXPECT_EQ(endsWith(t, ":"), endsWith(en, ":")) << where << ": trailing \":\" (the program adds it where needed)";
      if (!t.empty()) {
        EXPECT_EQ(isBlank(t.front()), isBlank(en.front())) << where << ": leading blank";
        EXPECT_EQ(isBlank(t.back()), isBlank(en.back())) << where << ": trailing blank";
      }
      EXPECT_EQ(numbersOf(t), numbersOf(en)) << where << ": numbers " << joined(numbersOf(t)) << " instead of "
                                             << joined(numbersOf(en));
      // Shortcuts in texts use this catalog's name of the Ctrl key.
      EXPECT_EQ(countOf(t, ctrl), countOf(en, "Ctrl")) << where << ": the Ctrl key as \"" << ctrl << "\"";
      for (const char* word : literalWords)
        EXPECT_EQ(countOf(t, word), countOf(en, word)) << where << ": \"" << word << "\"";
    }
  }
}

// The entries of one menu, or of one state of a menu, whose mnemonics must differ.
struct MenuGroup {
  const char* menu;
  std::vector<int> entries;
};

std::vector<MenuGroup> menuGroups() {
  std::vector<MenuGroup> groups = {
      {"settings window menu bar", {2, 18, 20}},
      {"Program menu", {3, 4, 15, 16}},
      {"Help menu", {21, 22, 27, 28, 29}},
      {"More help submenu", {23, 24, 25}},
  };
  // The tray menu shows one of three quick-timer descriptions and one of the
  // start and stop entries.
  for (int description : {33, 34, 35})
    for (int startStop : {43, 44})
      groups.push_back({"tray menu", {description, startStop, 36, 18, 20, 37}});
  return groups;
}

TEST(CatalogSources, MnemonicsAreUniqueWithinEachMenu) {
  const std::vector<MenuGroup> groups = menuGroups();
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    if (!readCompleteSource(catalogCodes[language], texts, problem)) continue;
    for (const MenuGroup& group : groups) {
      std::map<uint32_t, int> owner;
      for (int n : group.entries) {
        const Mnemonics m = mnemonicsOf(texts[n]);
        if (m.keys.size() != 1) {
          ADD_FAILURE() << catalogCodes[language] << " entry " << n << " \"" << texts[n]
                        << "\" needs one mnemonic (" << group.menu << ")";
          continue;
        }
        const auto [it, inserted] = owner.emplace(m.keys[0], n);
        EXPECT_TRUE(inserted) << catalogCodes[language] << ", " << group.menu << ": entries " << it->second
                              << " \"" << texts[it->second] << "\" and " << n << " \"" << texts[n]
                              << "\" share a mnemonic";
      }
    }
  }
}

TEST(CatalogSources, LanguageNamesAreDistinctAndEachCatalogNamesItselfNatively) {
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    if (!readCompleteSource(catalogCodes[language], texts, problem)) continue;
    EXPECT_EQ(texts[6 + language], nativeNames[language]) << catalogCodes[language];
    for (int a = 6; a <= 14; ++a)
      for (int b = a + 1; b <= 14; ++b)
        EXPECT_NE(texts[a], texts[b]) << catalogCodes[language] << " entries " << a << " and " << b;
  }
}

// Puts the English catalog back however the test ends: the other tests read English texts.
struct EnglishAgain {
  ~EnglishAgain() {
    setCurrentLanguage(englishLanguage);
    EXPECT_EQ(loadLanguageCatalog(), 1);
    EXPECT_EQ(catalogText(8), "English");
  }
};

TEST(CatalogEmbedded, EachLanguageLoadsExactlyItsSource) {
  const EnglishAgain restore;
  for (int language = 0; language < LanguageCount; ++language) {
    std::vector<std::string> texts;
    std::string problem;
    if (!readCompleteSource(catalogCodes[language], texts, problem)) continue;
    setCurrentLanguage(language);
    ASSERT_EQ(loadLanguageCatalog(), 1) << catalogCodes[language];
    for (int n = 0; n < CatalogEntryCount; ++n)
      EXPECT_EQ(catalogText(n), texts[n]) << catalogCodes[language] << " entry " << n;
    EXPECT_EQ(catalogText(CatalogEntryCount), "");
  }
}

}  // namespace
