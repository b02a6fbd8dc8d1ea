// The packed text containers, the text-source parser, the language setting and
// the agreement file.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "texts/settingsfile.h"
#include "app/startup.h"
#include "dialogs/agreementfile.h"
#include "platform/files.h"
#include "texts/catalog.h"
#include "texts/embedded.h"
#include "texts/languagefile.h"
#include "texts/packed.h"

namespace {

// The pointer refers to the string's own buffer, so it holds only while that string lives and
// stays unchanged.
const unsigned char* asBytes(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// A container packed the way the build packs the embedded ones.
std::string packed(const std::vector<std::string>& texts, const std::string& key, int level = 9) {
  std::string table, container;
  // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and do not
  // compile in a function that returns a string. After a failed step the helper still goes on and
  // returns what the container holds.
  EXPECT_EQ(buildStringTable(texts, table), 1);
  EXPECT_EQ(packTable(table, key, level, container), 1);
  return container;
}

// A container with a hand-made header around a raw payload.
std::string rawContainer(const std::string& payload, int scrambled, int compressed, int32_t packedSize,
                         int32_t unpackedSize, const char* magic = "ISTF", int version = 1) {
  // Takes exactly four bytes of magic and adds 2 + 1 + 1 + 4 + 4, which makes the 16-byte header.
  // Neither size is checked against the payload, so a test can state sizes that do not match it.
  std::string out(magic, 4);
  writeInt(out, version, 2);
  writeInt(out, scrambled, 1);
  writeInt(out, compressed, 1);
  writeInt(out, packedSize, 4);
  writeInt(out, unpackedSize, 4);
  return out + payload;
}

// One record of the string table.
std::string record(const std::string& utf16le) {
  // A marker byte, a two-byte length, then the text. The length counts bytes, not characters: "hi"
  // in UTF-16 is 4 bytes, so its record takes 1 + 2 + 4 = 7 bytes.
  std::string out = "\xFF";
  writeInt(out, static_cast<int64_t>(utf16le.size()), 2);
  return out + utf16le;
}

int load(const std::string& container, const std::string& key, std::vector<std::string>& out, int count) {
  return loadStringTable(asBytes(container), container.size(), key, out, count);
}

TEST(Scramble, UnscrambleRestoresAnyLengthAndKey) {
  const std::vector<size_t> lengths = {0, 1, 2, 31, 255, 256, 257, 4099};
  const std::vector<std::string> keys = {std::string(1, '\x7F'), "ab", textKey(ProgramStringsKey),
                                         textKey(CatalogKey), std::string(256, '\xFF')};
  for (size_t length : lengths) {
    std::string plain(length, '\0');
    // i * 7 alone would repeat every 256 bytes; i / 256 shifts each further block by one, so byte
    // 0 is 0 and byte 256 is 1. The lengths around 256 and the 4099 bytes therefore do not just
    // see the same block again.
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char>(i * 7 + i / 256);
    for (const std::string& key : keys) {
      std::string buffer = plain;
      scrambleBytes(buffer, key, 0);
      // An empty buffer has nothing to change and would equal the plain text, so length 0 is left
      // out of this check only.
      if (length > 0) EXPECT_NE(buffer, plain);
      std::string other = plain;
      scrambleBytes(other, key, 2);  // any direction but 1 scrambles
      EXPECT_EQ(other, buffer);
      scrambleBytes(buffer, key, 1);
      EXPECT_EQ(buffer, plain) << "length " << length << ", key length " << key.size();
    }
  }
}

// A run of one repeated byte must not stay visible as a run after scrambling, so the position has
// to enter the result. Only direct neighbours are compared; equal values further apart are
// allowed.
TEST(Scramble, EqualBytesAtDifferentPositionsDiffer) {
  std::string buffer(64, 'x');
  scrambleBytes(buffer, std::string(1, '\0'), 0);
  for (size_t i = 1; i < buffer.size(); ++i) EXPECT_NE(buffer[i], buffer[i - 1]) << i;
}

TEST(Scramble, TheTwoKeysDiffer) {
  EXPECT_FALSE(textKey(ProgramStringsKey).empty());
  EXPECT_FALSE(textKey(CatalogKey).empty());
  EXPECT_NE(textKey(ProgramStringsKey), textKey(CatalogKey));
  // Packing and loading each ask for the key on their own, so two calls with the same selector
  // must give the same key or nothing packed could be read back.
  EXPECT_EQ(textKey(ProgramStringsKey), textKey(ProgramStringsKey));
}

TEST(Container, RoundTripKeepsTextsExactly) {
  // The bell lies outside the 16-bit range and needs a surrogate pair, and the 5000 letters make a
  // record of 10000 bytes. The last text is a backslash and an s: escapes belong to the text
  // source, so the container must hand both characters back untouched.
  const std::vector<std::string> texts = {"Tallbell", "Stäng av datorn", "Türkçe ğış", "tab\there\r\nline",
                                          "\xF0\x9F\x94\x94 bell", std::string(5000, 'z'), "\\s"};
  const std::string key = textKey(CatalogKey);
  // These are zlib levels: -1 is the library's default, 0 stores without compressing, 1 is fastest
  // and 9 packs tightest. The loader is not told which one was used.
  for (int level : {-1, 0, 1, 9}) {
    std::vector<std::string> out;
    ASSERT_EQ(load(packed(texts, key, level), key, out, static_cast<int>(texts.size())), 1) << level;
    EXPECT_EQ(out, texts);
  }
}

TEST(Container, HeaderOfAPackedTable) {
  // The explicit length 4 is needed because a string built from the bare literal would end at the
  // first zero byte, after the "h".
  const std::string table = record(std::string("h\0i\0", 4));
  std::string container;
  ASSERT_EQ(packTable(table, textKey(ProgramStringsKey), 9, container), 1);
  PackedResource h;
  ASSERT_EQ(readPackedHeader(asBytes(container), container.size(), h), 1);
  EXPECT_EQ(std::string(h.magic, 4), "ISTF");
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.scrambled, 1);
  EXPECT_EQ(h.compressed, 1);
  // The packed size leaves out the 16 header bytes, while the unpacked size is that of the table
  // before compression, here 7 bytes for the single record.
  EXPECT_EQ(h.packedSize, static_cast<int32_t>(container.size()) - 16);
  EXPECT_EQ(h.unpackedSize, static_cast<int32_t>(table.size()));
}

TEST(Container, SurplusRecordsAreIgnored) {
  const std::string key = textKey(CatalogKey);
  std::vector<std::string> out;
  ASSERT_EQ(load(packed({"a", "b", "c", "d"}, key), key, out, 2), 1);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
}

TEST(Container, EmptyRecordEndsTheTable) {
  const std::string key = textKey(CatalogKey);
  std::vector<std::string> out;
  // As the last expected record it is a text like any other.
  ASSERT_EQ(load(packed({"a", "b", ""}, key), key, out, 3), 1);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", ""}));
  // Before the last one it cuts the table short, even with records after it.
  EXPECT_EQ(load(packed({"a", "", "c", "d"}, key), key, out, 3), 0);
}

TEST(Container, BothFlagsZeroLoadsTheTableDirectly) {
  // Two records of 3 + 4 and 3 + 2 bytes, 12 in all. With no compression the packed and the
  // unpacked size are the same number, so one variable serves for both. The bytes E4 00 are the
  // little-endian unit U+00E4, which becomes C3 A4 in UTF-8.
  const std::string table = record(std::string("o\0k\0", 4)) + record(std::string("\xE4\0", 2));
  const int32_t size = static_cast<int32_t>(table.size());
  std::vector<std::string> out;
  ASSERT_EQ(load(rawContainer(table, 0, 0, size, size), "", out, 2), 1);
  EXPECT_EQ(out, (std::vector<std::string>{"ok", "\xC3\xA4"}));
}

TEST(Container, UnpairedSurrogateBecomesReplacementCharacter) {
  // The bytes 00 D8 form the little-endian unit D800, a high surrogate, and the "x" after it is no
  // low surrogate to pair with. Only the broken unit is replaced; the "x" has to survive.
  const std::string table = record(std::string("\x00\xD8x\0", 4));
  const int32_t size = static_cast<int32_t>(table.size());
  std::vector<std::string> out;
  ASSERT_EQ(load(rawContainer(table, 0, 0, size, size), "", out, 1), 1);
  EXPECT_EQ(out[0], "\xEF\xBF\xBDx");
}

TEST(Container, DamagedOrForeignContainersFailAndLeaveTheDestination) {
  const std::string key = textKey(ProgramStringsKey);
  const std::string good = packed({"one", "two", "three"}, key);
  const std::string table = record(std::string("a\0", 2)) + record(std::string("b\0", 2));
  const int32_t tableSize = static_cast<int32_t>(table.size());
  const int32_t goodPacked = static_cast<int32_t>(good.size()) - 16;
  const std::string goodPayload = good.substr(16);
  PackedResource h;
  // The true unpacked size is read back so that the cases below can miss it by exactly one, or
  // keep it right while another field is wrong.
  ASSERT_EQ(readPackedHeader(asBytes(good), good.size(), h), 1);

  struct Case {
    const char* what;
    std::string container;
    std::string key;
    int count;
  };
  std::string flipped = good;
  // XOR with 0x55 flips four bits, so the byte is sure to change. Half of the size lies behind the
  // 16 header bytes once the container has 32 bytes or more.
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x55);
  // Each case spoils one thing about a container that would otherwise load. The plain table has
  // two records of 5 bytes, so tableSize is 10: cut to 9, the second record claims 2 bytes and
  // finds 1; extended to 12, a third record has only 2 of its 3 header bytes, which matters
  // because 3 records are asked for.
  const std::vector<Case> cases = {
      {"wrong key", good, textKey(CatalogKey), 3},
      {"fewer records than expected", good, key, 4},
      {"damaged payload", flipped, key, 3},
      {"truncated container", good.substr(0, good.size() - 1), key, 3},
      {"header only", good.substr(0, 16), key, 3},
      {"wrong magic", rawContainer(goodPayload, 1, 1, goodPacked, h.unpackedSize, "ISTG"), key, 3},
      {"version 2", rawContainer(goodPayload, 1, 1, goodPacked, h.unpackedSize, "ISTF", 2), key, 3},
      {"packed size 0", rawContainer(goodPayload, 1, 1, 0, h.unpackedSize), key, 3},
      {"negative packed size", rawContainer(goodPayload, 1, 1, -5, h.unpackedSize), key, 3},
      {"payload beyond the container", rawContainer(goodPayload, 1, 1, goodPacked + 1, h.unpackedSize), key, 3},
      {"unpacked size too large", rawContainer(goodPayload, 1, 1, goodPacked, h.unpackedSize + 1), key, 3},
      {"unpacked size too small", rawContainer(goodPayload, 1, 1, goodPacked, h.unpackedSize - 1), key, 3},
      {"unpacked size beyond any zlib stream", rawContainer(goodPayload, 1, 1, goodPacked, 0x7FFFFFFF), key, 3},
      {"not zlib data", rawContainer(table, 0, 1, tableSize, tableSize), "", 2},
      {"plain sizes differ", rawContainer(table + "x", 0, 0, tableSize + 1, tableSize), "", 2},
      {"record beyond the table", rawContainer(table.substr(0, table.size() - 1), 0, 0, tableSize - 1, tableSize - 1), "", 2},
      {"record header cut off", rawContainer(table + "\xFF\x01", 0, 0, tableSize + 2, tableSize + 2), "", 3},
      {"marker is not 0xFF", rawContainer("\xFE" + table.substr(1), 0, 0, tableSize, tableSize), "", 2},
      {"unpacked size 3 holds no records", rawContainer(std::string("\xFF\0\0", 3), 0, 0, 3, 3), "", 1},
  };
  for (const Case& c : cases) {
    // The earlier content makes a partial result visible: a loader that cleared or filled the
    // vector before finding the damage would lose "kept".
    std::vector<std::string> out = {"kept"};
    EXPECT_EQ(load(c.container, c.key, out, c.count), 0) << c.what;
    EXPECT_EQ(out, std::vector<std::string>{"kept"}) << c.what;
  }
}

