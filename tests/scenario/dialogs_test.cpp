// The agreement at the first start and from the menu, the help topics and
// the About box, and the presets dialog, driven as a user would.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "harness.h"
#include "program.h"

namespace {

// The header of this program version's settings files.
const std::string header = std::string("Tallbell\n") + "\x66\x66\x26\x40" + "\x01\x01";

// A running program with helpers for reading windows and controls.
class Running {
 public:
  // The default argument skips the agreement question, so most tests start past window 214. A test
  // that wants the question passes an empty vector. The session starts in fresh folders, so no
  // settings file exists yet.
  explicit Running(const std::vector<std::string>& args = {"-LicenseAgree"}) {
    s = std::make_unique<Session>(args, f.env());
    s->send("start");
  }
  // Closing the input lets the program end, and the wait of up to 5 seconds keeps it from running
  // on while the members, and with them its folders, are destroyed.
  ~Running() {
    s->closeInput();
    s->waitExit(5000);
  }
  // Builds the path only; the file need not exist, which the tests use to show that nothing was
  // written.
  std::string settingsFile(const std::string& name) const {
    return f.appData.file("Tallbell") + "/" + name;
  }
  void send(const std::string& line) { s->send(line); }
  // Opens the settings window from the display window and waits until it shows.
  void showSettings() {
    send("key 194 ctrl+x");
    EXPECT_NE(expect("^window 109 shown"), "");
  }
  std::string expect(const std::string& pattern, int ms = 10000) { return s->expect(pattern, ms); }
  // Every line of a query's answer; the timer query after it marks its end.
  std::vector<std::string> answer(const std::string& query, const std::string& prefix) {
    // The query goes out only once the program is idle, so the answer shows the effect of the
    // commands sent before it.
    send("wait idle");
    send(query);
    send("query timer");
    std::vector<std::string> out;
    // Takes the state lines in order until the timer line. An empty result means that 3 seconds
    // passed without one; the loop then ends and returns what it has, so a caller may get a short
    // or empty answer.
    for (std::string line; !(line = expect("^state ", 3000)).empty();) {
      if (line.rfind("state timer ", 0) == 0) break;
      // Callers end the prefix with a blank, so that "state control 1 " does not also match
      // control 10.
      if (line.rfind(prefix, 0) == 0) out.push_back(line);
    }
    return out;
  }
  // The texts of a list's items.
  std::vector<std::string> items(int window, int control) {
    std::vector<std::string> out;
    const std::string prefix = "state item " + std::to_string(control) + " ";
    for (const std::string& line : answer("query items " + std::to_string(window), prefix)) {
      // The text runs from the first quote to the closing quote, which must be the last character
      // of the line: a line ending in "4)  Fourth" in quotes gives the text without them.
      const size_t q = line.find('"');
      out.push_back(line.substr(q + 1, line.size() - q - 2));
    }
    return out;
  }
  std::string control(int window, int id) {
    // Returns at the first match. A control the window does not have gives an empty string, which
    // the tests compare with "" to show that a button is absent.
    for (const std::string& line : answer("query controls " + std::to_string(window),
                                          "state control " + std::to_string(id) + " "))
      return line;
    return std::string();
  }
  std::string window(int id) {
    for (const std::string& line : answer("query windows", "state window " + std::to_string(id) + " "))
      return line;
    return std::string();
  }
  // A number field (" key=N") of a line.
  static int field(const std::string& line, const std::string& key) {
    std::smatch m;
    // The blank before the key keeps "h" from matching the end of a longer key. -9999 stands for a
    // field that is not there; -1 would not do, since a list reports state=-1 when no line is
    // selected.
    if (!std::regex_search(line, m, std::regex(" " + key + "=(-?[0-9]+)"))) return -9999;
    return std::stoi(m[1]);
  }
  std::string layout(int window, int id) {
    for (const std::string& line : answer("query layout " + std::to_string(window),
                                          "state layout " + std::to_string(id) + " "))
      return line;
    return std::string();
  }

