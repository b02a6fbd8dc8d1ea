// Whole countdowns through the headless program: quick entry, the target,
// stop and restart, the alarm cycles, the end actions and clock jumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "program.h"

namespace {

// Threads of a running process, from /proc.
int threadCount(int pid) {
  const std::string status = readWholeFile("/proc/" + std::to_string(pid) + "/status");
  const size_t at = status.find("Threads:");
  return at == std::string::npos ? -1 : std::atoi(status.c_str() + at + 8);
}

std::string targetOf(const std::string& timerLine) {
  const size_t at = timerLine.find("target=");
  return at == std::string::npos ? std::string() : timerLine.substr(at + 7);
}

struct EntryCase {
  const char* name;
  const char* clock;
  const char* minutes;   // typed into the minutes field, or null
  const char* hour;      // typed into the hour and minute fields, or null
  const char* minute;
  const char* target;    // expected target, or "-" when nothing starts
};

class Entry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entry, GivesTheTarget) {
  const EntryCase& c = GetParam();
  Program p;
  p.openPanel();
  p.send(std::string("clock set 2026-12-18 ") + c.clock);
  if (c.minutes) p.send(std::string("type 195 198 ") + c.minutes);
  if (c.hour) {
    p.send(std::string("type 195 200 ") + c.hour);
    p.send(std::string("type 195 202 ") + c.minute);
  }
  p.send("key 195 return");
  if (std::string(c.target) == "-") {
    p.send("pause 300ms");
    const std::string line = p.timer();
    EXPECT_NE(line.find("running=0"), std::string::npos) << line;
    EXPECT_EQ(p.field(203), "&Start") << "the button shows Start again";
    return;
  }
  ASSERT_NE(p.expect("^window 195 hidden"), "");
  const std::string line = p.timer();
  EXPECT_NE(line.find("running=1"), std::string::npos) << line;
  EXPECT_EQ(targetOf(line), std::string("\"") + c.target + "\"") << line;
}