TEST(Container, AllTenEmbeddedContainersLoadWithTheirCounts) {
  for (int container = 0; container < EmbeddedContainerCount; ++container) {
    std::vector<std::string> texts;
    ASSERT_EQ(loadEmbeddedTable(container, texts), 1) << container;
    EXPECT_EQ(texts.size(), container == 0 ? 56u : 196u) << container;
    // A container runs from its own offset to the next one, so the offset table needs one entry
    // more than there are containers. The last check in the loop shows that header and payload
    // fill this span exactly, with no padding in between.
    const unsigned start = packedTextOffsets[container];
    PackedResource h;
    ASSERT_EQ(readPackedHeader(packedTexts + start, packedTextOffsets[container + 1] - start, h), 1);
    EXPECT_EQ(h.scrambled, 1);
    EXPECT_EQ(h.compressed, 1);
    EXPECT_EQ(16u + static_cast<unsigned>(h.packedSize), packedTextOffsets[container + 1] - start);
  }
  std::vector<std::string> none;
  EXPECT_EQ(loadEmbeddedTable(EmbeddedContainerCount, none), 0);
  EXPECT_EQ(loadEmbeddedTable(-1, none), 0);
}

TEST(Container, EmbeddedContainersNeedTheirOwnKey) {
  std::vector<std::string> texts;
  // The keys are swapped on purpose: container 0 holds the program strings and gets the catalog
  // key, container 1 the other way round. The sizes and counts are the right ones, so the key is
  // what must make the load fail.
  EXPECT_EQ(loadStringTable(packedTexts, packedTextOffsets[1], textKey(CatalogKey), texts, 56), 0);
  EXPECT_EQ(loadStringTable(packedTexts + packedTextOffsets[1], packedTextOffsets[2] - packedTextOffsets[1],
                            textKey(ProgramStringsKey), texts, 196),
            0);
}