  // Must be declared before the session: the constructor takes the environment from the folders,
  // and members are destroyed in reverse order, so the folders outlive the session that uses them.
  Folders f;
  std::unique_ptr<Session> s;
};

TEST(Agreement, FirstStartAsksAndAgreeingRecordsIt) {
  // The explicit empty vector replaces the default arguments; with -LicenseAgree the window would
  // not appear.
  Running p(std::vector<std::string>{});
  EXPECT_NE(p.expect("^window 214 shown"), "");
  EXPECT_NE(p.window(214).find("title=\"License agreement\""), std::string::npos);
  EXPECT_EQ(p.window(109), "") << "the agreement comes before any window of the program";
  EXPECT_NE(p.control(214, 3).find("text=\"I agree\""), std::string::npos);
  EXPECT_NE(p.control(214, 3).find("focus=1"), std::string::npos);
  EXPECT_NE(p.control(214, 4).find("text=\"I do not agree\""), std::string::npos);
  EXPECT_EQ(p.control(214, 5), "") << "no OK button at the first start";
  const std::string body = p.control(214, 1);
  // The driver writes the line breaks of a text as the characters \r\n, so the doubled backslashes
  // here are meant and the whole text stays on one line.
  EXPECT_NE(body.find("kind=textbox text=\"Tallbell 2.6\\r\\n"), std::string::npos) << body;
  EXPECT_NE(body.find(" 8. "), std::string::npos);

  p.send("click 214 3");
  EXPECT_NE(p.expect("^window 214 destroyed"), "");
  EXPECT_NE(p.expect("^window 109 created"), "") << "the program goes on";
  // Compares the whole file, so extra bytes such as a line break at the end would fail as well.
  EXPECT_EQ(readWholeFile(p.settingsFile("LicenseAgreed")), header + "true");
}

TEST(Agreement, RecordedAgreementShowsNothing) {
  // Uses a Session directly because the file has to be in place before the program starts, and
  // Running starts it in its constructor.
  Folders f;
  runCommand("mkdir -p '" + f.appData.file("Tallbell") + "'");
  writeWholeFile(f.appData.file("Tallbell") + "/LicenseAgreed", header + "true");
  Session s({}, f.env());
  s.send("start");
  s.send("query windows");
  s.send("query timer");
  // The timer line marks the end of the windows query. Without waiting for it, the loop below
  // could pass merely because the lines had not arrived yet.
  ASSERT_NE(s.expect("^state timer "), "");
  for (const std::string& line : s.lines()) EXPECT_EQ(line.find("window 214"), std::string::npos);
  s.closeInput();
  // Code 3 is the exit after the input was closed on a running program. A program that ends by
  // itself after a refusal gives 0, as the next test checks, so the code also shows that this one
  // was still running.
  EXPECT_EQ(s.waitExit(), 3);
}

// Declining, Escape and the close box all end the program without a word;
// nothing is written.
TEST(Agreement, DecliningEndsTheProgram) {
  for (const char* how : {"click 214 4", "key 214 escape", "close 214"}) {
    // New folders and a new session for each way out, since the refusal has ended the previous
    // program.
    Folders f;
    Session s({}, f.env());
    s.send("start");
    ASSERT_NE(s.expect("^window 214 shown"), "") << how;
    s.send(how);
    EXPECT_EQ(s.waitExit(), 0) << how;
    EXPECT_FALSE(fileExists(f.appData.file("Tallbell") + "/LicenseAgreed")) << how;
    // The program has exited by now, so the lines are complete: no message box was shown and the
    // settings window was not even created.
    for (const std::string& line : s.lines()) {
      EXPECT_EQ(line.rfind("box ", 0), std::string::npos) << how;
      EXPECT_EQ(line.find("window 109"), std::string::npos) << how;
    }
  }
}

// A file that does not record this version's agreement counts as not agreed.
TEST(Agreement, DamagedFileAsksAgain) {
  // Among the cases are an empty file, a header without a value, a value cut short, "false", and a
  // file far longer than a valid one. substr(9) drops the nine characters of "Tallbell\n", so that
  // only the case of the first letter differs from a valid file.
  const std::string damaged[] = {
      "",
      header,
      header + "tru",
      header + "false",
      std::string("Tallbell\n") + "\x00\x00\x20\x40" + "\x01\x01" + "true",  // version 2.5
      "tallbell\n" + header.substr(9) + "true",
      std::string(5000, '\xFF'),
  };
  for (const std::string& bytes : damaged) {
    Folders f;
    runCommand("mkdir -p '" + f.appData.file("Tallbell") + "'");
    writeWholeFile(f.appData.file("Tallbell") + "/LicenseAgreed", bytes);
    Session s({}, f.env());
    s.send("start");
    EXPECT_NE(s.expect("^window 214 shown"), "") << bytes.size();
    // Declining ends the program, so the exit can be awaited without closing the input.
    s.send("click 214 4");
    EXPECT_EQ(s.waitExit(), 0);
  }
}

TEST(Agreement, CommandLineAgreementWritesNothing) {
  Running p({"-LicenseAgree"});
  // The window exists although it has not been shown, which proves that the start went past the
  // agreement.
  EXPECT_NE(p.window(109), "");
  EXPECT_EQ(p.window(214), "");
  EXPECT_FALSE(fileExists(p.settingsFile("LicenseAgreed")));
}

TEST(Agreement, ViewedFromTheMenuShowsOnlyOk) {
  Running p;
  p.showSettings();
  p.send("menubar 109 78");
  ASSERT_NE(p.expect("^window 214 shown"), "");
  // The same window 214 carries buttons 3 and 4 at the first start and only button 5 here. The
  // focus has to move to the button that is present.
  EXPECT_NE(p.control(214, 5).find("kind=button text=\"OK\""), std::string::npos);
  EXPECT_NE(p.control(214, 5).find("focus=1"), std::string::npos);
  EXPECT_EQ(p.control(214, 3), "");
  EXPECT_EQ(p.control(214, 4), "");
  EXPECT_EQ(Running::field(p.layout(214, 5), "x"), 110);
  p.send("click 214 5");
  EXPECT_NE(p.expect("^window 214 destroyed"), "");
  // Escape closes it too; neither writes the file.
  p.send("menubar 109 78");
  ASSERT_NE(p.expect("^window 214 shown"), "");
  p.send("key 214 escape");
  EXPECT_NE(p.expect("^window 214 destroyed"), "");
  // Closing the agreement here must only close the window, whereas at the first start the same key
  // ends the program.
  EXPECT_NE(p.window(109).find("visible=1"), std::string::npos) << "the program runs on";
  EXPECT_FALSE(fileExists(p.settingsFile("LicenseAgreed")));
}

// From the tray menu the agreement and the About box belong to the display
// window's thread.
TEST(Agreement, ViewedFromTheTrayMenuBelongsToTheDisplay) {
  Running p;
  p.send("tray right");
  ASSERT_NE(p.expect("^menu 83 "), "");
  // Opened from the tray the agreement is window 215, not 214 as from the settings menu. Likewise
  // the About box below is 213 instead of 212.
  p.send("choose 103");
  ASSERT_NE(p.expect("^window 215 shown"), "");
  EXPECT_NE(p.control(215, 5).find("text=\"OK\""), std::string::npos);
  EXPECT_EQ(p.control(215, 3), "");
  p.send("close 215");
  ASSERT_NE(p.expect("^window 215 destroyed"), "");
  EXPECT_FALSE(fileExists(p.settingsFile("LicenseAgreed")));
  // Not in the millisecond the agreement closed, which counts as while open;
  // the display thread notes that millisecond just after the window goes.
  p.send("wait idle");
  // The order matters: skipping the clock before the display thread is idle could let it note the
  // later time, and the tray would then still take the next click as made while the window was
  // open.
  p.send("clock skip 10ms");
  p.send("tray right");
  ASSERT_NE(p.expect("^menu 83 "), "");
  p.send("choose 104");
  ASSERT_NE(p.expect("^window 213 shown"), "");
  EXPECT_NE(p.layout(213, 1).find(" w=245 "), std::string::npos);
  EXPECT_NE(p.layout(213, 1).find(" align=centre "), std::string::npos);
  p.send("key 213 escape");
  EXPECT_NE(p.expect("^window 213 destroyed"), "");
}

// The text window fits its height to the measured text: the OK button sits
// 20 pixels below the label and the window ends 10 pixels below the button.
TEST(TextWindow, FitsTheMeasuredText) {
  Running p;
  p.showSettings();
  struct Topic {
    int command, initialHeight, width;
    const char* title;
    const char* align;
  };
  // The heights are those the label starts with, and only a text taller than that counts as grown.
  // Command 79, the About box, has an empty title, a narrower label and centred text.
  const Topic topics[] = {
      {72, 285, 340, "Help - Getting started", "left"},
      {73, 285, 340, "Help - Presets and settings", "left"},
      {74, 150, 340, "Help - Mouse and keyboard", "left"},
      {75, 195, 340, "Help - Command line", "left"},
      {79, 150, 245, "", "centre"},
  };
  int grew = 0;
  for (const Topic& t : topics) {
    p.send("menubar 109 " + std::to_string(t.command));
    ASSERT_NE(p.expect("^window 212 shown"), "") << t.command;
    const std::string win = p.window(212);
    EXPECT_NE(win.find(std::string("title=\"") + t.title + "\""), std::string::npos) << win;
    const std::string label = p.layout(212, 1), ok = p.layout(212, 2);
    EXPECT_NE(label.find(std::string(" align=") + t.align), std::string::npos) << label;
    EXPECT_EQ(Running::field(label, "x"), 10);
    EXPECT_EQ(Running::field(label, "w"), t.width);
    const int textHeight = Running::field(label, "h");
    // Ten pixels of margin above the label and the gap below it: a text 150 pixels high puts the
    // button at 180.
    EXPECT_EQ(Running::field(ok, "y"), 10 + textHeight + 20) << t.command;
    // Centres the 140 pixel button in the window, which is 20 pixels wider than the label: (340 +
    // 20 - 140) / 2 = 110, and for the About box 125 / 2 = 62 in whole numbers.
    EXPECT_EQ(Running::field(ok, "x"), (t.width + 20 - 140) / 2);
    // Adds the button's height of 23 and the lower margin to the position above: a text of 150
    // pixels gives a window of 213.
    EXPECT_EQ(Running::field(win, "h"), 10 + textHeight + 20 + 23 + 10) << t.command;
    EXPECT_EQ(Running::field(win, "w"), t.width + 20);
    // Centred on a screen 1080 pixels high, with 6 pixels taken off the window's height first: for
    // a height of 213 this is (1080 - 207) / 2 = 436.
    EXPECT_EQ(Running::field(win, "y"), (1080 - (Running::field(win, "h") - 6)) / 2);
    // Counted so that the check after the loop can tell that at least one topic outgrew its
    // starting height. Otherwise the formulas might only have been tried on windows that kept
    // their size.
    if (textHeight > t.initialHeight) ++grew;
    EXPECT_NE(p.control(212, 2).find("focus=1"), std::string::npos);
    // The topics leave through their OK button and the About box through its close box, so both
    // ways are covered.
    p.send(t.command == 79 ? "close 212" : "click 212 2");
    ASSERT_NE(p.expect("^window 212 destroyed"), "") << t.command;
    p.send("wait idle");  // the settings window is enabled again just after
  }
  EXPECT_GT(grew, 0) << "a long text grows the window";
}

TEST(TextWindow, HelpKeyOpensItForItsWindow) {
  Running p;
  p.send("key 194 f1");
  ASSERT_NE(p.expect("^window 213 shown"), "") << "owned by the display window";
  EXPECT_NE(p.window(213).find("title=\"Help - Getting started\""), std::string::npos);
  p.send("key 213 escape");
  ASSERT_NE(p.expect("^window 213 destroyed"), "");
  p.showSettings();
  p.send("key 109 f1");
  ASSERT_NE(p.expect("^window 212 shown"), "") << "owned by the settings window";
  // The settings window is disabled meanwhile: its keys are lost.
  p.send("key 109 f1");
  p.send("key 212 escape");
  ASSERT_NE(p.expect("^window 212 destroyed"), "");
  p.send("wait idle");
  // The timer line shows that the output up to here has arrived. Only then can a second "window
  // 212 shown" be ruled out by counting.
  p.send("query timer");
  p.expect("^state timer ");
  int shown = 0;
  for (const std::string& line : p.s->lines())
    if (line == "window 212 shown") ++shown;
  EXPECT_EQ(shown, 1);
}

// While a help topic or the agreement is open, on either thread, the tray
// icon ignores its clicks; a taskbar restart still brings the icon back.
TEST(TextWindow, TheTrayIgnoresClicksMeanwhile) {
  // A middle click on the tray icon starts the timer, as the end of the test shows, so running=0
  // in the loop means that the click was ignored.
  Program p({"startMode=1", "startMinutes=5"});
  struct Opening {
    const char* open;
    int window;
  };
  for (const Opening& o : {Opening{"key 194 f1", 213}, Opening{"menubar 109 72", 212},
                           Opening{"menubar 109 78", 214}}) {
    // Window 213 opens from the display window and needs no settings window. The other two are
    // opened from the settings menu, so that window is shown first and hidden again at the end of
    // the round, ready for the next ctrl+x.
    if (o.window != 213) {
      p.send("key 194 ctrl+x");
      ASSERT_NE(p.expect("^window 109 shown"), "");
    }
    p.send(o.open);
    ASSERT_NE(p.expect("^window " + std::to_string(o.window) + " shown"), "") << o.open;
    p.send("tray middle");
    // Sent while the window is still open, so the tray line that follows proves that the icon
    // returns without waiting for the close.
    p.send("shell restart");
    EXPECT_NE(p.expect("^tray add 207 "), "") << o.open;
    p.send("key " + std::to_string(o.window) + " escape");
    ASSERT_NE(p.expect("^window " + std::to_string(o.window) + " destroyed"), "") << o.open;
    if (o.window != 213) {
      p.send("key 109 escape");
      ASSERT_NE(p.expect("^window 109 hidden"), "");
    }
    // The timer is read after the window has gone, so a click that was merely held back and
    // handled late would show up too.
    p.send("wait idle");
    EXPECT_NE(p.timer().find("running=0"), std::string::npos) << o.open << ": the click is ignored";
  }
  // A click in the very millisecond the window closed counts as one made
  // while it was open; the user's next click comes later.
  p.send("clock skip 10ms");
  p.send("tray middle");
  p.send("wait idle");
  EXPECT_NE(p.timer().find("running=1"), std::string::npos) << "afterwards the icon answers again";
}

// The presets dialog, opened from the settings window.
class PresetsDialogTest : public ::testing::Test {
 protected:
  // The settings window is opened once and stays open between dialogs, so a second call only uses
  // the menu. A failed ASSERT in this and the other helpers leaves the helper alone; the test
  // itself goes on.
  void open() {
    if (!settingsShown) p.showSettings();
    settingsShown = 1;
    p.send("menubar 109 71");
    ASSERT_NE(p.expect("^window 216 shown"), "");
  }
  // Returns right after sending the name, without waiting for the result, because a name that is
  // already taken brings up a question which the caller has to answer.
  void add(const std::string& name) {
    p.send("click 216 3");
    ASSERT_NE(p.expect("^input owner=216 \"\" \"Name of the preset:\" \"\"$"), "");
    p.send("answer text " + name);
  }
  void ok() {
    p.send("click 216 10");
    ASSERT_NE(p.expect("^window 216 destroyed"), "");
    p.answer("query windows", "state window ");  // the close has been handled
  }
  // Gives 1 or 0, or -9999 if the dialog or the button is not there, so a missing button does not
  // pass for a disabled one.
  int enabled(int button) { return Running::field(p.control(216, button), "enabled"); }
  // "number:name" of every preset of the program, and selectedPreset.
  std::vector<std::string> presets(int* selected = nullptr) {
    std::vector<std::string> out;
    // The answer spans several lines; the timer query marks its end.
    p.send("wait idle");
    // Remembers how many lines there are, so that only the answer to this query is parsed and not
    // that of an earlier call.
    const size_t before = p.s->lines().size();
    p.send("query presets");
    p.send("query timer");
    if (p.expect("^state timer ").empty()) return out;
    const auto all = p.s->lines();
    std::string l;
    // The lines are joined without breaks, so the searches below see the answer as one string.
    for (size_t i = before; i < all.size(); ++i) l += all[i];
    std::smatch m;
    // The caller's value stays as it was if the field is not found. That is why the tests start it
    // at -1, which none of them expects.
    if (selected && std::regex_search(l, m, std::regex("\"selectedPreset\": (-?[0-9]+)")))
      *selected = std::stoi(m[1]);
    const std::regex re("\"number\": ([0-9]+), \"name\": \"([^\"]*)\"");
    for (auto it = std::sregex_iterator(l.begin(), l.end(), re); it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1].str() + ":" + (*it)[2].str());
    return out;
  }
  std::string presetsFile() { return p.settingsFile("Presets"); }
  // "ID state TEXT" of each entry of a menu.
  std::vector<std::string> menu(int id) {
    std::vector<std::string> out;
    // The text stops at the next quote, and lines of another shape are left out, so positions in
    // the result count matching entries only. A result reads "63 enabled Fourth\tCtrl+3", with the
    // tab as the two characters \t.
    const std::regex entry("^state menu-entry ([0-9]+) state=([a-z]+) checked=[01] \"([^\"]*)");
    for (const std::string& line :
         p.answer("query menu " + std::to_string(id), "state menu-entry ")) {
      std::smatch m;
      if (std::regex_search(line, m, entry))
        out.push_back(m[1].str() + " " + m[2].str() + " " + m[3].str());
    }
    return out;
  }
  // Looks at the whole session, not just the last answer, and counts only lines that match
  // completely.
  int count(const std::string& line) {
    int n = 0;
    for (const std::string& l : p.s->lines()) n += l == line ? 1 : 0;
    return n;
  }

