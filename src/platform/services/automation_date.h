#pragma once
// The automation date: days since 30 December 1899 00:00 (day zero) with the time of day as the
// fraction. Before day zero the integer part still gives the day and the fraction's absolute value
// the time: -1.25 is 29 December 1899 06:00. Valid over the years 100 to 9999.
#include <optional>

namespace tavrelle {

struct DateTimeParts {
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

// Fields to date; empty when a field is out of its range or the date lies outside 100-9999.
std::optional<double> date_from_parts(const DateTimeParts& parts);
// Date to fields, the time rounded to the millisecond; empty outside 100-9999.
std::optional<DateTimeParts> parts_from_date(double date);

// Weekday of a date, 0 = Sunday.
int day_of_week(double date);

}  // namespace tavrelle
