// The script protocol of the headless program (docs/driver.md).
#include <gtest/gtest.h>

#include "harness.h"

namespace {

TEST(Driver, ClockCanBeSetSkippedAndFrozen) {
  Folders f;
  Session s({}, f.env());
  s.send("clock speed 0");
  s.send("clock set 2026-12-18 10:00:55");
  s.send("clock");
  const std::string first = s.expect("^clock ");
  EXPECT_EQ(first.substr(0, 25), "clock 2026-12-18 10:00:55");
  s.send("clock skip 65");
  s.send("clock");
  EXPECT_EQ(s.expect("^clock ").substr(0, 25), "clock 2026-12-18 10:02:00");
  s.send("clock skip 1500ms");
  s.send("clock skip 2m");
  s.send("clock skip 1h");
  s.send("clock");
  EXPECT_EQ(s.expect("^clock ").substr(0, 25), "clock 2026-12-18 11:04:01");
}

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
  EXPECT_EQ(tick(c), tick(b) + 2000);
  EXPECT_EQ(b.substr(0, 25), "clock 2030-01-01 00:00:00");
}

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
  s.send("query nothing");
  EXPECT_EQ(s.expect("^state "), "state nothing unknown");
}

TEST(Driver, ScriptEndEndsTheSession) {
  Folders f;
  Session s({}, f.env());
  s.send("start");
  s.closeInput();
  EXPECT_NE(s.expect("^end of script$"), "");
  EXPECT_EQ(s.waitExit(), 3);
}

TEST(Driver, AnswerMustFitTheButtons) {
  Folders f;
  Session s({"-Uninstall"}, f.env());
  s.send("start");
  s.send("answer yes");
  EXPECT_EQ(s.expect("^error "), "error the message box has no yes button");
  s.send("answer ok");
  EXPECT_EQ(s.waitExit(), 0);
}

}  // namespace