  // A new program with new folders for each test, so every test begins with the three built-in
  // presets and no Presets file.
  Running p;
  int settingsShown = 0;
};

TEST_F(PresetsDialogTest, DeletingRenumbersAndResetsTheStartPreset) {
  open();
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Large dial", "2)  Small dial", "3)  Silent hibernate"}));
  add("Fourth");
  EXPECT_EQ(p.items(216, 2).back(), "4)  Fourth");
  EXPECT_NE(p.control(216, 9).find("text=\"4)  Fourth\" state=4"), std::string::npos)
      << "the new preset becomes the start preset";
  // List positions count from 0, so 1 is the line "2)  Small dial".
  p.send("select 216 2 1");
  p.send("click 216 4");
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Large dial", "2)  Silent hibernate", "3)  Fourth"}));
  EXPECT_EQ(Running::field(p.control(216, 2), "state"), -1) << "no line is selected";
  // Fourth was the start preset as number 4 and is now number 3. The choice does not follow it but
  // falls back to 0, the Default.
  EXPECT_EQ(Running::field(p.control(216, 9), "state"), 0);
  EXPECT_EQ(enabled(4), 0);
  EXPECT_FALSE(fileExists(presetsFile())) << "changes reach the file only at the close";
  ok();
  // Position 0 of the menu is Default, so position 3 holds preset 3.
  EXPECT_EQ(menu(302).at(3), "63 enabled Fourth\\tCtrl+3") << "the menus follow the list";
  EXPECT_EQ(menu(305).at(3), "90 enabled Fourth\\tCtrl+3");
  int selected = -1;
  EXPECT_EQ(presets(&selected), (std::vector<std::string>{"0:Default", "1:Large dial",
                                                          "2:Silent hibernate", "3:Fourth"}));
  EXPECT_EQ(selected, 0);
  const std::string bytes = readWholeFile(presetsFile());
  ASSERT_GT(bytes.size(), header.size());
  // The byte after the header is the number of the start preset, here 0.
  EXPECT_EQ(bytes.substr(0, header.size() + 1), header + '\0');
  // The length 5 is given because the bytes contain zeros, at which a plain C string would end.
  EXPECT_NE(bytes.find(std::string("\xED\xFE\x00\x00\x03", 5) + "Fourth\n"), std::string::npos);
}

