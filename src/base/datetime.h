// Date values: whole seconds from 1970-01-01 00:00:00 of local wall-clock time.
// Fields are taken from a value as if it were UTC, so no time-zone or daylight
// saving correction ever applies. Values are 64-bit so dates after 2038 work.
#pragma once
#include <cstdint>
#include <string>

struct DateFields {
  int year, month, day, hour, minute, second;
};

// Builds a date value from fields; -1 when a field is out of range.
int64_t makeDate(int year, int month, int day, int hour, int minute, int second);
// Splits a date value into its fields.
DateFields dateFields(int64_t value);

// Calendar arithmetic; -1 stays -1. Adding months lowers the day until it is
// valid in the new month; adding years adds 12 months each.
int64_t addYears(int64_t value, int64_t n);
int64_t addMonths(int64_t value, int64_t n);
int64_t addWeeks(int64_t value, int64_t n);
int64_t addDays(int64_t value, int64_t n);
int64_t addHours(int64_t value, int64_t n);
int64_t addMinutes(int64_t value, int64_t n);
int64_t addSeconds(int64_t value, int64_t n);

// Formats a date value with a mask: %yyyy, %yy, %mm, %dd, %hh, %ii, %ss (any
// letter case); every other character is copied.
std::string formatDate(int64_t value, const std::string& mask);