INSTANTIATE_TEST_SUITE_P(
    Countdown, Entry,
    ::testing::Values(
        EntryCase{"extraMinuteAt55", "10:00:55", "5", nullptr, nullptr, "2026-12-18 10:06:00"},
        EntryCase{"noExtraMinuteAt59", "10:00:59", "5", nullptr, nullptr, "2026-12-18 10:05:00"},
        EntryCase{"noExtraMinuteAt30", "10:00:30", "5", nullptr, nullptr, "2026-12-18 10:05:00"},
        EntryCase{"clockTimeNoExtraMinute", "10:03:30", nullptr, "10", "05", "2026-12-18 10:05:00"},
        EntryCase{"currentClockTimeStartsNothing", "10:03:30", nullptr, "10", "03", "-"},
        EntryCase{"earlierClockTimeIsTomorrow", "10:03:30", nullptr, "09", "30",
                  "2026-12-19 09:30:00"},
        EntryCase{"zeroMinutesStartsNothing", "10:03:30", "0", nullptr, nullptr, "-"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Countdown, LinkedFieldsFollowEachOther) {
  Program p({}, "2026-12-18 10:15:20");
  p.openPanel();
  p.send("type 195 198 90");
  p.send("pause 200ms");
  EXPECT_EQ(p.field(200), "11");
  EXPECT_EQ(p.field(202), "45");
  // Two digits in the hour move the focus on to the minute field.
  p.send("type 195 200 09");
  p.send("pause 200ms");
  EXPECT_NE(p.control(202).find(" focus=1"), std::string::npos);
  p.send("type 195 202 30");
  p.send("pause 200ms");
  EXPECT_EQ(p.field(198), "1395") << "09:30 tomorrow from 10:15:20";
  // An hour of one digit is padded when the field loses the focus; one above
  // 23 is clamped and the minutes follow; an emptied field gets its text back.
  p.send("type 195 200 7");
  p.send("click 195 202");
  p.send("pause 200ms");
  EXPECT_EQ(p.field(200), "07");
  p.send("type 195 200 99");
  p.send("pause 200ms");
  EXPECT_EQ(p.field(200), "23") << "two digits moved the focus on, which clamps them";
  EXPECT_EQ(p.field(198), "795") << "23:30 from 10:15:20";
  p.send("type 195 202 ");
  p.send("click 195 198");
  p.send("pause 200ms");
  EXPECT_EQ(p.field(202), "30") << "an emptied field gets back the text it had";
  // A minutes value beyond a day is clamped when the field loses the focus.
  p.send("type 195 198 2000");
  p.send("key 195 escape");
  ASSERT_NE(p.expect("^window 195 hidden"), "");
  p.send("wait idle");  // the field hears that it lost the focus after the hide
  EXPECT_EQ(p.field(198), "1439");
}

TEST(Countdown, StopBeforeTheTargetRunsNoEndAction) {
  Program p({"endAction=1", "messageText=Done"});
  p.startMinutes(5);
  EXPECT_EQ(p.count("^tray image 5"), 1) << "the running image";
  p.send("key 194 return");
  ASSERT_NE(p.expect("^tray image 7"), "");
  p.send("pause 200ms");
  EXPECT_NE(p.timer().find("running=0"), std::string::npos);
  EXPECT_EQ(p.count("^alarm start"), 0);
  EXPECT_EQ(p.count("^box "), 0) << "no end action before the first alarm";
  EXPECT_EQ(p.field(198), "5") << "the fields keep their values";
}

TEST(Countdown, StopDuringTheAlarmRunsTheEndAction) {
  Program p({"endAction=1", "messageText=Done", "alarmRepeatMode=2"});
  p.startMinutes(1);
  p.send("clock skip 60s");
  ASSERT_NE(p.expect("^alarm start"), "");
  ASSERT_NE(p.expect("^alarm cycle 2"), "");
  p.send("key 194 return");
  ASSERT_NE(p.expect("^alarm end"), "");
  ASSERT_NE(p.expect(R"(^box info ok taskmodal,topmost owner=0 "Information" "Done"$)"), "");
  p.send("query timer");
  EXPECT_NE(p.expect("^state timer running=1 alarm=0 busy=1 "), "")
      << "the countdown waits for the box";
  p.send("answer ok");
  ASSERT_NE(p.expect("^tray image 7"), "");
  p.send("pause 200ms");
  EXPECT_NE(p.timer().find("running=0"), std::string::npos);
  EXPECT_EQ(p.field(198), "0") << "after an alarm the fields are reset";
}

TEST(Countdown, RestartAfterTheAlarmAndOneEndActionAtTheStop) {
  Program p({"endAction=1", "messageText=Done", "alarmRepeatMode=1", "alarmRepeatCount=1",
             "restartAfterAlarm=1", "restartMinutes=2"});
  p.startMinutes(1);
  p.send("clock skip 60s");
  ASSERT_NE(p.expect("^alarm end"), "");
  p.send("pause 200ms");
  std::string line = p.timer();
  EXPECT_NE(line.find("running=1 alarm=0 busy=0"), std::string::npos) << line;
  // The alarm ended at 10:01:02; two minutes on, at the start of a minute.
  EXPECT_EQ(targetOf(line), "\"2026-12-18 10:03:00\"") << "restarted with 2 minutes: " << line;
  EXPECT_EQ(p.count("^box "), 0) << "no end action while it restarts";
  // A second round, then a stop in the middle of the countdown.
  p.send("clock skip 120s");
  ASSERT_NE(p.expect("^alarm end"), "");
  p.send("pause 200ms");
  p.send("key 194 return");
  ASSERT_NE(p.expect("^box info ok"), "");
  p.send("answer ok");
  ASSERT_NE(p.expect("^tray image 7"), "");
  p.send("pause 300ms");
  EXPECT_EQ(p.count("^box "), 1) << "the end action runs once";
  EXPECT_EQ(p.count("^alarm start"), 2);
}

TEST(Countdown, RepeatMode2Runs999Cycles) {
  // Without sound: a built-in sound is rendered anew for every cycle, which
  // under ThreadSanitizer alone would take minutes for 999 of them.
  Program p({"endAction=1", "messageText=Done", "alarmRepeatMode=2", "restartAfterAlarm=1",
             "soundSource=3"});
  p.startMinutes(1);
  p.send("clock speed 400");
  ASSERT_NE(p.expect("^alarm start", 20000), "");
  ASSERT_NE(p.expect("^alarm cycle 999$", 60000), "");
  ASSERT_NE(p.expect("^alarm end", 10000), "");
  ASSERT_NE(p.expect("^box info ok", 10000), "") << "mode 2 never restarts: the end action follows";
  EXPECT_EQ(p.count("^alarm cycle "), 999);
}

// The program tick when the line matching pattern has been printed.
int64_t tickAt(Program& p, const std::string& pattern) {
  if (p.expect(pattern).empty()) return -1;
  p.send("clock");
  const std::string line = p.expect("^clock .* tick ");
  return std::atoll(line.c_str() + line.rfind(' ') + 1);
}

TEST(Countdown, CycleCountAndLength) {
  // Three cycles of 0.25 s flash, 1.25 s sound phase and 0.75 s pause.
  Program p({"alarmRepeatMode=1", "alarmRepeatCount=3", "raiseDisplayOnAlarm=1", "showDisplay=1"});
  p.startMinutes(1);
  p.send("clock skip 60s");
  const int64_t first = tickAt(p, "^alarm cycle 1$");
  const int64_t second = tickAt(p, "^alarm cycle 2$");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  // The ticks are read a moment after each line, so allow for that delay.
  EXPECT_GE(second - first, 2250 - 100);
  EXPECT_LE(second - first, 2250 + 1000);
  ASSERT_NE(p.expect("^alarm end"), "");
  EXPECT_EQ(p.count("^alarm cycle "), 3);
  EXPECT_EQ(p.count("^window 194 flash 1$"), 3) << "the display flashes once a cycle";
}

TEST(Countdown, PreAlarmNeedsFiveMinutesAndSixSeconds) {
  for (int minutes : {5, 6}) {
    Program p({"notifyFlags=2", "preAlarmMinutes=5"});
    p.startMinutes(minutes);
    p.send("clock speed 200");
    ASSERT_NE(p.expect("^alarm start", 20000), "");
    const int balloons =
        p.count(R"x(^balloon info realtime=0 "Tallbell - [^"]*" "Advance notice: Alarm in 5 min \(10:0)x" +
                std::to_string(minutes) + R"x(\)"$)x");
    EXPECT_EQ(balloons, minutes == 6 ? 1 : 0) << minutes << " minutes";
  }
}

TEST(Countdown, ClockJumpsPastTheTargetFireWithinOnePoll) {
  Program p;
  p.startMinutes(5);
  p.send("clock speed 0");
  p.send("clock set 2026-12-18 11:00:00");
  // The clock watch sees the target at its next poll, the countdown thread
  // starts the alarm at its own next one: two 50 ms polls at the most.
  p.send("clock skip 50ms");
  p.send("pause 300ms");
  p.send("clock skip 50ms");
  ASSERT_NE(p.expect("^alarm start", 3000), "");
  EXPECT_EQ(p.count("^alarm start"), 1);
}

TEST(Countdown, AutoStartPresetCountsAtStart) {
  Program p({"startMode=2", "startHour=10", "startMinute=30", "autoStart=1"});
  p.send("pause 200ms");
  const std::string line = p.timer();
  EXPECT_EQ(targetOf(line), "\"2026-12-18 10:30:00\"") << line;
}

TEST(Countdown, RestartCyclesKeepThreadsAndWindows) {
  Program p({"alarmRepeatMode=1", "alarmRepeatCount=1", "restartAfterAlarm=1",
             "restartMinutes=1", "showAlarmWindow=1"});
  p.startMinutes(1);
  p.send("clock speed 50");
  ASSERT_NE(p.expect("^alarm end", 20000), "");
  // Counted at the normal speed, so that the restarted countdown (a minute)
  // cannot reach its next alarm meanwhile on a slow machine; the alarm's
  // threads have ended after the pause.
  p.send("clock speed 1");
  p.send("pause 2s");
  p.timer();
  const int threads = threadCount(p.s->pid());
  const int windows = p.windowCount();
  p.send("clock speed 50");
  for (int i = 0; i < 100; ++i) {
    p.send("clock skip 55s");
    ASSERT_NE(p.expect("^alarm end", 20000), "") << "cycle " << i;
  }
  p.send("clock speed 1");
  p.send("pause 2s");
  p.timer();
  EXPECT_EQ(threadCount(p.s->pid()), threads);
  EXPECT_EQ(p.windowCount(), windows);
  EXPECT_GT(threads, 0);
}

}  // namespace

namespace {

// A stop pressed right after the start, before the countdown's thread has
// got going, still ends the countdown.
TEST(Countdown, AStopRightAfterTheStartIsNotLost) {
  Program p({"startMode=1", "startMinutes=5"});
  for (int round = 0; round < 15; ++round) {
    SCOPED_TRACE(round);
    p.send("key 194 return");
    p.send("key 194 return");
    // The keys go to the display window's thread; the query is answered by
    // the main thread, which could otherwise answer before they are handled.
    p.send("wait idle");
    std::string timer = p.timer();
    for (int i = 0; i < 40 && timer.find("running=0") == std::string::npos; ++i) {
      p.send("pause 100ms");
      timer = p.timer();
    }
    ASSERT_NE(timer.find("running=0"), std::string::npos);
  }
}

}  // namespace