TEST_F(PresetsDialogTest, MovingKeepsTheMovedPresetSelected) {
  open();
  p.send("select 216 2 0");
  EXPECT_EQ(enabled(5), 0) << "the first line cannot move up";
  EXPECT_EQ(enabled(6), 1);
  p.send("click 216 5");  // a disabled button takes no click
  p.send("click 216 6");
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Small dial", "2)  Large dial", "3)  Silent hibernate"}));
  EXPECT_EQ(Running::field(p.control(216, 2), "state"), 1);
  p.send("click 216 6");
  EXPECT_EQ(Running::field(p.control(216, 2), "state"), 2);
  EXPECT_EQ(enabled(6), 0) << "the last line cannot move down";
  EXPECT_EQ(enabled(5), 1);
  p.send("click 216 6");
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Small dial", "2)  Silent hibernate", "3)  Large dial"}));
  ok();
  EXPECT_EQ(presets(), (std::vector<std::string>{"0:Default", "1:Small dial", "2:Silent hibernate",
                                                 "3:Large dial"}));
  EXPECT_TRUE(fileExists(presetsFile()));
}

TEST_F(PresetsDialogTest, NameClashReplacesOrAddsTwo) {
  open();
  // The names differ from "Large dial" only in case, and still count as the same name. Answering
  // No keeps both presets and puts " 2" after the new name.
  add("large DIAL");
  ASSERT_NE(p.expect("^box question yesno - owner=0 \"Question\" \"A preset with this name"), "");
  p.send("answer no");
  add("LARGE dial");
  ASSERT_NE(p.expect("^box question yesno "), "");
  p.send("answer no");
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Large dial", "2)  Small dial", "3)  Silent hibernate",
                                      "4)  large DIAL 2", "5)  LARGE dial 2"}))
      << "the \" 2\" name is not checked again";
  add("small DIAL");
  ASSERT_NE(p.expect("^box question yesno "), "");
  // Yes overwrites the preset where it stands: it keeps number 2 and takes the new spelling, and
  // the list stays at five lines.
  p.send("answer yes");
  EXPECT_EQ(p.items(216, 2)[1], "2)  small DIAL");
  EXPECT_EQ(p.items(216, 2).size(), 5u);
  EXPECT_EQ(Running::field(p.control(216, 2), "state"), 1) << "the overwritten line is selected";
  // The same preset is 1 in the list and 2 here, because the start preset choice has Default at
  // position 0.
  EXPECT_EQ(Running::field(p.control(216, 9), "state"), 2);
  ok();
  int selected = -1;
  presets(&selected);
  EXPECT_EQ(selected, 2);
}

