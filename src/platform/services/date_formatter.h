#pragma once
// Role "date formatter": a date by a pattern, the way OLE Automation's VarFormat formats dates.
//
// Tokens (case-blind): c (general date), d dd (day), ddd dddd (weekday names), ddddd (short date),
// dddddd (long date), w (weekday number from the first day of the week), ww (week of the year),
// m mm (month; minutes right after an hour), mmm mmmm (month names), q (quarter),
// y (day of the year), yy yyyy (year), h hh (hour, 0-23, or 1-12 when the pattern writes AM/PM),
// n nn (minutes), s ss (seconds), ttttt (long time), AM/PM am/pm A/P a/p (written as in the pattern),
// AMPM (the locale's designators). "/" and ":" give the locale's separators; \x and "text" are
// literals; other characters are copied. Named formats: "General Date" (and the empty pattern),
// "Long Date", "Medium Date", "Short Date", "Long Time", "Medium Time", "Short Time". The time is
// rounded to the second.
#include "platform/automation/variant.h"
#include "platform/export.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// Pure form. first_day_of_week 1-7 (1 = Sunday; 0 = the system's, Sunday), first_week_of_year 1-3
// (1 = the week of 1 January, 2 = the first with four days, 3 = the first full week; 0 = 1).
// Throws the invalid-argument error for a date outside 100-9999 or arguments out of range.
// Example: format_date_value(37261.5855, u"dddd, mmmm d, yyyy hh:mm:ss", Locale::built_in_en_us())
//          == u"Saturday, January 5, 2002 14:03:09"
TAVRELLE_PLATFORM_API String format_date_value(double date, StringView pattern, const Locale& locale,
                                               int first_day_of_week = 1, int first_week_of_year = 1);

// Under the server locale. A date value is formatted directly, text is read by the date parser or
// else as a number, a number is a day count; anything else (or text that is neither) throws the
// type-mismatch error.
// Example: format_date(u"3/15/2002"_v, u"Short Date") == u"3/15/2002" (en-US)
//          format_date(u"39697.11"_v, u"mm-dd-yy hh:mm") == u"09-06-08 02:38"
TAVRELLE_PLATFORM_API String format_date(const Variant& value, StringView pattern, int first_day_of_week = 1,
                                         int first_week_of_year = 1);

// The week of the year of a date, by the same rules as "ww" (1-54 with first week of year 1).
// Example: week_of_year(36891.0 /* 31 December 2000 */, 1, 1) == 54
TAVRELLE_PLATFORM_API int week_of_year(double date, int first_day_of_week = 1, int first_week_of_year = 1);

}  // namespace tavrelle