// Relies on the global test environment having loaded the program strings and a catalog. The
// indexes 56 and 196 are one past the last entry and must give an empty text, as -1 does.
TEST(Container, ProgramStringsNeededByTheSettingsHeader) {
  EXPECT_FALSE(programText(0).empty());
  EXPECT_FALSE(programText(2).empty());
  EXPECT_GT(programVersion(), 0.0f);
  EXPECT_EQ(programText(56), "");
  EXPECT_EQ(programText(-1), "");
  EXPECT_FALSE(catalogText(195).empty());
  EXPECT_EQ(catalogText(196), "");
}

TEST(TextSource, ParsesEntriesCommentsBlanksAndEscapes) {
  // Covers a leading byte order mark, a line of blanks only and a last line without a line break.
  // The literal is split after \xA7 because the "a" that follows would be read as another hex
  // digit of the escape.
  const std::string source =
      "\xEF\xBB\xBF# comment\n"
      "\n"
      "0 Plain text\n"
      "   \n"
      "# 1: escapes\n"
      "1 \\sa\\tb\\rc\\nd\\\\e\\s\n"
      "2 Fran\xC3\xA7" "ais";
  std::vector<std::string> texts;
  int line = -1;
  std::string error;
  ASSERT_EQ(parseTextSource(source, texts, line, error), 1) << line << ": " << error;
  EXPECT_EQ(texts, (std::vector<std::string>{"Plain text", " a\tb\rc\nd\\e ", "Fran\xC3\xA7" "ais"}));
}

