// A local date and time as the C library's broken-down time, for timegm and
// mktime (tm_isdst left 0: the caller sets it where mktime should work it out).
#pragma once
#include <ctime>

#include "platform/clock.h"

namespace plat {

inline std::tm brokenDownTime(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  return tm;
}

}  // namespace plat
