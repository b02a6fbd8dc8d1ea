// Small text helpers shared by the whole program. Text is UTF-8.
#pragma once
#include <string>
#include <vector>

// Reads a signed decimal number: leading blanks and tabs are skipped, an
// optional sign is accepted, reading stops at the first non-digit; an empty
// text reads as 0. Values beyond the int range are clamped.
int readNumber(const std::string& text);

// ASCII lower-casing (file extensions, option names).
std::string lowerAscii(std::string s);
// Case-insensitive comparison of ASCII texts.
int equalsNoCase(const std::string& a, const std::string& b);
// Unicode-aware lower-casing good enough for Latin names (Latin-1 and Latin
// Extended-A letters), used to compare preset names regardless of case.
std::string lowerText(const std::string& s);
// Removes blanks (spaces and tabs) at both ends.
std::string trimBlanks(const std::string& s);
// Replaces every occurrence of from with to.
std::string replaceAll(std::string s, const std::string& from, const std::string& to);
// Removes every "&" (menu mnemonic marks).
std::string removeMnemonics(const std::string& s);
// Cuts a UTF-8 text to at most maxChars characters, never splitting a character.
std::string cutChars(const std::string& s, size_t maxChars);
// Number of characters (code points) in a UTF-8 text.
size_t charCount(const std::string& s);

// 1 when s is well-formed UTF-8.
int isValidUtf8(const std::string& s);
// UTF-8 <-> UTF-16 (code units as char16_t). Invalid input becomes U+FFFD.
std::u16string utf8To16(const std::string& s);
std::string utf16To8(const std::u16string& s);
