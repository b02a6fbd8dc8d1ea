/*
 * Checks date values kept as a count of seconds from 1970-01-01 00:00:00, where -1 marks an
 * invalid date. Fields are packed into a value and unpacked again, moved by calendar steps or
 * fixed numbers of seconds, and written through a mask. Durations go through the same formatter,
 * because a small count reads as a time of day just after the zero point. The tests share no state
 * and need no order.
 */
#include <gtest/gtest.h>

#include "base/datetime.h"

namespace {

TEST(DateValue, FieldsRoundTrip) {
  const int64_t v = makeDate(2026, 12, 18, 10, 0, 55);
  ASSERT_NE(v, -1);
  const DateFields f = dateFields(v);
  EXPECT_EQ(f.year, 2026);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 18);
  EXPECT_EQ(f.hour, 10);
  EXPECT_EQ(f.minute, 0);
  EXPECT_EQ(f.second, 55);
  EXPECT_EQ(makeDate(1970, 1, 1, 0, 0, 0), 0);
  // One more than 2147483647, the largest signed 32-bit number.
  EXPECT_EQ(makeDate(2038, 1, 19, 3, 14, 8), 2147483648LL) << "no 32-bit limit";
}

TEST(DateValue, InvalidFieldsGiveMinusOne) {
  struct Case {
    // Each row breaks one rule. The 1969 row lies a whole day before zero, so its -1 is a refusal
    // and not the count itself.
    int y, mo, d, h, mi, s;
  } cases[] = {{1969, 12, 31, 0, 0, 0}, {2026, 13, 1, 0, 0, 0}, {2026, 2, 29, 0, 0, 0},
               {2026, 4, 31, 0, 0, 0},  {2026, 1, 1, 24, 0, 0}, {2026, 1, 1, 0, 60, 0},
               {2026, 1, 1, 0, 0, 60},  {2026, 0, 1, 0, 0, 0},  {2026, 1, 0, 0, 0, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(makeDate(c.y, c.mo, c.d, c.h, c.mi, c.s), -1)
        << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
  EXPECT_NE(makeDate(2024, 2, 29, 0, 0, 0), -1);
}

// Every fourth year is a leap year, except whole centuries not divisible by 400.
TEST(DateValue, LeapYearsFollowTheCenturyRule) {
  const struct {
    int year;
    int leap;
  } years[] = {{2024, 1}, {2026, 0}, {2000, 1}, {2100, 0}, {2200, 0}, {2400, 1}};
  for (const auto& y : years) {
    const int64_t feb28 = makeDate(y.year, 2, 28, 12, 0, 0);
    const int64_t mar1 = makeDate(y.year, 3, 1, 12, 0, 0);
    EXPECT_EQ(makeDate(y.year, 2, 29, 12, 0, 0) != -1, y.leap == 1) << y.year << "-02-29";
    // Two days apart in a leap year (172800 seconds), one day otherwise.
    EXPECT_EQ(mar1 - feb28, (1 + y.leap) * 86400) << y.year;
    const DateFields f = dateFields(feb28 + 86400);
    EXPECT_EQ(f.month * 100 + f.day, y.leap ? 229 : 301) << y.year << ": the day after 02-28";
    EXPECT_EQ(addMonths(makeDate(y.year, 1, 31, 12, 0, 0), 1), makeDate(y.year, 2, 28 + y.leap, 12, 0, 0))
        << y.year << "-01-31 + 1 month";
  }
  // 2096 has a 29 February but 2100 does not, so the day drops to 28.
  EXPECT_EQ(addYears(makeDate(2096, 2, 29, 0, 0, 0), 4), makeDate(2100, 2, 28, 0, 0, 0));
}

TEST(DateValue, CalendarArithmetic) {
  const int64_t jan31 = makeDate(2026, 1, 31, 12, 0, 0);
  EXPECT_EQ(addMonths(jan31, 1), makeDate(2026, 2, 28, 12, 0, 0)) << "day lowered to fit";
  EXPECT_EQ(addMonths(makeDate(2024, 1, 31, 0, 0, 0), 1), makeDate(2024, 2, 29, 0, 0, 0));
  EXPECT_EQ(addMonths(jan31, -2), makeDate(2025, 11, 30, 12, 0, 0));
  EXPECT_EQ(addYears(makeDate(2024, 2, 29, 0, 0, 0), 1), makeDate(2025, 2, 28, 0, 0, 0));
  EXPECT_EQ(addWeeks(jan31, 1) - jan31, 604800);
  EXPECT_EQ(addDays(jan31, -1) - jan31, -86400);
  EXPECT_EQ(addHours(jan31, 2) - jan31, 7200);
  EXPECT_EQ(addMinutes(jan31, 3) - jan31, 180);
  EXPECT_EQ(addSeconds(jan31, 4) - jan31, 4);
  // An invalid date stays invalid: plain addition in addSeconds would turn -1 into 0, a valid
  // date.
  for (auto add : {addYears, addMonths, addWeeks, addDays, addHours, addMinutes, addSeconds})
    EXPECT_EQ(add(-1, 1), -1);
}

TEST(DateMask, TokensAndCopiedText) {
  const int64_t v = makeDate(2026, 3, 7, 9, 5, 4);
  struct Case {
    const char* mask;
    // Tokens ignore case, and a percent sign that starts no token is copied. In "%%ii" the first
    // sign is copied and "%ii" becomes 05.
    const char* text;
  } cases[] = {
      {"%hh:%ii:%ss", "09:05:04"}, {"%ii:%ss", "05:04"},        {"%hh:%ii", "09:05"},
      {"%HH-%Ii", "09-05"},        {"%yyyy/%yy/%mm/%dd", "2026/26/03/07"},
      {"at %hh", "at 09"},         {"100% %x %", "100% %x %"},  {"%%ii", "%05"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatDate(v, c.mask), c.text) << c.mask;
}

TEST(DateMask, DurationsShowHoursModulo24) {
  EXPECT_EQ(formatDate(3599, "%ii:%ss"), "59:59");
  EXPECT_EQ(formatDate(3600, "%hh:%ii:%ss"), "01:00:00");
  // 90000 seconds are 25 hours, shown as 01.
  EXPECT_EQ(formatDate(90000, "%hh:%ii:%ss"), "01:00:00");
}

}  // namespace
