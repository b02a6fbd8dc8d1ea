// Start-up paths of the real program, driven through the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "harness.h"

namespace {

// The header of this program version's settings files.
std::string header(const std::string& name = "Tallbell", const char version[4] = "\x66\x66\x26\x40") {
  // The version is passed as a pointer with an explicit length of 4, so a zero byte in it would
  // not cut the string short. Tests append a file's own contents after this header.
  return name + "\n" + std::string(version, 4) + "\x01\x01";
}

// A pattern for a whole line, anchored at both ends. The title may carry any text after "Tallbell
// - ", but the message must match exactly.
const std::string boxLine = R"(^box info ok - owner=0 "Tallbell - [^"]+" "Removed all setting files of Tallbell!"$)";

// Asks the running program where it keeps its settings and returns the text between the quotes
// after settingsPrefix=. An answer without that key gives an empty string, which equals none of
// the prefixes the tests compare with.
std::string settingsPrefixOf(Session& s) {
  s.send("query location");
  const std::string line = s.expect("^state location ");
  const std::string key = "settingsPrefix=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return std::string();
  return line.substr(at + key.size(), line.find('"', at + key.size()) - at - key.size());
}

TEST(Startup, SecondInstanceExitsSilently) {
  Folders f;
  Session first({}, f.env());
  first.send("start");
  first.send("query options");
  // Waiting for this answer proves that the first instance is up before the second one starts.
  // Without it the two would race, and the wrong one might leave.
  ASSERT_NE(first.expect("^state options "), "");

  // The option shows that the check for a running instance comes before uninstalling: the second
  // program leaves without the uninstall message box.
  Session second({"-Uninstall"}, f.env());
  second.send("start");
  EXPECT_EQ(second.waitExit(), 0);
  const auto lines = second.lines();
  ASSERT_EQ(lines.size(), 1u) << "a second instance shows nothing";
  EXPECT_EQ(lines[0], "exit 0");

  first.closeInput();
  // Exit code 3 means that the input ended while the program was still running. When the program
  // ends by itself, these tests see 0.
  EXPECT_EQ(first.waitExit(), 3) << "the first instance ran on until its script ended";
}

TEST(Startup, UninstallRemovesBothLocations) {
  Folders f;
  const std::string user = f.appData.file("Tallbell");
  ASSERT_EQ(runCommand("mkdir -p '" + user + "/sub'"), "");
  // notes.txt is not a settings file, yet it is expected to go as well: in the per-user folder the
  // files are removed whatever their names.
  for (const char* name : {"Presets", "Language", "LicenseAgreed", "notes.txt"})
    writeWholeFile(user + "/" + name, header());
  // Beside the program the three known names decide, not the contents: a bare "x" without a valid
  // header is removed too. Tallbell_Other shares the prefix and must stay, since that folder may
  // hold files that are not settings.
  for (const char* name : {"Tallbell_Presets", "Tallbell_Language", "Tallbell_LicenseAgreed"})
    writeWholeFile(f.program.file(name), "x");
  writeWholeFile(f.program.file("Tallbell_Other"), "kept");

  Session s({"-uninstall"}, f.env());
  s.send("start");
  // The box appears before the program ends and waits for an answer, so the exit is checked after
  // "answer ok".
  ASSERT_NE(s.expect(boxLine), "");
  s.send("answer ok");
  EXPECT_EQ(s.waitExit(), 0);

  for (const char* name : {"Presets", "Language", "LicenseAgreed", "notes.txt"})
    EXPECT_FALSE(fileExists(user + "/" + name)) << name;
  EXPECT_TRUE(fileExists(user + "/sub")) << "subfolders are not entered";
  for (const char* name : {"Tallbell_Presets", "Tallbell_Language", "Tallbell_LicenseAgreed"})
    EXPECT_FALSE(fileExists(f.program.file(name))) << name;
  EXPECT_TRUE(fileExists(f.program.file("Tallbell_Other")));
}

// The counterpart of the test above, where a subfolder kept the per-user folder in place. Here
// nothing is left in it, so the folder itself must go too.
TEST(Startup, UninstallRemovesTheEmptyPerUserFolder) {
  Folders f;
  const std::string user = f.appData.file("Tallbell");
  ASSERT_EQ(runCommand("mkdir -p '" + user + "'"), "");
  writeWholeFile(user + "/Presets", header());
  Session s({"-Uninstall"}, f.env());
  s.send("start");
  s.send("answer ok");
  EXPECT_EQ(s.waitExit(), 0);
  EXPECT_FALSE(fileExists(user));
}

TEST(Startup, UninstallWhileRunningDeletesNothing) {
  Folders f;
  Session first({}, f.env());
  first.send("start");
  first.send("query options");
  // As in SecondInstanceExitsSilently, the answer makes sure that the first instance is running
  // before the second is started.
  ASSERT_NE(first.expect("^state options "), "");
  const std::string presets = f.appData.file("Tallbell/Presets");
  writeWholeFile(presets, header());

  Session second({"-Uninstall"}, f.env());
  second.send("start");
  EXPECT_EQ(second.waitExit(), 0);
  // The single line is the exit line, so no box claimed that settings were removed.
  EXPECT_EQ(second.lines().size(), 1u);
  EXPECT_TRUE(fileExists(presets));
}

// One start of the program: its arguments, the files put beside it beforehand as pairs of name and
// bytes, and whether it should then keep its settings there.
struct PortableCase {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> besideProgram;
  bool portable;
};

class PortableMode : public ::testing::TestWithParam<PortableCase> {};

TEST_P(PortableMode, SettingsLocation) {
  const PortableCase& c = GetParam();
  Folders f;
  // The files must exist before the session starts, because their headers take part in choosing
  // the location.
  for (auto& [name, bytes] : c.besideProgram) writeWholeFile(f.program.file(name), bytes);
  Session s(c.args, f.env());
  s.send("start");
  const std::string prefix = settingsPrefixOf(s);
  // The two places build names differently. Beside the program the prefix becomes part of the file
  // name, as in Tallbell_Presets, while per user it is a folder, as in Tallbell/Presets.
  if (c.portable)
    EXPECT_EQ(prefix, f.program.path() + "/Tallbell_");
  else
    EXPECT_EQ(prefix, f.appData.path() + "/Tallbell/");
  s.closeInput();
  EXPECT_EQ(s.waitExit(), 3);
}

// Differs from header() in the version bytes alone, so a case that uses it fails for its version
// and not for its name.
const std::string outdated = header("Tallbell", "\x33\x33\x13\x40");  // version 2.3

// The option must match as a whole, though in any letter case, so "-Portable2" does not count.
// Without it, one file with a valid header is enough, be it presets, language or agreement. The
// header's name is compared with letter case, so "tallbell" is foreign. With -LicenseAgree the
// agreement file no longer counts.
INSTANTIATE_TEST_SUITE_P(
    Startup, PortableMode,
    ::testing::Values(
        PortableCase{"option", {"-Portable"}, {}, true},
        PortableCase{"capitals", {"-PORTABLE"}, {}, true},
        PortableCase{"lowerCase", {"-portable"}, {}, true},
        PortableCase{"appended", {"-Portable2"}, {}, false},
        PortableCase{"none", {}, {}, false},
        PortableCase{"validPresets", {}, {{"Tallbell_Presets", header() + "\x00"}}, true},
        PortableCase{"validLanguage", {}, {{"Tallbell_Language", header() + "\x02"}}, true},
        PortableCase{"emptyPresets", {}, {{"Tallbell_Presets", ""}}, false},
        PortableCase{"outdatedFiles",
                     {},
                     {{"Tallbell_Presets", outdated}, {"Tallbell_Language", outdated}},
                     false},
        PortableCase{"foreignName", {}, {{"Tallbell_Presets", header("tallbell")}}, false},
        PortableCase{"agreementCounts", {}, {{"Tallbell_LicenseAgreed", header() + "true"}}, true},
        PortableCase{"agreementIgnoredWithOption",
                     {"-LicenseAgree"},
                     {{"Tallbell_LicenseAgreed", header() + "true"}},
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

struct PresetOptionCase {
  const char* name;
  std::vector<std::string> args;
  int presetNumber;
};

class PresetOption : public ::testing::TestWithParam<PresetOptionCase> {};

TEST_P(PresetOption, Parsed) {
  Folders f;
  Session s(GetParam().args, f.env());
  s.send("start");
  s.send("query options");
  const std::string line = s.expect("^state options ");
  EXPECT_NE(line.find(" presetNumber=" + std::to_string(GetParam().presetNumber)),
            std::string::npos)
      << line;
}

// The value counts if it is exactly one character long: a digit gives its number, and the letter x
// gives 0. An empty or longer value is ignored and leaves what was there, which is -1 at first, or
// 2 when "-Preset=2" came before "-Preset=55".
INSTANTIATE_TEST_SUITE_P(
    Startup, PresetOption,
    ::testing::Values(PresetOptionCase{"digit", {"-Preset=7"}, 7},
                      PresetOptionCase{"letterCase", {"-preset=3"}, 3},
                      PresetOptionCase{"letter", {"-Preset=x"}, 0},
                      PresetOptionCase{"twoDigits", {"-Preset=12"}, -1},
                      PresetOptionCase{"nothing", {"-Preset="}, -1},
                      PresetOptionCase{"laterWins", {"-Preset=2", "-Preset=5"}, 5},
                      PresetOptionCase{"twoDigitsKeepEarlier", {"-Preset=2", "-Preset=55"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// The option gives the agreement for the running program without saving it, so both places where
// an agreement file could be written are checked.
TEST(Startup, LicenseAgreeWritesNoAgreementFile) {
  Folders f;
  Session s({"-LicenseAgree"}, f.env());
  s.send("start");
  s.send("query options");
  EXPECT_NE(s.expect("agreementGiven=1"), "");
  EXPECT_FALSE(fileExists(f.appData.file("Tallbell/LicenseAgreed")));
  EXPECT_FALSE(fileExists(f.program.file("Tallbell_LicenseAgreed")));
}

TEST(Startup, NoApplicationDataFolderFallsBackBesideTheProgram) {
  Folders f;
  auto env = f.env();
  env["TALLBELL_APPDATA_DIR"] = "";
  Session s({}, env);
  s.send("start");
  // The same prefix as in portable mode, reached here without the option and without any file
  // beside the program.
  EXPECT_EQ(settingsPrefixOf(s), f.program.path() + "/Tallbell_");
}

// The settings go beside the program, file names and all, when the per-user
// folder cannot be made; otherwise every later save would fail unseen.
void expectSettingsBesideTheProgram(const Folders& f) {
  Session s({}, f.env());
  s.send("start");
  s.send("query location");
  const std::string prefix = f.program.path() + "/Tallbell_";
  // The whole line is compared, so the language, agreement and presets files must all have moved
  // along with the prefix. A mix of the two locations would fail.
  EXPECT_EQ(s.expect("^state location "),
            "state location programFolder=\"" + f.program.path() + "/\" settingsPrefix=\"" + prefix +
                "\" languageFile=\"" + prefix + "Language\" agreementFile=\"" + prefix +
                "LicenseAgreed\" presetsFile=\"" + prefix + "Presets\"");
  s.closeInput();
  EXPECT_EQ(s.waitExit(), 3);
}

TEST(Startup, FileInPlaceOfTheSettingsFolderFallsBackBesideTheProgram) {
  Folders f;
  writeWholeFile(f.appData.file("Tallbell"), "not a folder");
  expectSettingsBesideTheProgram(f);
  // The fallback must not delete or overwrite the file that stands in the folder's place.
  EXPECT_EQ(readWholeFile(f.appData.file("Tallbell")), "not a folder");
}

TEST(Startup, UnwritableApplicationDataFolderFallsBackBesideTheProgram) {
  if (geteuid() == 0)
    GTEST_SKIP() << "running as root, which may create folders whatever the permissions; "
                    "the case of a plain file in place of the folder still runs";
  Folders f;
  // Without write permission no entry can be created in the folder, so the program cannot make its
  // own folder there.
  ASSERT_EQ(chmod(f.appData.path().c_str(), 0555), 0);
  expectSettingsBesideTheProgram(f);
  EXPECT_FALSE(fileExists(f.appData.file("Tallbell")));
  // Write permission is given back before f goes out of scope, so the folder is not left locked.
  chmod(f.appData.path().c_str(), 0755);
}

}  // namespace

namespace {

// The expected fragment includes the key and the closing comma, so that the number is matched
// whole: "displaySize": 60, does not match a size of 600.
struct AppliedCase {
  const char* name;
  std::vector<std::string> args;
  const char* expected;  // a fragment of the applied settings
};

class AppliedPreset : public ::testing::TestWithParam<AppliedCase> {};

// Without a presets file the built-in presets 1..3 exist; a position without a
// preset falls back to preset 0.
TEST_P(AppliedPreset, AtStart) {
  Folders f;
  std::vector<std::string> args = GetParam().args;
  // The agreement is given by option because this test writes no agreement file.
  args.push_back("-LicenseAgree");
  Session s(args, f.env());
  s.send("start");
  s.send("query settings");
  const std::string line = s.expect("^state settings ");
  EXPECT_NE(line.find(GetParam().expected), std::string::npos) << line;
}

// Follows the numbers from the PresetOption cases through to the settings. 7 is accepted but has
// no preset, x becomes 0, and 12 is ignored, and all three end with the same display size of 140
// as a start without the option.
INSTANTIATE_TEST_SUITE_P(
    Startup, AppliedPreset,
    ::testing::Values(AppliedCase{"none", {}, "\"displaySize\": 140,"},
                      AppliedCase{"first", {"-Preset=1"}, "\"displaySize\": 640,"},
                      AppliedCase{"second", {"-Preset=2"}, "\"displaySize\": 60,"},
                      AppliedCase{"third", {"-Preset=3"}, "\"soundSource\": 3,"},
                      AppliedCase{"missing", {"-Preset=7"}, "\"displaySize\": 140,"},
                      AppliedCase{"letter", {"-Preset=x"}, "\"displaySize\": 140,"},
                      AppliedCase{"ignored", {"-Preset=12"}, "\"displaySize\": 140,"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A container that does not load ends the program with the fatal error box,
// and exit code 0 like every other exit.
TEST(Startup, BrokenContainersAreFatal) {
  // Without program strings the box has no title; without the catalog it has
  // the program's.
  const std::pair<const char*, const char*> cases[] = {
      {TALLBELL_HEADLESS_DAMAGED0, "box error ok taskmodal owner=0 \"\" "},
      {TALLBELL_HEADLESS_DAMAGED3, "box error ok taskmodal owner=0 \"Tallbell - "}};
  for (const auto& [program, start] : cases) {
    Folders f;
    // The third argument chooses the program to run, so each pass starts a differently damaged one
    // with the same empty arguments.
    Session s({}, f.env(), program);
    s.send("start");
    const std::string box = s.expect("^box ");
    // rfind with position 0 looks at the beginning alone, so this asks whether the line starts
    // with the given text. The second start text stops inside the title because more follows after
    // the dash.
    EXPECT_EQ(box.rfind(start, 0), 0u) << box;
    // The line breaks of the message are printed as the characters \r\n, so that a box stays on
    // one line of output. Hence the doubled backslashes here.
    EXPECT_NE(box.find("\"Fatal error!\\r\\n\\r\\nCouldn't initialize program.\""),
              std::string::npos)
        << box;
    s.send("answer ok");
    EXPECT_EQ(s.waitExit(), 0) << program;
    EXPECT_EQ(s.lines().back(), "exit 0");
  }
}

}  // namespace

namespace {

// The language comes from the Language file when it is valid, else from the
// user's system language.
TEST(Startup, LanguageChoice) {
  // langId stands in for the user's system language, and expected is the number the program
  // reports for the language it chose.
  struct Case {
    const char* langId;
    std::string file;  // bytes of Tallbell/Language, empty: no file
    int expected;
  } cases[] = {
      {"0x0407", "", 1},                            // German system
      {"0x0816", "", 6},                            // Portuguese (Portugal)
      {"0x0413", "", 2},                            // Dutch: English
      {"0x0407", header() + "\x05", 5},             // the file wins
      {"0x0407", header() + "\x09", 1},             // out of range: system language
      {"0x0407", outdated + "\x05", 1},             // other version: system language
  };
  for (const Case& c : cases) {
    Folders f;
    if (!c.file.empty()) {
      // The file has to be in place before the program first runs, so the test makes the folder
      // itself. Empty output from the command means that mkdir had nothing to complain about.
      ASSERT_EQ(runCommand("mkdir -p '" + f.appData.file("Tallbell") + "'"), "");
      writeWholeFile(f.appData.file("Tallbell/Language"), c.file);
    }
    auto env = f.env();
    env["TALLBELL_LANGID"] = c.langId;
    Session s({}, env);
    s.send("start");
    s.send("query language");
    // Compares the whole line, so a longer number that merely begins with the expected digit would
    // not pass.
    EXPECT_EQ(s.expect("^state language "), "state language current=" + std::to_string(c.expected))
        << c.langId;
  }
}

}  // namespace
