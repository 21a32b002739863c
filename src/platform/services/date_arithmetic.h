#pragma once
// Roles "add interval", "interval difference", "make date", "weekday number" and the date part
// readers. Interval codes: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s" (case-blind).
// Failures throw AutomationError: an unknown code or first day of week gives the invalid-argument
// error, a result outside the years 100-9999 the invalid-argument error as well.
#include <cstdint>

#include "platform/automation/variant.h"

namespace tavrelle {

// Adds `count` units; year, quarter and month steps keep the day, cut to the end of the month.
double add_interval(StringView code, double count, double date);

// Unit boundaries crossed from `from` to `to`; negative when `to` is earlier. Throws the overflow
// error when the count does not fit 32 bits.
std::int32_t interval_difference(StringView code, double from, double to, int first_day_of_week = 1,
                                 int first_week_of_year = 1);

// Year, month and day, months and days rolling into neighbouring months and years; two-digit years
// (0-99) are read in the window 1950-2049... see the implementation note.
double make_date(std::int16_t year, std::int16_t month, std::int16_t day);

// 1-7, 1 for `first_day_of_week` (1 = Sunday ... 7 = Saturday; 0 = Sunday, the system default).
int weekday_number(double date, int first_day_of_week = 1);

// Date part readers: a date value, a number (day count) or text for the date parser.
int year_of(const Variant& v);
int month_of(const Variant& v);
int day_of(const Variant& v);
int hour_of(const Variant& v);
int minute_of(const Variant& v);
int second_of(const Variant& v);

}  // namespace tavrelle
