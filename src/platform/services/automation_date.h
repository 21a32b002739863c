#pragma once
// The automation date: days since 30 December 1899 00:00 (day zero) with the time of day as the
// fraction. Before day zero the integer part still gives the day and the fraction's absolute value
// the time: -1.25 is 29 December 1899 06:00. Valid over the years 100 to 9999.
//
// Because of that sign rule the encoding is not a straight line before day zero (-0.75 and 0.75 are
// the same instant, -1.25 comes after -1.0). Arithmetic on instants goes through the linear time
// below, which counts milliseconds on the real time line.
#include <cstdint>
#include <optional>

#include "platform/export.h"

namespace tavrelle {

struct TAVRELLE_PLATFORM_API DateTimeParts {
  int year = 1899;
  int month = 12;  // 1-12
  int day = 30;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  friend bool operator==(const DateTimeParts&, const DateTimeParts&) = default;
};

inline constexpr double kMinAutomationDate = -657434.0;           // 1 January 100
inline constexpr double kMaxAutomationDate = 2958465.99998842592;  // 31 December 9999 23:59:59

// Fields to date; empty when a field is out of its range (day beyond the month's length, hour 24,
// ...) or the date lies outside 100-9999.
// Example: date_from_parts({2002, 1, 5, 6}) == 37261.25; date_from_parts({1899, 12, 29, 6}) == -1.25
TAVRELLE_PLATFORM_API std::optional<double> date_from_parts(const DateTimeParts& parts);

// How finely parts_from_date reads the time of day.
enum class TimeResolution { Millisecond, Second };

// Date to fields, the time rounded to the millisecond (or the second); a time that rounds up to
// midnight gives the next day. Empty outside 100-9999 and for NaN.
// Example: parts_from_date(-1.25) == DateTimeParts{1899, 12, 29, 6, 0, 0, 0}
TAVRELLE_PLATFORM_API std::optional<DateTimeParts> parts_from_date(double date);
TAVRELLE_PLATFORM_API std::optional<DateTimeParts> parts_from_date(double date, TimeResolution resolution);
// The same, also giving the day number of the calendar day the fields name (the integer part, or
// the next day when the time rounds up to midnight), for callers that need both.
// Example: parts_from_date(-1.25, TimeResolution::Second, day) is 29 December 1899 06:00, day == -1
TAVRELLE_PLATFORM_API std::optional<DateTimeParts> parts_from_date(double date, TimeResolution resolution,
                                                                   std::int64_t& day_number);

// Weekday of a date, 0 = Sunday.
// Example: day_of_week(37261.5) == 6 (5 January 2002 was a Saturday)
TAVRELLE_PLATFORM_API int day_of_week(double date);

// The calendar day of a date as a signed day number (0 = 30 December 1899): the integer part.
// Example: day_number_of(-1.25) == -1; day_number_of(-0.5) == 0
TAVRELLE_PLATFORM_API std::int64_t day_number_of(double date);

// Linear time: milliseconds since day zero on the real time line.
// Example: linear_milliseconds(-1.25) == -64'800'000 (18 hours before day zero)
TAVRELLE_PLATFORM_API std::int64_t linear_milliseconds(double date);
// The inverse; the result is not range-checked.
// Example: date_from_linear_milliseconds(-64'800'000) == -1.25
TAVRELLE_PLATFORM_API double date_from_linear_milliseconds(std::int64_t ms);

// True when `date` reads as a day of the years 100-9999.
TAVRELLE_PLATFORM_API bool is_valid_date(double date);

}  // namespace tavrelle