TEST(TextSource, BadLinesNameTheirLine) {
  struct Case {
    const char* source;
    int line;
    const char* message;
  };
  const Case cases[] = {
      {"0 a\n2 c\n", 2, "index 2 where 1 was expected"},
      {"1 a\n", 1, "index 1 where 0 was expected"},
      {"0 a\n0 b\n", 2, "index 0 where 1 was expected"},
      {"0 a\n1\n", 2, "empty text"},
      {"0 a\n1 \n", 2, "empty text"},
      {"0  a\n", 1, "leading or trailing blank"},
      {"0 a \n", 1, "leading or trailing blank"},
      {"0 a\tb\n", 1, "control character"},
      {"0\ta\n", 1, "one space"},
      {"0x a\n", 1, "one space"},
      {"# c\n\n a\n", 3, "expected"},
      {"zero a\n", 1, "expected"},
      {"0 a\\x\n", 1, "bad escape \\x"},
      {"0 a\\\n", 1, "backslash at the end"},
      {"0 a\r\n", 1, "carriage return"},
      {"0 \xC3(\n", 1, "UTF-8"},
      {"0 \xC0\xAF\n", 1, "UTF-8"},
      {"0 \xED\xA0\x80\n", 1, "UTF-8"},
      {"1234567 a\n", 1, "expected"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> texts = {"kept"};
    int line = 0;
    std::string error;
    EXPECT_EQ(parseTextSource(c.source, texts, line, error), 0) << c.source;
    EXPECT_EQ(line, c.line) << c.source;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.source << " gave: " << error;
    EXPECT_EQ(texts, std::vector<std::string>{"kept"});
  }
}

TEST(Language, PrimaryLanguageIdentifiers) {
  const struct {
    int id;
    int index;
  } cases[] = {
      {0x0403, 0}, {0x0407, 1}, {0x0807, 1}, {0x0409, 2}, {0x0809, 2}, {0x040A, 3}, {0x0C0A, 3},
      {0x040C, 4}, {0x0410, 5}, {0x0416, 6}, {0x0816, 6}, {0x041D, 7}, {0x041F, 8},
      {0x0413, 2},  // Dutch
      {0x0419, 2},  // Russian
      {0x0000, 2},  {0x0416 | 0x10000, 6},
  };
  // The low ten bits of a Windows language identifier name the language, the bits above them the
  // region: 0x0407 and 0x0807 both have 7 there and give index 1. Languages without a catalog get
  // 2, English.
  for (const auto& c : cases) EXPECT_EQ(languageForId(c.id), c.index) << std::hex << c.id;
}

// Only the indexes of the nine catalogs are taken; any other leaves the
// language as it was.
TEST(Language, CurrentLanguageKeepsToTheCatalogs) {
  const int saved = currentLanguage();
  const struct {
    int set;
    int current;
  } steps[] = {{0, 0}, {8, 8}, {9, 8}, {-1, 8}, {LanguageCount + 3, 8}, {4, 4}, {9, 4}, {0, 0}, {-1, 0}};
  // The steps build on each other, since a refused index must leave the last accepted one. Setting
  // 9 gives 8 after 8 but 4 after 4, which rules out both clamping to the last catalog and falling
  // back to a default.
  for (const auto& step : steps) {
    setCurrentLanguage(step.set);
    EXPECT_EQ(currentLanguage(), step.current) << "after setting " << step.set;
  }
  setCurrentLanguage(saved);
}

TEST(Language, FileBytes) {
  EXPECT_EQ(languageFromFileBytes(languageFileBytes(0)), 0);
  EXPECT_EQ(languageFromFileBytes(languageFileBytes(8)), 8);
  EXPECT_EQ(languageFromFileBytes(languageFileBytes(9)), -1);
  EXPECT_EQ(languageFromFileBytes(languageFileBytes(-1)), -1);
  EXPECT_EQ(languageFromFileBytes(languageFileBytes(4).substr(0, languageFileBytes(4).size() - 1)), -1);
  EXPECT_EQ(languageFromFileBytes(""), -1);
  // Spells out the file layout by hand: header text, line break, version, two bytes of 1, then the
  // language. Index 4 is valid, so the lower version alone must cause the -1.
  std::string outdated = programText(2) + "\n";
  writeFloat(outdated, programVersion() - 0.1f);
  writeInt(outdated, 1, 1);
  writeInt(outdated, 1, 1);
  writeInt(outdated, 4, 1);
  EXPECT_EQ(languageFromFileBytes(outdated), -1);
}

// A fresh folder for settings files, removed afterwards; points the settings
// location at it for the test's duration.
class SettingsFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::error_code error;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path(error) / ("tallbell-texts-" + std::to_string(stamp));
    // create_directory returns false for a folder that already exists, so this also asserts that
    // no earlier run left files in it.
    ASSERT_TRUE(std::filesystem::create_directory(path, error)) << path.string();
    folder = path.string() + plat::pathSeparator();
    saved = settingsLocation;
    settingsLocation.languageFile = folder + "Language";
    settingsLocation.agreementFile = folder + "LicenseAgreed";
    savedLanguage = currentLanguage();
    // Differs from the default for each possible value, since 3 is not a multiple of the nine
    // languages: a default of 2 gives 5, and 7 wraps round to 1.
    other = (defaultLanguage() + 3) % LanguageCount;
  }
  void TearDown() override {
    // The location and the language are shared by the whole test program, so later tests would
    // write into the removed folder if they were not put back. The removal takes an error code so
    // that a failure there does not throw.
    settingsLocation = saved;
    setCurrentLanguage(savedLanguage);
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }
  std::string folder;
  SettingsLocation saved;
  int savedLanguage = 2;
  int other = 0;  // a language that is not the default one
};

