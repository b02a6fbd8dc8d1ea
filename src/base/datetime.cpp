/*
 * Turns calendar fields into a count of seconds and back, and builds calendar arithmetic and mask
 * formatting on that pair. makeDate and dateFields both go through a day number, with 86400
 * seconds to the day. addMonths and addYears split the value, change the month and rebuild it,
 * while the shorter units just add seconds. The value -1 passes unchanged through the arithmetic,
 * but dateFields and formatDate don't test for it and read it as 1969-12-31 23:59:59.
 */
#include "base/datetime.h"

#include <cctype>

namespace {

int daysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[month - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years run from March here, so January and February count with the year before and a leap day
  // comes last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days before the month, with March as 0: April gives (153 + 2) / 5 = 31, May (306 + 2) / 5 =
  // 61.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Takes out the leap days before dividing, so the last day of a cycle keeps its year: day 1460
  // gives 1459 / 365 = 3, not 4.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::string twoDigits(int v) {
  v %= 100;
  if (v < 0) v = -v;
  std::string s(2, '0');
  s[0] = static_cast<char>('0' + v / 10);
  s[1] = static_cast<char>('0' + v % 10);
  return s;
}

bool matchToken(const std::string& mask, size_t pos, const char* token) {
  for (size_t i = 0; token[i]; ++i) {
    if (pos + i >= mask.size()) return false;
    if (std::tolower(static_cast<unsigned char>(mask[pos + i])) != token[i]) return false;
  }
  return true;
}

}  // namespace

int64_t makeDate(int year, int month, int day, int hour, int minute, int second) {
  if (year < 1970 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 59)
    return -1;
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

DateFields dateFields(int64_t value) {
  DateFields f{};
  int64_t days = value / 86400;
  int64_t rest = value % 86400;
  // Division truncates towards zero, so a value before 1970 must borrow a day: -90000 gives day -1
  // and rest -3600, corrected to day -2 and 82800.
  if (rest < 0) {
    rest += 86400;
    days -= 1;
  }
  civilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(rest / 3600);
  f.minute = static_cast<int>(rest / 60 % 60);
  f.second = static_cast<int>(rest % 60);
  return f;
}

int64_t addMonths(int64_t value, int64_t n) {
  if (value == -1) return -1;
  DateFields f = dateFields(value);
  int64_t months = static_cast<int64_t>(f.year) * 12 + (f.month - 1) + n;
  const int year = static_cast<int>(months / 12);
  const int month = static_cast<int>(months % 12) + 1;
  // Must come before daysInMonth: a negative month total can give a month below 1, outside its
  // table.
  if (year < 1970 || year > 9999) return -1;
  // 31 January 2024 plus one month: the total 24289 gives year 2024, month 2, and the day drops to
  // 29.
  int day = f.day;
  while (day > 28 && day > daysInMonth(year, month)) --day;
  return makeDate(year, month, day, f.hour, f.minute, f.second);
}

int64_t addYears(int64_t value, int64_t n) { return addMonths(value, 12 * n); }

static int64_t addSpan(int64_t value, int64_t n, int64_t unit) {
  return value == -1 ? -1 : value + n * unit;
}
int64_t addWeeks(int64_t value, int64_t n) { return addSpan(value, n, 604800); }
int64_t addDays(int64_t value, int64_t n) { return addSpan(value, n, 86400); }
int64_t addHours(int64_t value, int64_t n) { return addSpan(value, n, 3600); }
int64_t addMinutes(int64_t value, int64_t n) { return addSpan(value, n, 60); }
int64_t addSeconds(int64_t value, int64_t n) { return addSpan(value, n, 1); }

std::string formatDate(int64_t value, const std::string& mask) {
  const DateFields f = dateFields(value);
  std::string out;
  for (size_t i = 0; i < mask.size();) {
    if (mask[i] == '%') {
      // Tested before %yy, which would also match here and leave the last two letters as plain
      // text.
      if (matchToken(mask, i + 1, "yyyy")) {
        std::string y = std::to_string(f.year);
        while (y.size() < 4) y.insert(y.begin(), '0');
        out += y;
        i += 5;
        continue;
      }
      static const char* tokens[6] = {"yy", "mm", "dd", "hh", "ii", "ss"};
      const int values[6] = {f.year, f.month, f.day, f.hour, f.minute, f.second};
      bool done = false;
      for (int t = 0; t < 6 && !done; ++t) {
        if (matchToken(mask, i + 1, tokens[t])) {
          out += twoDigits(values[t]);
          i += 3;
          done = true;
        }
      }
      if (done) continue;
    }
    out += mask[i++];
  }
  return out;
}
