// The arithmetic of the countdown target, the clock-time entry, the wheel
// resize, the alarm window's opacity and the run-program command line.
#include <gtest/gtest.h>

#include "app/windows.h"
#include "base/datetime.h"
#include "timer/alarm.h"
#include "timer/countdown.h"
#include "timer/timeentry.h"

namespace {

int64_t at(int h, int m, int s) { return makeDate(2026, 12, 18, h, m, s); }

TEST(CountdownTarget, WholeMinuteAndTheExtraMinuteAtSeconds53To58) {
  struct Case {
    int second, minutesEntry, n, expectN, targetH, targetM;
  } cases[] = {
      {55, 1, 5, 6, 10, 6},  // second 55 lies in 53..58: one minute more
      {59, 1, 5, 5, 10, 5},  // second 59: none
      {30, 1, 5, 5, 10, 5},
      {52, 1, 5, 5, 10, 5},
      {53, 1, 5, 6, 10, 6},
      {58, 1, 5, 6, 10, 6},
      {0, 1, 5, 5, 10, 5},
      {55, 0, 5, 5, 10, 5},  // entered as a clock time: never an extra minute
      {55, 1, 1439, 1440, 10, 0},
  };
  for (const Case& c : cases) {
    int n = c.n;
    const int64_t target = countdownTarget(at(10, 0, c.second), n, c.minutesEntry);
    const DateFields f = dateFields(target);
    EXPECT_EQ(n, c.expectN) << "second " << c.second;
    EXPECT_EQ(f.second, 0);
    EXPECT_EQ(f.hour * 60 + f.minute, c.targetH * 60 + c.targetM) << "second " << c.second;
  }
}

TEST(ClockEntry, MinutesUntilTodayOrTomorrow) {
  EXPECT_EQ(minutesUntil(at(10, 0, 0), 9, 30), 1410) << "earlier means tomorrow";
  EXPECT_EQ(minutesUntil(at(9, 30, 40), 9, 30), 0) << "the current minute gives 0";
  EXPECT_EQ(minutesUntil(at(10, 3, 30), 10, 5), 2);
  EXPECT_EQ(minutesUntil(at(23, 59, 59), 0, 0), 1);
  EXPECT_EQ(minutesUntil(at(10, 0, 0), 30, 0), 1200) << "hour 30 is taken as it is";
}

TEST(WheelResize, FactorsLimitsAndCentre) {
  struct Case {
    int size, delta, handled, newSize, shift;
  } cases[] = {
      {150, 120, 1, 154, 2},   // factor 1.5: one notch grows 4 and moves 2
      {300, 120, 1, 306, 3},   // factor 3
      {996, 120, 1, 999, 1},   // clamped at 999; the shift is truncated
      {999, 120, 0, 0, 0},     // at the top nothing changes
      {50, -120, 0, 0, 0},     // at the bottom nothing changes
      {50, 120, 1, 52, 1},     // factor 1
      {100, -240, 1, 96, -2},  // 100 is still factor 1
      {101, 120, 1, 105, 2},   // 1.5 rounds half to even: 2
      {150, 360, 1, 158, 4},   // 4.5 rounds to 4
      {150, -120, 1, 146, -2},
      {500, 120, 1, 510, 5},   // factor 5
      {60, -1200, 1, 50, -5},  // clamped at 50
      {20, 120, 1, 50, 15},    // out of range: factor 1, then kept within 50..999
      {150, 100, 1, 150, 0},   // less than a notch: no step
  };
  for (const Case& c : cases) {
    int size = 0, shift = 0;
    ASSERT_EQ(wheelResize(c.size, c.delta, size, shift), c.handled) << c.size << " " << c.delta;
    if (!c.handled) continue;
    EXPECT_EQ(size, c.newSize) << c.size << " " << c.delta;
    EXPECT_EQ(shift, c.shift) << c.size << " " << c.delta;
  }
}

TEST(AlarmWindow, OpacityFromTheTargetColourAlpha) {
  EXPECT_EQ(alarmWindowAlpha(0xFF0000FFu), 159);
  EXPECT_EQ(alarmWindowAlpha(0x000000FFu), 47);
  EXPECT_EQ(alarmWindowAlpha(0x8000008Fu), 128);
  EXPECT_EQ(alarmWindowAlpha(0x2F000000u), 47);
  EXPECT_EQ(alarmWindowAlpha(0x9F000000u), 159);
}

TEST(EndAction, CommandLineQuoting) {
  EXPECT_EQ(programCommandLine("C:\\Program Files\\a.exe", ""), "\"C:\\Program Files\\a.exe\"");
  EXPECT_EQ(programCommandLine("C:\\a.exe", "-x \"y z\""), "\"C:\\a.exe\" -x \"y z\"");
  EXPECT_EQ(programCommandLine("\"C:\\a b.exe\" -q", "1"), "\"C:\\a b.exe\" -q 1")
      << "a path that starts with a quote is taken as it is";
}

}  // namespace