// Names the file cannot hold as typed: nothing left means no preset; line
// breaks cannot be typed into the box, but blanks and long names can.
TEST_F(PresetsDialogTest, BadNamesNeverReachTheFile) {
  open();
  // An empty text, only blanks, a cancelled box, and OK with the box left empty: none of the four
  // may add a line to the list.
  for (const std::string& answer : {std::string("answer text "), std::string("answer text    "),
                                    std::string("answer cancel"), std::string("answer ok")}) {
    p.send("click 216 3");
    ASSERT_NE(p.expect("^input owner=216 "), "");
    p.send(answer);
  }
  EXPECT_EQ(p.items(216, 2).size(), 3u);
  add(std::string(400, 'n'));
  ASSERT_EQ(p.items(216, 2).size(), 4u);
  // 400 characters are cut to 255. The file is checked below for a run of exactly that length
  // before its line break and for no longer one.
  EXPECT_EQ(p.items(216, 2)[3], "4)  " + std::string(255, 'n'));
  ok();
  const std::string bytes = readWholeFile(presetsFile());
  EXPECT_NE(bytes.find(std::string(255, 'n') + "\n"), std::string::npos);
  EXPECT_EQ(bytes.find(std::string(256, 'n')), std::string::npos);
}

TEST_F(PresetsDialogTest, AFullListTakesNoMore) {
  open();
  // Three built-in presets and P4 to P9 make nine, the most the list holds.
  for (int i = 4; i <= 9; ++i) add("P" + std::to_string(i));
  EXPECT_EQ(p.items(216, 2).size(), 9u);
  EXPECT_EQ(enabled(3), 0);
  ok();
  // The full list greys the save-as-new entry.
  EXPECT_EQ(menu(300).back(), "58 greyed Save as &new preset...");
  p.send("menubar 109 58");
  EXPECT_EQ(p.expect("^error "), "error entry 58 is greyed");
  // Nine presets and Default. The count after it shows that the refused menu entry did not open
  // the dialog a second time.
  EXPECT_EQ(presets().size(), 10u);
  EXPECT_EQ(count("window 216 created"), 1);
}

