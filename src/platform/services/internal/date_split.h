#pragma once
// A date value split into its calendar day and the time into that day, and then into fields: the
// one arithmetic behind parts_from_date, inline so that the formatter, which splits a date on every
// call, pays for no call and for no millisecond it does not write.
#include <cmath>
#include <cstdint>

#include "platform/services/automation_date.h"
#include "platform/services/internal/civil.h"

namespace tavrelle::date_split {

inline constexpr std::int64_t kMsPerDay = 86'400'000;
inline constexpr std::int64_t kFirstDay = civil::day_number(100, 1, 1);    // -657434
inline constexpr std::int64_t kLastDay = civil::day_number(9999, 12, 31);  // 2958465

// std::llround for x in [0, 2^53): x - trunc(x) is exact there, so this rounds halves away from zero
// the same way, without the library call every formatted date would pay for.
inline std::int64_t round_half_away(double x) {
  const auto whole = static_cast<std::int64_t>(x);
  return x - static_cast<double>(whole) >= 0.5 ? whole + 1 : whole;
}

// Splits a date into its calendar day and the milliseconds into that day, rounded to `unit_ms`;
// a time that rounds up to 24:00 moves to the next day. False outside the years 100-9999.
inline bool split(double date, std::int64_t unit_ms, std::int64_t& day, std::int64_t& ms) {
  if (!(date > static_cast<double>(kFirstDay - 1) && date < static_cast<double>(kLastDay + 1))) return false;
  const double whole = std::trunc(date);
  const double fraction = std::fabs(date - whole);                             // [0, 1)
  day = static_cast<std::int64_t>(whole);
  ms = round_half_away(fraction * static_cast<double>(kMsPerDay) / static_cast<double>(unit_ms)) * unit_ms;  // [0, 86 400 000]
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    ++day;  // the next day on the real time line, also before day zero
  }
  return day >= kFirstDay && day <= kLastDay;
}

// The fields of a day number and the milliseconds into it, as split leaves them.
inline DateTimeParts parts(std::int64_t day, std::int64_t ms) {
  const civil::YearMonthDay ymd = civil::civil_from_day_number_in_range(day);  // split keeps day in 100-9999
  const auto in_day = static_cast<std::uint32_t>(ms);                          // [0, 86 399 999]
  DateTimeParts p;
  p.year = static_cast<int>(ymd.year);
  p.month = ymd.month;
  p.day = ymd.day;
  p.hour = static_cast<int>(in_day / 3'600'000);
  p.minute = static_cast<int>(in_day / 60'000 % 60);
  p.second = static_cast<int>(in_day / 1000 % 60);
  p.millisecond = static_cast<int>(in_day % 1000);
  return p;
}

}  // namespace tavrelle::date_split
