// The program strings and the language catalog: two string tables loaded once
// at start-up from the embedded containers, read-only afterwards.
#pragma once
#include <string>

enum { ProgramStringCount = 56, CatalogEntryCount = 196, LanguageCount = 9 };

// Loads the program strings (56 entries); returns 1 on success.
int loadProgramStrings();
// Program string by index (empty when not loaded or out of range).
const std::string& programText(int index);

// Index 0..8 of the language in use, set by readLanguageSetting.
int currentLanguage();
void setCurrentLanguage(int index);
// Language index for the user's default system language (English otherwise).
int defaultLanguage();
// Language index for a language identifier (low 10 bits = primary language).
int languageForId(int languageId);
// Loads the catalog of the current language (196 entries); returns 1 on success.
int loadLanguageCatalog();
// Catalog text by index (empty when not loaded or out of range).
const std::string& catalogText(int index);
