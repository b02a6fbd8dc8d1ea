// The wake-up timer across a sleeping machine, and the taskbar button's
// progress and presence.
#include <gtest/gtest.h>

#include <string>

#include "program.h"

namespace {

// The local wall-clock time the program sees now, "YYYY-MM-DD HH:MM:SS".
std::string clockNow(Program& p) {
  p.send("clock");
  const std::string line = p.expect("^clock ");
  // The prefix "clock " takes 6 characters and the timestamp 19, hence the 25. A shorter line,
  // such as an empty one, comes back whole, so the caller's comparison fails and shows it.
  return line.size() >= 25 ? line.substr(6, 19) : line;
}

TEST(WakeUp, SleepAcrossTheTargetWakesForTheAlarmAtTheTarget) {
  Program p({"wakeFromSleep=1"});
  p.startMinutes(5);
  p.timer();  // everything of the start is printed by now
  ASSERT_EQ(p.count(R"(^wake set "Tallbell [^"]+" 2026-12-18 10:05:00$)"), 1);
  p.send("system sleep 1h");
  // Without a closing $ this accepts either kind of wake line; the count below then tells the
  // timer's apart.
  ASSERT_NE(p.expect("^system wake"), "");
  EXPECT_EQ(p.count("^system wake timer$"), 1) << "the timer ends the sleep";
  ASSERT_NE(p.expect("^alarm start"), "");
  // Comparing 18 characters drops the last digit of the seconds, so 10:05:00 to 10:05:09 all pass.
  EXPECT_EQ(clockNow(p).substr(0, 18), "2026-12-18 10:05:0") << "the alarm comes at the target";
}

TEST(WakeUp, WithoutWakeFromSleepTheAlarmComesAtWakeUp) {
  Program p({"wakeFromSleep=0"});
  p.startMinutes(5);
  p.send("system sleep 1h");
  // The $ matters: "system wake timer" would not match, so an early wake fails here.
  ASSERT_NE(p.expect("^system wake$"), "") << "nothing wakes the machine early";
  ASSERT_NE(p.expect("^alarm start"), "");
  // The target of 10:05 passed during the sleep from 10:00 to 11:00, so the alarm comes only at
  // its end.
  EXPECT_EQ(clockNow(p).substr(0, 18), "2026-12-18 11:00:0");
  EXPECT_EQ(p.count("^wake "), 0) << "no timer is created";
}

TEST(WakeUp, WithoutWakeSupportTheClockEndsTheCountdown) {
  Program p({"wakeFromSleep=1"});
  // Sent before the start, so the countdown meets the missing support from its beginning, with the
  // setting still on.
  p.send("wake unsupported on");
  p.startMinutes(1);
  p.send("system sleep 10m");
  ASSERT_NE(p.expect("^system wake$"), "");
  ASSERT_NE(p.expect("^alarm start"), "") << "the clock watch still ends it";
  EXPECT_EQ(clockNow(p).substr(0, 18), "2026-12-18 10:10:0") << "at the end of the sleep";
}

TEST(WakeUp, AStopCancelsTheTimerWithinHalfASecond) {
  Program p({"wakeFromSleep=1"});
  p.startMinutes(5);
  p.timer();
  ASSERT_EQ(p.count("^wake set "), 1);
  // Freeze the clock before the stop, so that the timer thread's wait cannot run out by itself in
  // between.
  p.send("clock speed 0");
  p.send("key 194 return");
  // Once the stop has been handled, the frozen clock lets the timer thread's
  // 500 ms wait end only by the skip.
  p.send("wait idle");
  p.send("clock skip 500ms");
  ASSERT_NE(p.expect(R"(^wake cancel "Tallbell )", 3000), "");
  p.send("clock speed 1");
  // The countdown ends too (its lines may come before or after the cancel).
  p.send("pause 300ms");
  EXPECT_NE(p.timer().find("running=0"), std::string::npos);
  // Ten minutes reach past the 10:05 target, so a timer left set would end this sleep early and
  // print the timer's wake line instead.
  p.send("system sleep 10m");
  EXPECT_NE(p.expect("^system wake$"), "") << "a cancelled timer wakes nothing";
  EXPECT_EQ(p.count("^alarm start"), 0);
}

TEST(WakeUp, TheTimerKeepsTheDaylightSavingBiasOfTheCycleStart) {
  Program p({"wakeFromSleep=1"});
  p.send("system daylight on");  // local 11:00, system time 10:00
  p.startMinutes(10);
  p.timer();
  ASSERT_EQ(p.count(R"(^wake set "[^"]+" 2026-12-18 11:10:00$)"), 1);
  // Daylight saving ends during the countdown: the local clock goes back an
  // hour, the timer stays at 10:10 system time, now also 10:10 local.
  p.send("system daylight off");
  // Two hours reach well past the target, so only a timer still set for the right moment gives
  // 10:10 below.
  p.send("system sleep 2h");
  ASSERT_NE(p.expect("^system wake timer$"), "");
  ASSERT_NE(p.expect("^alarm start"), "") << "the wake-up timer reports the target reached";
  EXPECT_EQ(clockNow(p).substr(0, 18), "2026-12-18 10:10:0");
}

TEST(Taskbar, ProgressFollowsTheCountdownAndNeverGoesNegative) {
  Program p;
  p.startMinutes(5);
  p.timer();
  ASSERT_EQ(p.count("^taskbar 0/100 2$"), 1) << "normal progress from the start";
  p.send("clock skip 150s");
  // 150 of 300 seconds have passed, which makes 50.
  ASSERT_NE(p.expect("^taskbar 50/100 2$"), "");
  p.send("clock set 2026-12-18 09:00:00");
  ASSERT_NE(p.expect("^taskbar 0/100 2$"), "") << "a clock before the start shows 0";
  // Exactly five minutes after the start, so the bar fills and the alarm is due at the same
  // moment.
  p.send("clock set 2026-12-18 10:05:00");
  ASSERT_NE(p.expect("^taskbar 100/100 2$"), "") << "full at the alarm";
  ASSERT_NE(p.expect("^alarm start"), "");
  p.send("key 194 return");
  ASSERT_NE(p.expect("^taskbar 100/100 0$"), "") << "switched off at the end";
  EXPECT_EQ(p.count("^taskbar -"), 0);
}

TEST(Taskbar, ACountdownRunsWithoutTaskbarProgress) {
  Program p;
  p.send("system taskbar progress off");
  p.startMinutes(1);
  p.send("clock skip 60s");
  ASSERT_NE(p.expect("^alarm start"), "");
  p.send("key 194 return");
  // Waiting for the idle image lets the whole countdown and alarm pass before the absence of
  // progress lines is checked.
  ASSERT_NE(p.expect("^tray image 7"), "");
  // The digit keeps the "taskbar button" lines out of the count.
  EXPECT_EQ(p.count(R"(^taskbar \d)"), 0);
}

// The two settings are kept as text because they are pasted into the "key=value" strings. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct ButtonCase {
  const char* name;
  const char* showDisplay;
  const char* hideTaskbarButton;
  const char* expected;
};

class Button : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(Button, FollowsTheSettingAndTheDisplay) {
  const ButtonCase& c = GetParam();
  Program p({std::string("showDisplay=") + c.showDisplay,
             std::string("hideTaskbarButton=") + c.hideTaskbarButton});
  ASSERT_NE(p.expect("^taskbar button 194 "), "");
  p.send("pause 100ms");
  // The button may be reported more than once while the program starts, so the last line after the
  // pause decides.
  const std::string last = [&] {
    std::string found;
    for (const std::string& l : p.s->lines())
      if (l.rfind("taskbar button 194 ", 0) == 0) found = l;
    return found;
  }();
  EXPECT_EQ(last, std::string("taskbar button 194 ") + c.expected);
}

// The button shows only with the display on and the hiding setting off; each of the other two
// cases changes one of these.
INSTANTIATE_TEST_SUITE_P(
    Taskbar, Button,
    ::testing::Values(ButtonCase{"shownWithTheDisplay", "1", "0", "shown"},
                      ButtonCase{"hiddenBySetting", "1", "1", "hidden"},
                      ButtonCase{"hiddenWithTheDisplay", "0", "0", "hidden"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
