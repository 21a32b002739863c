#pragma once
// Roles "add interval", "interval difference", "make date", "weekday number" and the date part
// readers. Interval codes: "yyyy", "q", "m", "y", "d", "w", "ww", "h", "n", "s" (case-blind).
// Failures throw AutomationError: an unknown code or a first day of week outside 0-7 gives the
// invalid-argument error, and so does a result outside the years 100-9999.
//
// Calendar steps, or what "31 January plus one month" is. Three policies are in use in date
// libraries: normalise (31 February rolls over to 3 March), cap (cut to the last day of the month:
// 28 or 29 February), or refuse with an error. Page scripts count on the automation behaviour, which
// caps: add_interval steps of years, quarters and months keep the day of the month and cut it to the
// month's end, keep the time of day, and never roll into the next month. Day, week and time steps
// move along the time line.
//
// make_date is the other way round: it builds a date from numbers a page computed (month + 1,
// day - 1) and so normalises: month 0 is December of the year before, month 13 January of the year
// after, day 0 the last day of the month before, day 32 of January 1 February. Two-digit years
// (0-99) are read in the window 1950-2049 first, like the date parser (see internal/year_window.h).
#include <cstdint>

#include "platform/automation/variant.h"
#include "platform/services/automation_date.h"
#include "platform/export.h"

namespace tavrelle {

// Adds `count` units (whole units: a fraction is dropped toward zero).
// Example: add_interval(u"m", 1, <31 January 2002>) == <28 February 2002>
//          add_interval(u"d", -1, <1 March 2002>) == <28 February 2002>
TAVRELLE_PLATFORM_API double add_interval(StringView code, double count, double date);

// Unit boundaries crossed from `from` to `to`; negative when `to` is earlier: "yyyy" counts changes
// of year, "q" of quarter, "m" of month, "d" and "y" midnights, "ww" first days of the week, "w" whole
// weeks, "h", "n", "s" full hours, minutes and seconds of the clock. Throws the overflow error when
// the count does not fit 32 bits.
// Example: interval_difference(u"yyyy", <31 December 2001>, <1 January 2002>) == 1
//          interval_difference(u"d", <5 January 2002 23:00>, <6 January 2002 01:00>) == 1
TAVRELLE_PLATFORM_API std::int32_t interval_difference(StringView code, double from, double to,
                                                       int first_day_of_week = 1, int first_week_of_year = 1);

// Year, month and day, months and days rolling into neighbouring months and years; two-digit years
// (0-99) are read in the window 1950-2049 before the months roll. The invalid-argument error when the
// result lies outside 100-9999.
// Example: make_date(2002, 13, 1) == <1 January 2003>; make_date(2002, 3, 0) == <28 February 2002>;
//          make_date(2, 1, 5) == <5 January 2002>
TAVRELLE_PLATFORM_API double make_date(std::int16_t year, std::int16_t month, std::int16_t day);

// Role "make time": hours, minutes and seconds on the time line from day zero, each rolling into the
// next unit (and into days: 25 hours is day 1 01:00; a negative total steps back before day zero).
// The invalid-argument error when the result lies outside 100-9999.
// Example: make_time(14, 3, 9) ≈ 0.585521; make_time(0, 90, 0) == 0.0625; make_time(25, 0, 0) ≈ 1.041667
TAVRELLE_PLATFORM_API double make_time(std::int32_t hours, std::int32_t minutes, std::int32_t seconds);

// 1-7, 1 for `first_day_of_week` (1 = Sunday ... 7 = Saturday; 0 = Sunday, the system default).
// Example: weekday_number(<5 January 2002, a Saturday>, 1) == 7; weekday_number(same, 2) == 6
TAVRELLE_PLATFORM_API int weekday_number(double date, int first_day_of_week = 1);

// Date part readers: a date value, a number (day count) or text for the date parser; text that is
// no date gives the type-mismatch error. Time fields are rounded to the second.
// Example: hour_of(u"1/5/2002 14:03:09"_v) == 14; year_of(u"abc"_v) throws type mismatch
TAVRELLE_PLATFORM_API int year_of(const Variant& v);
TAVRELLE_PLATFORM_API int month_of(const Variant& v);
TAVRELLE_PLATFORM_API int day_of(const Variant& v);
TAVRELLE_PLATFORM_API int hour_of(const Variant& v);
TAVRELLE_PLATFORM_API int minute_of(const Variant& v);
TAVRELLE_PLATFORM_API int second_of(const Variant& v);
// The six fields at once, as the readers above give them one by one (the text read once).
// Example: date_parts_of(u"1/5/2002 14:03:09"_v) == DateTimeParts{2002, 1, 5, 14, 3, 9, 0}
TAVRELLE_PLATFORM_API DateTimeParts date_parts_of(const Variant& v);

}  // namespace tavrelle
