#pragma once
// Role "date part": one field of a date by an interval code, with the week rules of the formatter.
// Codes: "yyyy" year, "q" quarter (1-4), "m" month, "y" day of the year (1-366), "d" day, "w" weekday
// number from the first day of the week (1-7), "ww" week of the year (1-54 with the first week of year
// rules of week_of_year), "h", "n", "s" hour, minute and second (rounded to the second); case-blind.
// An unknown code, a first day of week outside 0-7, a first week of year outside 0-3 or a date outside
// the years 100-9999 give the invalid-argument error.
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

// Example: date_part(u"q", <15 August 2002>) == 3; date_part(u"y", <1 March 2000>) == 61;
//          date_part(u"ww", <1 January 2005, a Saturday>, 2, 2) == 53
TAVRELLE_PLATFORM_API int date_part(StringView code, double date, int first_day_of_week = 1,
                                    int first_week_of_year = 1);

}  // namespace tavrelle