TEST_F(PresetsDialogTest, ResetLeavesNoFileUntilTheNextSave) {
  open();
  add("Mine");
  ok();
  ASSERT_TRUE(fileExists(presetsFile()));
  open();
  p.send("click 216 7");
  ASSERT_NE(p.expect("^box question yesno - owner=0 \"Question\" \"Delete all your presets"), "");
  p.send("answer no");
  // Lets the program handle the answer first; otherwise the file could still be there only because
  // nothing had happened yet.
  p.send("wait idle");
  EXPECT_TRUE(fileExists(presetsFile())) << "No changes nothing";
  EXPECT_EQ(p.items(216, 2).size(), 4u);
  p.send("click 216 7");
  ASSERT_NE(p.expect("^box question yesno "), "");
  p.send("answer yes");
  // Reading the items waits until the program is idle, so the check of the file after it sees the
  // state after the Yes.
  EXPECT_EQ(p.items(216, 2),
            (std::vector<std::string>{"1)  Large dial", "2)  Small dial", "3)  Silent hibernate"}));
  EXPECT_FALSE(fileExists(presetsFile()));
  // After the reset nothing has changed that needs saving, so closing with OK must not bring the
  // file back.
  ok();
  EXPECT_FALSE(fileExists(presetsFile()));
  int selected = -1;
  EXPECT_EQ(presets(&selected), (std::vector<std::string>{"0:Default", "1:Large dial",
                                                          "2:Small dial", "3:Silent hibernate"}));
  EXPECT_EQ(selected, 0);
  // Both menus show the built-in presets again, and the save entry is greyed
  // with preset 0 as the start preset.
  const std::vector<std::string> built = {"60 enabled Default\\tCtrl+0",
                                          "61 enabled Large dial\\tCtrl+1",
                                          "62 enabled Small dial\\tCtrl+2",
                                          "63 enabled Silent hibernate\\tCtrl+3",
                                          "71 enabled &Manage presets..."};
  EXPECT_EQ(menu(302), built);
  // This menu holds only the four presets, without the manage entry that ends menu 302.
  EXPECT_EQ(menu(305).size(), 4u);
  EXPECT_EQ(menu(305).back(), "90 enabled Silent hibernate\\tCtrl+3");
  EXPECT_EQ(menu(300).at(1), "57 greyed &Save into start preset\\tCtrl+S");
}

