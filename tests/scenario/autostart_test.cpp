// The settings window's autostart entry: the question, the shortcut in the
// Startup folder (a freedesktop desktop entry in this build) and the two
// answers the program gives.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace {

const char* const question = "^box question yesno .*\"Add a shortcut to your Startup folder";
const char* const success = "^box info ok .*\"A shortcut to the program has been added";
const char* const failure = "^box warning ok .*\"The shortcut could not be created in the Startup folder.\"$";

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    names.push_back(e.path().filename().string());
  return names;
}

// The running program with the agreement given and the settings window open.
struct Autostart {
  Folders f;
  std::map<std::string, std::string> env = f.env();
  std::unique_ptr<Session> s;

  void start() {
    s = std::make_unique<Session>(std::vector<std::string>{"-LicenseAgree"}, env);
    s->send("start");
    s->send("key 194 ctrl+x");
    ASSERT_NE(s->expect("^window 109 shown"), "");
  }
  // Picks the autostart entry of the menu bar; false when the menu bar does
  // not offer it.
  bool choose() {
    s->send("menubar 109 46");
    const std::string line = s->expect("^(box question|error )");
    if (line.rfind("error ", 0) == 0) {
      std::cout << "menu bar: " << line << "\n";
      return false;
    }
    return std::regex_search(line, std::regex(question));
  }
  ~Autostart() {
    if (!s) return;
    s->closeInput();
    s->waitExit(5000);
  }
};

#define CHOOSE_AUTOSTART(a) \
  ASSERT_TRUE((a).choose()) << "the settings window's menu bar offers the autostart entry"

TEST(Autostart, YesWritesTheDesktopEntryNoWritesNothing) {
  Autostart a;
  // A program folder with blanks, quotes, a dollar sign, a backslash and a
  // letter beyond ASCII.
  const std::string folder = a.f.program.path() + "/my \"apps\" $HOME \\ü";
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  a.env["TALLBELL_PROGRAM_DIR"] = folder;
  const std::string link = a.f.startup.file("Tallbell.desktop");
  a.start();

  CHOOSE_AUTOSTART(a);
  a.s->send("answer no");
  a.s->send("wait idle");
  a.s->send("query options");
  ASSERT_NE(a.s->expect("^state options "), "");
  EXPECT_TRUE(namesIn(a.f.startup.path()).empty()) << "no writes nothing";

  writeWholeFile(link, "[Desktop Entry]\nName=old\n");
  ASSERT_TRUE(a.choose());
  a.s->send("answer yes");
  const std::string program = folder + "/tallbell-headless";
  EXPECT_NE(a.s->expect("^shortcut "), "");
  ASSERT_NE(a.s->expect(success), "");
  a.s->send("answer ok");

  const std::string base = a.f.program.path();
  EXPECT_EQ(readWholeFile(link),
            "[Desktop Entry]\nType=Application\nName=Tallbell\n"
            "Exec=\"" + base + R"(/my \\"apps\\" \\$HOME \\\\ü/tallbell-headless")" + "\n" +
            "Path=" + base + R"(/my "apps" $HOME \\ü/)" + "\n" + "Terminal=false\n");
  EXPECT_EQ(namesIn(a.f.startup.path()), std::vector<std::string>{"Tallbell.desktop"})
      << "the old entry is replaced and no temporary file stays";

  // A desktop's own reader starts the program from the entry: a stand-in
  // program at that path notes how it was started.
  if (runCommand("command -v gio").empty()) {
    std::cout << "gio is not installed: the entry is not started\n";
    return;
  }
  const std::string noted = a.f.program.file("started.txt");
  writeWholeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$PWD\" > '" + noted + "'\n");
  ::chmod(program.c_str(), 0755);
  int code = -1;
  const std::string out = runCommand("gio launch '" + link + "' 2>&1", &code);
  EXPECT_EQ(code, 0) << out;
  for (int i = 0; i < 250 && readWholeFile(noted).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(readWholeFile(noted), program + "\n" + folder + "\n");
}

TEST(Autostart, NoStartupFolderGivesTheWarning) {
  Folders shared;
  writeWholeFile(shared.startup.file("plain"), "a file, not a folder");
  for (const std::string& startup :
       {shared.startup.file("absent"), shared.startup.file("plain/autostart"), std::string()}) {
    Autostart a;
    a.env["TALLBELL_STARTUP_DIR"] = startup;
    a.start();
    CHOOSE_AUTOSTART(a);
    a.s->send("answer yes");
    EXPECT_NE(a.s->expect(failure), "") << "Startup folder \"" << startup << "\"";
    a.s->send("answer ok");
    EXPECT_FALSE(fileExists(startup + "/Tallbell.desktop"));
    EXPECT_EQ(a.s->expect("^shortcut ", 300), "");
  }
  EXPECT_EQ(namesIn(shared.startup.path()), std::vector<std::string>{"plain"});
}

// A folder where nothing can be created: for root, whom access rights do not
// stop, the file system's immutable flag; for others, no write permission.
struct ReadOnlyFolder {
  std::string path;
  int immutable = 0;
  explicit ReadOnlyFolder(const std::string& p) : path(p) {
    if (::geteuid() == 0) {
      int code = -1;
      runCommand("chattr +i '" + path + "' 2>&1", &code);
      immutable = code == 0;
    } else {
      ::chmod(path.c_str(), 0555);
    }
  }
  // 1 when creating a file there really fails.
  int holds() const {
    const std::string probe = path + "/probe";
    if (std::FILE* f = std::fopen(probe.c_str(), "wb")) {
      std::fclose(f);
      ::unlink(probe.c_str());
      return 0;
    }
    return 1;
  }
  ~ReadOnlyFolder() {
    if (immutable) runCommand("chattr -i '" + path + "'");
    ::chmod(path.c_str(), 0755);
  }
};

TEST(Autostart, AReadOnlyStartupFolderGivesTheWarningAndKeepsTheOldEntry) {
  Autostart a;
  const std::string link = a.f.startup.file("Tallbell.desktop");
  writeWholeFile(link, "[Desktop Entry]\nName=old\n");
  ReadOnlyFolder readOnly(a.f.startup.path());
  if (!readOnly.holds()) GTEST_SKIP() << "no folder can be made read-only here";
  a.start();
  CHOOSE_AUTOSTART(a);
  a.s->send("answer yes");
  EXPECT_NE(a.s->expect(failure), "");
  a.s->send("answer ok");
  EXPECT_EQ(readWholeFile(link), "[Desktop Entry]\nName=old\n");
  EXPECT_EQ(namesIn(a.f.startup.path()), std::vector<std::string>{"Tallbell.desktop"});
}

}  // namespace
