#pragma once
// Role "date formatter": a date by a pattern, the way OLE Automation's VarFormat formats dates.
#include "platform/automation/variant.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// Pure form. first_day_of_week 1-7 (1 = Sunday), first_week_of_year 1-3.
String format_date_value(double date, StringView pattern, const Locale& locale, int first_day_of_week = 1,
                         int first_week_of_year = 1);

// Under the server locale. A date value is formatted directly, text is read by the date parser first,
// a number is a day count; anything else (or unreadable text) throws the type-mismatch error.
String format_date(const Variant& value, StringView pattern, int first_day_of_week = 1, int first_week_of_year = 1);

}  // namespace tavrelle