TEST_F(PresetsDialogTest, OnlyAChangedStartPresetIsWritten) {
  open();
  ok();
  EXPECT_FALSE(fileExists(presetsFile())) << "nothing changed, nothing written";
  open();
  p.send("select 216 9 2");
  // Escape closes the dialog but does not discard the new start preset: the file is still written.
  p.send("key 216 escape");
  ASSERT_NE(p.expect("^window 216 destroyed"), "");
  p.answer("query windows", "state window ");
  const std::string bytes = readWholeFile(presetsFile());
  // Stops the test if the file is missing or too short, so that the byte after the header can be
  // read.
  ASSERT_GT(bytes.size(), header.size());
  EXPECT_EQ(bytes[header.size()], '\x02');
}

// The display thread applies presets from the list the dialog edits: what it
// applies is the list as the dialog has left it.
TEST_F(PresetsDialogTest, TheDisplaySeesTheEditedList) {
  open();
  p.send("select 216 2 0");
  p.send("click 216 4");  // "Large dial" goes, "Small dial" becomes preset 1
  EXPECT_EQ(p.items(216, 2)[0], "1)  Small dial");
  // Preset 1 was Large dial when the dialog opened. The size of 60 by 60 shows that the display
  // already uses the edited list, before OK has been pressed.
  p.send("key 194 ctrl+1");
  EXPECT_NE(p.expect("^window 194 resized 60 60"), "") << "Small dial's size";
  EXPECT_NE(p.window(216).find("visible=1"), std::string::npos) << "the dialog stays open";
  add("Fourth");
  ok();
  EXPECT_EQ(presets(), (std::vector<std::string>{"0:Default", "1:Small dial", "2:Silent hibernate",
                                                 "3:Fourth"}));
}

TEST_F(PresetsDialogTest, QuickSaveAsksOnlyForTheName) {
  p.showSettings();
  p.send("menubar 109 58");
  // The box belongs to the settings window 109 and not to 216, since the presets dialog is not
  // involved.
  ASSERT_NE(p.expect("^input owner=109 \"\" \"Name of the preset:\" \"\"$"), "");
  p.send("answer text Quick one");
  // The query is answered only after the name has been dealt with, so the checks below see the
  // saved preset.
  p.answer("query windows", "state window ");
  for (const std::string& line : p.s->lines()) EXPECT_NE(line, "window 216 shown");
  int selected = -1;
  EXPECT_EQ(presets(&selected).back(), "4:Quick one");
  // As with the dialog's add button, the new preset becomes the start preset, but here the file is
  // written at once, without a dialog to close.
  EXPECT_EQ(selected, 4);
  EXPECT_NE(readWholeFile(presetsFile()).find("Quick one\n"), std::string::npos);
}

}  // namespace
