// The windows through the headless program: the display window's wheel and
// drag, the quick panel's double-click guard and auto-hide, shortcuts, exit,
// and the end actions that reach outside the program.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "program.h"

namespace {

int field(const std::string& line, const std::string& key) {
  const size_t at = line.find(" " + key + "=");
  return at == std::string::npos ? -99999 : std::atoi(line.c_str() + at + key.size() + 2);
}

TEST(DisplayWindow, WheelResizeKeepsTheCentre) {
  struct Case {
    int size, notches, newSize, shift;
  } cases[] = {{150, 1, 154, 2}, {300, 1, 306, 3}, {996, 1, 999, 1}, {999, 1, 999, 0},
               {50, -1, 50, 0}};
  for (const Case& c : cases) {
    Program p({"displaySize=" + std::to_string(c.size), "displayX=300", "displayY=200"});
    const std::string before = p.window(194);
    ASSERT_EQ(field(before, "w"), c.size) << before;
    p.send("wheel 194 " + std::to_string(c.notches) + " 10 10");
    // The window takes the size of each frame presented on it, so a frame
    // composed just before the rebuild may show the old size for a moment.
    std::string after;
    for (int tries = 0; tries < 25; ++tries) {
      p.send("pause 200ms");
      after = p.window(194);
      if (field(after, "w") == c.newSize) break;
    }
    EXPECT_EQ(field(after, "w"), c.newSize) << c.size;
    EXPECT_EQ(field(after, "h"), c.newSize) << c.size;
    EXPECT_EQ(field(after, "x"), 300 - c.shift) << c.size;
    EXPECT_EQ(field(after, "y"), 200 - c.shift) << c.size;
  }
}

TEST(DisplayWindow, LockedPositionIgnoresDragAndWheel) {
  for (int locked : {0, 1}) {
    Program p({"displaySize=200", "displayX=300", "displayY=200",
               "lockDisplayPosition=" + std::to_string(locked)});
    p.send("drag 194 40 30");
    p.send("wheel 194 2 10 10");
    p.send("pause 300ms");
    const std::string line = p.window(194);
    EXPECT_EQ(field(line, "x"), locked ? 300 : 340 - 3) << line;
    EXPECT_EQ(field(line, "w"), locked ? 200 : 206) << line;
  }
}

TEST(QuickPanel, DoubleClickGuardAndAutoHide) {
  Program p;
  // The double-click that opens the panel does not close it again.
  // The panel counts its time from its first look after it was shown, so
  // each show is followed by a wait for that look.
  p.send("mouse 194 double 20 20");
  ASSERT_NE(p.expect("^window 195 shown"), "");
  p.send("wait idle");
  p.send("mouse 195 double 100 10");
  p.send("wait idle");
  EXPECT_NE(p.window(195).find("visible=1"), std::string::npos);
  p.send("clock skip 600ms");
  p.send("wait idle");
  p.send("mouse 195 double 100 10");
  ASSERT_NE(p.expect("^window 195 hidden"), "") << "a later double-click closes it";

  // Left alone with the pointer never over it, the panel stays open.
  p.send("pointer 5 5");
  p.send("key 194 ctrl+a");
  ASSERT_NE(p.expect("^window 195 shown"), "");
  p.send("wait idle");
  p.send("clock skip 15s");
  p.send("wait idle");
  EXPECT_NE(p.window(195).find("visible=1"), std::string::npos);
  // Once the pointer has been over it and left, it closes 10 s later. The
  // panel looks at the pointer every 100 ms: each skip of 200 ms makes it
  // look once before the program is idle again.
  const std::string line = p.window(195);
  p.send("pointer " + std::to_string(field(line, "x") + 50) + " " +
         std::to_string(field(line, "y") + 50));
  p.send("clock skip 200ms");
  p.send("wait idle");
  p.send("pointer 5 5");
  p.send("clock skip 200ms");
  p.send("wait idle");
  p.send("clock skip 9s");
  p.send("wait idle");
  EXPECT_NE(p.window(195).find("visible=1"), std::string::npos) << "not yet";
  p.send("clock skip 2s");
  EXPECT_NE(p.expect("^window 195 hidden"), "");
}

TEST(QuickPanel, EscapeAndCtrlAClose) {
  Program p;
  for (const char* key : {"escape", "ctrl+a"}) {
    p.send("key 194 ctrl+a");
    ASSERT_NE(p.expect("^window 195 shown"), "");
    p.send(std::string("key 195 ") + key);
    ASSERT_NE(p.expect("^window 195 hidden"), "") << key;
  }
}

TEST(DisplayWindow, CloseAsksWhileATimerRuns) {
  {
    Program p;
    p.send("key 194 alt+f4");
    EXPECT_NE(p.expect("^exit 0$"), "") << "no timer: quits at once";
  }
  Program p;
  p.startMinutes(5);
  p.send("key 194 alt+f4");
  ASSERT_NE(p.expect(R"(^box question yesno - owner=0 "Question" "A timer is running)"), "");
  p.send("answer no");
  p.send("pause 200ms");
  EXPECT_EQ(p.count("^exit "), 0);
  p.send("key 194 alt+f4");
  ASSERT_NE(p.expect("^box question"), "");
  p.send("answer yes");
  EXPECT_NE(p.expect("^exit 0$"), "");
}

TEST(Shortcuts, PresetsAndTheMenuFollowTheWindow) {
  // Ctrl+3 on the display window applies built-in preset 3 (no display).
  {
    Program p;
    p.send("key 194 ctrl+3");
    ASSERT_NE(p.expect("^window 194 hidden"), "");
    p.send("query settings");
    EXPECT_NE(p.expect("^state settings ").find("\"soundSource\": 3,"), std::string::npos);
    EXPECT_EQ(p.count("^window 109 shown"), 0) << "nothing is activated or shown";
  }
  // The same in the settings window, once.
  {
    Program p;
    p.send("key 194 ctrl+x");
    ASSERT_NE(p.expect("^window 109 shown"), "");
    p.send("key 109 ctrl+3");
    ASSERT_NE(p.expect("^window 194 hidden"), "");
    p.send("pause 200ms");
    p.send("query settings");
    EXPECT_NE(p.expect("^state settings ").find("\"soundSource\": 3,"), std::string::npos);
    EXPECT_EQ(p.count("^window 194 hidden"), 1);
  }
  // A right click on the display pops the tray menu up, but not while the
  // settings window is open.
  Program p;
  p.send("mouse 194 right 10 10");
  ASSERT_NE(p.expect("^menu 83 owner=194 "), "");
  p.send("choose none");
  p.send("key 194 ctrl+x");
  ASSERT_NE(p.expect("^window 109 shown"), "");
  p.send("mouse 194 right 10 10");
  p.send("pause 300ms");
  p.send("query timer");
  p.expect("^state timer ");
  EXPECT_EQ(p.count("^menu 83 "), 1);
}

TEST(EndAction, MessageBalloonQuit) {
  {
    Program p({"endAction=1", "messageText=Tea is ready", "notifyFlags=8"});
    p.countdownToEndAction();
    EXPECT_NE(p.expect(R"(^balloon none realtime=0 "Tallbell - [^"]*" "Tea is ready"$)"), "");
    EXPECT_NE(p.expect("^tray image 7"), "") << "back to idle at once";
  }
  {
    Program p({"endAction=2"});
    p.countdownToEndAction();
    EXPECT_NE(p.expect("^tray remove 207"), "");
    EXPECT_NE(p.expect("^exit 0$"), "");
  }
}

TEST(EndAction, RunProgramQuotesThePath) {
  Folders scratch;
  const std::string exe = scratch.program.file("my \"odd\" prog");
  writeWholeFile(exe, "#!/bin/sh\n");
  Program p({"endAction=3", "programPath=" + exe, "programArguments=-x \"a b\""});
  p.countdownToEndAction();
  const std::string line = p.expect("^run ");
  EXPECT_NE(line.find("\\\"" + scratch.program.path() + "/my \\\"odd\\\" prog\\\" -x \\\"a b\\\"\""),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("folder=\"" + p.f.program.path() + "/\""), std::string::npos) << line;
}

TEST(EndAction, MissingProgramFallsBackToTheShellAndGoesOn) {
  Folders scratch;
  const std::string exe = scratch.program.file("gone.sh");
  writeWholeFile(exe, "#!/bin/sh\n");
  Program p({"endAction=3", "programPath=" + exe});
  p.startMinutes(1);
  runCommand("rm -f '" + exe + "'");
  p.send("clock skip 60s");
  ASSERT_NE(p.expect("^run failed"), "");
  EXPECT_NE(p.expect("^open failed"), "");
  EXPECT_NE(p.expect("^tray image 7", 20000), "") << "the program returns to idle";
}

TEST(EndAction, StartRefusedForAMissingProgram) {
  Program p({"endAction=3", "programPath=/nonexistent/folder/x.sh"});
  p.openPanel();
  p.send("type 195 198 5");
  p.send("key 195 return");
  EXPECT_NE(p.expect(R"(^box warning ok - owner=0 "Warning" "The timer cannot be started)"), "");
  p.send("answer ok");
  p.send("pause 200ms");
  EXPECT_NE(p.window(195).find("visible=1"), std::string::npos) << "the panel stays open";
}

struct PowerCase {
  const char* name;
  int action;
  const char* confirmField;
  const char* answer;  // to the confirmation, or null when none is asked
  bool refuse;
  const char* expected;  // the power line, or null when nothing happens
};

class Power : public ::testing::TestWithParam<PowerCase> {};

TEST_P(Power, Action) {
  const PowerCase& c = GetParam();
  Program p({"endAction=" + std::to_string(c.action),
             std::string(c.confirmField) + "=" + (c.answer ? "1" : "0")});
  if (c.refuse) p.send("power refuse on");
  p.countdownToEndAction();
  if (c.answer) {
    ASSERT_NE(p.expect(R"(^box question yesno - owner=0 "Question" "The timer has run out)"), "");
    p.send(std::string("answer ") + c.answer);
  }
  if (c.expected) {
    EXPECT_NE(p.expect("^privilege shutdown$"), "");
    EXPECT_NE(p.expect(std::string("^") + c.expected + "$"), "");
  }
  if (c.refuse) {
    EXPECT_NE(p.expect(R"(^box warning ok - owner=0 "Warning" )"), "") << "a refusal is reported";
    p.send("answer ok");
  }
  EXPECT_NE(p.expect("^tray image 7"), "");
  if (!c.expected) EXPECT_EQ(p.count("^power "), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EndAction, Power,
    ::testing::Values(PowerCase{"standby", 4, "confirmStandby", nullptr, false, "power standby"},
                      PowerCase{"hibernateConfirmed", 5, "confirmHibernate", "yes", false,
                                "power hibernate"},
                      PowerCase{"shutdownDeclined", 6, "confirmShutdown", "no", false, nullptr},
                      PowerCase{"shutdown", 6, "confirmShutdown", nullptr, false, "power shutdown"},
                      PowerCase{"standbyRefused", 4, "confirmStandby", nullptr, true,
                                "power standby"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