TEST_F(SettingsFolder, LanguageSettingIsWrittenAndReadBack) {
  setCurrentLanguage(other);
  ASSERT_EQ(writeLanguageSetting(), 1);
  std::string bytes;
  ASSERT_EQ(plat::readFile(settingsLocation.languageFile, bytes), 1);
  EXPECT_EQ(bytes, languageFileBytes(other));
  // Moves the current language away from the written one, so that the value found after reading
  // can only have come from the file.
  setCurrentLanguage(defaultLanguage());
  readLanguageSetting();
  EXPECT_EQ(currentLanguage(), other);

  // A second choice replaces the first.
  const int next = (other + 1) % LanguageCount;
  setCurrentLanguage(next);
  ASSERT_EQ(writeLanguageSetting(), 1);
  setCurrentLanguage(other);
  readLanguageSetting();
  EXPECT_EQ(currentLanguage(), next);
}

TEST_F(SettingsFolder, InvalidLanguageFilesFallBackToTheDefault) {
  std::string outdated = programText(2) + "\n";
  // A newer version is refused just like an older one. The language byte is valid, so it would be
  // taken if the version were not compared.
  writeFloat(outdated, programVersion() + 1.0f);
  writeInt(outdated, 1, 1);
  writeInt(outdated, 1, 1);
  writeInt(outdated, other, 1);
  const std::vector<std::string> contents = {outdated, languageFileBytes(9), languageFileBytes(-1), "", "junk"};
  for (const std::string& content : contents) {
    ASSERT_EQ(plat::replaceFile(settingsLocation.languageFile, content), 1);
    // Starts from a language that is not the default; otherwise a reader that simply left the
    // setting alone would pass as well.
    setCurrentLanguage(other);
    readLanguageSetting();
    EXPECT_EQ(currentLanguage(), defaultLanguage());
  }
  plat::deleteFile(settingsLocation.languageFile);
  setCurrentLanguage(other);
  readLanguageSetting();
  EXPECT_EQ(currentLanguage(), defaultLanguage());
}

