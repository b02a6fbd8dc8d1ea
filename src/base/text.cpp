/*
 * Parses numbers, changes letter case, trims, replaces and cuts text, and converts between UTF-8
 * and UTF-16. lowerText and utf8To16 first decode the whole text through toU32 and decodeUtf8,
 * then work on single code points; lowerText and utf16To8 encode their results with appendUtf8.
 * cutChars and charCount skip decoding and only look for bytes that start a character. The
 * functions share no state, and each returns a new value rather than changing the caller's text.
 */
#include "base/text.h"

#include <climits>
#include <cstdint>

int readNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    // Once v exceeds INT_MAX, further digits are consumed but not added, so v stays at or below
    // 21474836479 and can't overflow 64 bits.
    if (v <= INT_MAX) v = v * 10 + (text[i] - '0');
    ++i;
  }
  v *= sign;
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

int equalsNoCase(const std::string& a, const std::string& b) {
  return lowerAscii(a) == lowerAscii(b) ? 1 : 0;
}

static char32_t lowerCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 32;
  // Latin Extended-A pairs (upper case at even code points), except the
  // dotted/dotless i pair which has no simple counterpart.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131) {
    // In these two ranges the capitals are at odd code points, such as U+0141, which becomes
    // U+0142.
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (oddUpper ? (c % 2 == 1) : (c % 2 == 0)) return c + 1;
  }
  if (c == 0x130) return 'i';
  return c;
}

// Decodes the UTF-8 sequence at s[i]; returns its length, 0 when it is not
// valid (overlong forms, surrogates and values above U+10FFFF included).
static size_t decodeUtf8(const std::string& s, size_t i, char32_t& cp) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  size_t length;
  char32_t minimum;
  if (b < 0x80) {
    cp = b;
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    // minimum is the smallest code point that needs this length. The final check uses it to refuse
    // overlong forms: C0 80 decodes to 0, below 0x80.
    length = 2, cp = b & 0x1F, minimum = 0x80;
  } else if ((b & 0xF0) == 0xE0) {
    length = 3, cp = b & 0x0F, minimum = 0x800;
  } else if ((b & 0xF8) == 0xF0) {
    length = 4, cp = b & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > s.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xC0 | 0x29 = 0xE9.
    cp = cp << 6 | (c & 0x3F);
  }
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

// Code points of a UTF-8 text; each invalid byte becomes U+FFFD.
static std::u32string toU32(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    const size_t len = decodeUtf8(s, i, cp);
    out += len ? cp : U'\uFFFD';
    // After a failure only one byte is skipped, so a valid character right behind a broken
    // sequence is still found.
    i += len ? len : 1;
  }
  return out;
}

int isValidUtf8(const std::string& s) {
  char32_t cp = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = decodeUtf8(s, i, cp);
    if (!len) return 0;
    i += len;
  }
  return 1;
}

// Encodes without checking the value, so callers must not pass surrogates or values above
// U+10FFFF; utf16To8 replaces lone surrogates first.
static void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The byte length can change, as U+0130 takes two bytes and its result "i" takes one. Different
// invalid bytes all turn into U+FFFD and so compare equal.
std::string lowerText(const std::string& s) {
  std::string out;
  for (char32_t c : toU32(s)) appendUtf8(out, lowerCodePoint(c));
  return out;
}

std::string trimBlanks(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // An empty text is found at every position, so the loop below would never end.
  if (from.empty()) return s;
  // The search resumes behind the inserted text, so a replacement that contains from isn't
  // replaced again.
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
    s.replace(pos, from.size(), to);
  return s;
}

std::string removeMnemonics(const std::string& s) { return replaceAll(s, "&", ""); }

std::string cutChars(const std::string& s, size_t maxChars) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      // Cuts only where the next character starts, so the last one kept has all its continuation
      // bytes.
      if (count == maxChars) return s.substr(0, i);
      ++count;
    }
  }
  return s;
}

size_t charCount(const std::string& s) {
  size_t count = 0;
  for (char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

std::u16string utf8To16(const std::string& s) {
  std::u16string out;
  for (char32_t cp : toU32(s)) {
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, whose upper bits 0x3D give D83D and lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string utf16To8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A surrogate without its partner has no valid UTF-8 form.
      cp = 0xFFFD;
    }
    appendUtf8(out, cp);
  }
  return out;
}
