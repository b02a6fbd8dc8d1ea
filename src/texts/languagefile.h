// The bytes of the "Language" settings file: the settings-file header and
// one signed byte holding the language index.
#pragma once
#include <string>

// The language index stored in a "Language" file's bytes, or -1 when the
// header is not this version's or the index is missing or outside 0..8.
int languageFromFileBytes(const std::string& bytes);
// The bytes of a "Language" file holding the language index.
std::string languageFileBytes(int index);
// Sets the current language from the "Language" file or the user's language.
void readLanguageSetting();
// Writes the "Language" file for the current language; returns 1 on success.
int writeLanguageSetting();
