// The script protocol of the headless program (docs/driver.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "harness.h"

namespace {

// The frozen clock makes every reading exact. A skip without a unit counts seconds: 10:00:55 plus
// 65 gives 10:02:00.
TEST(Driver, ClockCanBeSetSkippedAndFrozen) {
  Folders f;
  Session s({}, f.env());
  s.send("clock speed 0");
  s.send("clock set 2026-12-18 10:00:55");
  s.send("clock");
  const std::string first = s.expect("^clock ");
  // 25 characters cover "clock " and the 19 of date and time; what follows them on the line, such
  // as the tick, stays out of the comparison.
  EXPECT_EQ(first.substr(0, 25), "clock 2026-12-18 10:00:55");
  s.send("clock skip 65");
  s.send("clock");
  EXPECT_EQ(s.expect("^clock ").substr(0, 25), "clock 2026-12-18 10:02:00");
  // Three units in a row: 10:02:00 plus 1.5 s, 2 minutes and 1 hour is 11:04:01.5, which the
  // comparison sees as 11:04:01.
  s.send("clock skip 1500ms");
  s.send("clock skip 2m");
  s.send("clock skip 1h");
  s.send("clock");
  EXPECT_EQ(s.expect("^clock ").substr(0, 25), "clock 2026-12-18 11:04:01");
}

// With the speed at 0 the tick moves through skips alone. Line b is read after the date has jumped
// by years and must carry the tick of line a.
TEST(Driver, TicksFollowSkipsButNotClockChanges) {
  Folders f;
  Session s({}, f.env());
  s.send("clock speed 0");
  s.send("clock");
  const std::string a = s.expect("^clock ");
  s.send("clock set 2030-01-01 00:00:00");
  s.send("clock");
  const std::string b = s.expect("^clock ");
  s.send("clock skip 2s");
  s.send("clock");
  const std::string c = s.expect("^clock ");
  auto tick = [](const std::string& line) { return std::stoll(line.substr(line.find("tick ") + 5)); };
  EXPECT_EQ(tick(a), tick(b));
  // A skip of 2 s adds 2000, so the tick counts milliseconds.
  EXPECT_EQ(tick(c), tick(b) + 2000);
  EXPECT_EQ(b.substr(0, 25), "clock 2030-01-01 00:00:00");
}

// The times are compared as text, which orders them correctly because their fields have a fixed
// width with leading zeros. There is no upper bound, since a busy machine may let far more than
// 100 ms pass.
TEST(Driver, FastClockRunsAhead) {
  Folders f;
  Session s({}, f.env());
  s.send("clock set 2026-01-01 00:00:00");
  s.send("clock speed 1000");
  s.send("pause 100ms");
  s.send("clock");
  const std::string line = s.expect("^clock ");
  // 100 ms of real time at 1000 times speed is at least 100 s of program time.
  EXPECT_GE(line.substr(0, 25), "clock 2026-01-01 00:01:40");
}

// One session takes all the bad commands, so each later answer also proves that the program
// survived the earlier ones. A known command with an unusable argument is reported as unknown,
// with the whole line repeated.
TEST(Driver, BadCommandsAreReportedNotFatal) {
  Folders f;
  Session s({}, f.env());
  s.send("frobnicate now");
  EXPECT_EQ(s.expect("^error "), "error unknown command: frobnicate now");
  s.send("clock skip soon");
  EXPECT_NE(s.expect("^error unknown command: clock skip soon"), "");
  s.send("start");
  s.send("answer ok 100ms");
  EXPECT_EQ(s.expect("^error "), "error no message box to answer");
  // An unknown query is answered by a state line, not by an error.
  s.send("query nothing");
  EXPECT_EQ(s.expect("^state "), "state nothing unknown");
}

TEST(Driver, ScriptEndEndsTheSession) {
  Folders f;
  Session s({}, f.env());
  s.send("start");
  s.closeInput();
  EXPECT_NE(s.expect("^end of script$"), "");
  // Exit code 3 tells a script that ran out from a program that ended by itself, which gives 0 in
  // AnswerMustFitTheButtons.
  EXPECT_EQ(s.waitExit(), 3);
}

// A refused answer leaves the message box open, so the same box meets all four answers and the
// fitting "ok" at last ends the program.
TEST(Driver, AnswerMustFitTheButtons) {
  Folders f;
  Session s({"-Uninstall"}, f.env());
  s.send("start");
  s.send("answer yes");
  EXPECT_EQ(s.expect("^error "), "error the message box has no yes button");
  // The text and cancel answers belong to input boxes.
  s.send("answer text Name");
  EXPECT_EQ(s.expect("^error "), "error the oldest requester has no text field");
  s.send("answer cancel");
  EXPECT_EQ(s.expect("^error "), "error the oldest requester is a message box");
  s.send("answer ok");
  EXPECT_EQ(s.waitExit(), 0);
}

TEST(Driver, WindowsControlsAndTrayAreQueried) {
  Folders f;
  Session s({"-LicenseAgree"}, f.env());
  s.send("start");
  // Both queries go out before an answer is read. Since "^state " matches the lines of either, a
  // fourth window would turn up where the tray line is expected.
  s.send("query windows");
  s.send("query tray");
  // Only x and y may be negative.
  const std::string window = R"(^state window \d+ visible=[01] x=-?\d+ y=-?\d+ w=\d+ h=\d+ )"
                             R"(topmost=[01] alpha=\d+ title="[^"]*"$)";
  for (const char* id : {"109", "194", "195"}) {
    const std::string line = s.expect("^state ");
    EXPECT_NE(line.find(std::string("state window ") + id + " "), std::string::npos) << line;
    EXPECT_TRUE(std::regex_search(line, std::regex(window))) << line;
  }
  EXPECT_TRUE(std::regex_search(s.expect("^state "),
                                std::regex(R"(^state tray icon=207 image=7 tooltip="[^"]+" blinking=0 calls=\d+$)")))
      << "the window lines end before the tray's";
  s.send("query controls 195");
  const std::string control = s.expect("^state control 196 ");
  EXPECT_EQ(control, R"(state control 196 kind=frame text="" state=0 enabled=1 visible=1 focus=0)");
}

TEST(Driver, TypingIsDoneWhenTheProgramIsIdle) {
  Folders f;
  Session s({"-LicenseAgree"}, f.env());
  s.send("start");
  // Lost while the panel is hidden: no user can reach it.
  s.send("query controls 195");
  // The line of the untouched control, compared as a whole after the typing to show that nothing
  // arrived.
  const std::string before = s.expect("^state control 198 ");
  s.send("type 195 198 7");
  s.send("wait idle");
  s.send("query controls 195");
  EXPECT_EQ(s.expect("^state control 198 "), before);
  // The panel's own thread applies the keystrokes; "wait idle" waits for it.
  s.send("key 194 ctrl+a");
  // Typing before the panel is shown would be lost as above, so the shortcut must have taken
  // effect first.
  s.send("wait idle");
  s.send("type 195 198 42");
  s.send("wait idle");
  s.send("query controls 195");
  EXPECT_NE(s.expect(R"(^state control 198 kind=digits text="42" .* focus=1$)"), "");
  // expect() passes over lines that do not match, so a "timeout" line would go unnoticed without
  // this search through all output.
  const std::vector<std::string> all = s.lines();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& l) { return l.rfind("timeout", 0) == 0; }),
            0);
}

TEST(Driver, InputErrorsAreReported) {
  Folders f;
  Session s({"-LicenseAgree"}, f.env());
  s.send("start");
  const struct {
    const char* command;
    const char* error;
  } cases[] = {
      {"key 4242 ctrl+a", "error no window 4242"},
      {"key 194 hyper+q", "error unknown key hyper+q"},
      {"click 195 4242", "error no control 4242 in window 195"},
      {"type 195 197 x", "error control 197 takes no text"},
      {"mouse 194 sideways 1 1", "error unknown mouse button sideways"},
      {"choose 84", "error no menu is open"},
      {"query controls 4242", "error no window 4242"},
      {"select 195 198 1", "error control 198 has no choice"},
      {"drag 194 1", "error unknown command: drag 194 1"},
      {"picture 4242 1 /nonexistent/x.png", "error no window 4242"},
      {"picture 195 4242 /nonexistent/x.png", "error no control 4242 in window 195"},
      {"picture 195 196 /nonexistent/x.png", "error no image on control 196"},
  };
  // The cases share a session and each takes the next error line, so a command that printed two
  // errors would upset the case after it.
  for (const auto& c : cases) {
    s.send(c.command);
    EXPECT_EQ(s.expect("^error "), c.error) << c.command;
  }
}


// Moving the pointer changes x and y and leaves the other cursor fields as they were.
TEST(Driver, CursorIsQueried) {
  Folders f;
  Session s({"-LicenseAgree"}, f.env());
  s.send("start");
  s.send("query cursor");
  EXPECT_EQ(s.expect("^state cursor "), "state cursor x=960 y=540 shown=0 clipped=0 clip=0,0,0,0");
  s.send("pointer 5 6");
  s.send("query cursor");
  EXPECT_EQ(s.expect("^state cursor "), "state cursor x=5 y=6 shown=0 clipped=0 clip=0,0,0,0");
}

}  // namespace