TEST_F(SettingsFolder, CatalogOfTheCurrentLanguageLoads) {
  const int english = currentLanguage();
  const std::string englishFirst = catalogText(0);
  for (int language = 0; language < LanguageCount; ++language) {
    setCurrentLanguage(language);
    EXPECT_EQ(loadLanguageCatalog(), 1) << language;
    EXPECT_FALSE(catalogText(195).empty());
  }
  // Setting the language does not stand in for loading: the catalog has to be loaded again, or
  // later tests would look up texts of the last language in the loop. TearDown restores only the
  // index.
  setCurrentLanguage(english);
  ASSERT_EQ(loadLanguageCatalog(), 1);
  EXPECT_EQ(catalogText(0), englishFirst);
  setCurrentLanguage(12);  // ignored
  EXPECT_EQ(currentLanguage(), english);
}

TEST_F(SettingsFolder, AgreementFile) {
  // Must come before the write, since it checks that a file which does not exist counts as no
  // agreement.
  EXPECT_EQ(agreementRecorded(settingsLocation.agreementFile), 0);
  ASSERT_EQ(writeAgreementFile(settingsLocation.agreementFile), 1);
  EXPECT_EQ(agreementRecorded(settingsLocation.agreementFile), 1);
  std::string bytes;
  ASSERT_EQ(plat::readFile(settingsLocation.agreementFile, bytes), 1);
  // The \x01 is the last byte of the header, so "true" follows it directly with no separator.
  EXPECT_EQ(bytes.substr(bytes.size() - 5), std::string("\x01true"));
  EXPECT_EQ(isValidSettingsFile(settingsLocation.agreementFile), 1);
}

TEST(Agreement, RecordedOnlyWithThisHeaderAndTrue) {
  std::string header;
  writeHeader(header);
  std::string outdated = programText(2) + "\n";
  writeFloat(outdated, programVersion() - 0.1f);
  writeInt(outdated, 1, 1);
  writeInt(outdated, 1, 1);
  std::string upper = header;
  // Flips the bit that separates upper and lower case in ASCII letters, so the header differs from
  // the real one in a single bit and must still be refused.
  upper[0] = static_cast<char>(upper[0] ^ 0x20);
  // Only the first line after the header counts, and it must be exactly "true". A line break and
  // more text may follow, but a line break in front makes that first line empty, and a blank,
  // another letter or a capital spoils the match.
  const struct {
    std::string bytes;
    int recorded;
  } cases[] = {
      {header + "true", 1},  {header + "true\r\n", 1}, {header + "true\nmore", 1},
      {header, 0},           {header + "True", 0},     {header + "truex", 0},
      {header + " true", 0}, {header + "tru", 0},      {header + "\ntrue", 0},
      {outdated + "true", 0}, {upper + "true", 0},     {"true", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(agreementRecordedFromBytes(c.bytes), c.recorded) << c.bytes;
  EXPECT_EQ(agreementRecordedFromBytes(agreementFileBytes()), 1);
}

}  // namespace
