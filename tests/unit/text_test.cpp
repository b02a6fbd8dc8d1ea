/*
 * Pins the results of the text helpers for numbers, UTF conversion, cutting and lower-casing to
 * literal values; the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "base/text.h"

namespace {

TEST(ReadNumber, Rules) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {{"", 0},        {"42", 42},     {"  \t 7", 7},   {"-15", -15}, {"+3", 3},
               {"12ab", 12},   {"x12", 0},     {"0045", 45},    {"-", 0},     {" - 5", 0},
               {"99999999999", 2147483647},    {"-99999999999", -2147483647 - 1}};
  for (const Case& c : cases) EXPECT_EQ(readNumber(c.text), c.value) << '"' << c.text << '"';
}

TEST(Text, Utf16RoundTrip) {
  const std::string s = "Türkçe ☃ 𝄞 end";
  const std::u16string w = utf8To16(s);
  // Counted in UTF-16 units: 6 + 1 + 1 + 1 + 2 + 1 + 3 = 15, where the 2 is the clef.
  EXPECT_EQ(w.size(), 15u) << "the clef takes a surrogate pair";
  EXPECT_EQ(utf16To8(w), s);
  EXPECT_EQ(utf16To8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8To16("\xC3"), std::u16string(1, char16_t(0xFFFD)));
}

TEST(Text, CuttingNeverSplitsCharacters) {
  EXPECT_EQ(cutChars("Größe", 3), "Grö");
  EXPECT_EQ(cutChars("abc", 10), "abc");
  EXPECT_EQ(charCount("Größe"), 5u);
}

TEST(Text, CaseAndTrimming) {
  EXPECT_EQ(lowerText("ÇALIŞMA Ärger"), "çalişma ärger");
  EXPECT_EQ(lowerAscii("ALARM.WAV"), "alarm.wav");
  EXPECT_TRUE(equalsNoCase("-PORTABLE", "-Portable"));
  EXPECT_EQ(trimBlanks(" \t playing \t"), "playing");
  // Both signs of "&&" go here, so the blanks around them end up side by side.
  EXPECT_EQ(removeMnemonics("&Quick && timer"), "Quick  timer");
  EXPECT_EQ(replaceAll("%ii min, %ii", "%ii", "5"), "5 min, 5");
}

}  // namespace
