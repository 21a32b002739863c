#pragma once
// Role "date parser": text to date the way OLE Automation's VarDateFromStr reads it under the
// server locale.
//
// What is read (each rule is a case of the parser's table test; which locale setting decides the
// locale-dependent ones is stated at the top of date_parser.cc):
// - Numeric dates of two or three numbers between "/", "-", the locale's date separator or blanks
//   ("." only where the locale writes dates with it), in the locale's order. When that order gives
//   no date, the other orders are tried: for three numbers year first, then day and month swapped
//   (13/1/2002 is 13 January and "14 2 3" 3 February 2014 in en-US; 2002-01-05 and 2002/1/5 are
//   5 January); for two numbers month and day (either order, the current year), then month and year
//   (1/1970), then year and month (2002-01).
// - Month names and abbreviations of the locale and of English, case-blind, with or without a
//   trailing ".", before or after the day or the year, with blanks, "-", "/", "." or a comma around
//   them: "January 5, 2002", "5-Jan-2002", "5. Januar 2002", "Jan 2002" (the 1st), "Jan 5" (this year).
// - Weekday names and abbreviations (with a following comma) are ignored when a date is present;
//   a weekday alone is no date.
// - Years of one or two digits are read in the locale's two-digit-year window (1950-2049 by
//   default); three and four digits as written.
// - A time of hours and minutes, seconds optional, between ":", "." (where dates do not use it) or
//   the locale's time separator, with AM/PM, a/p or the locale's designators (attached or after a
//   blank; an hour past 12 ignores them); a lone hour with a designator ("1 PM"); the time alone
//   (day zero); date and time in either order: "1.2 3 4" is 4 March, 01:02.
// - Blanks (space, tab, no-break and ideographic spaces) around and between the parts.
// - Three numbers between commas, as the regional settings of en-US accept them: "6,1,2002".
// Refused: one number alone, four numbers, fractions of seconds, a comma between two numbers alone,
// two months, two times, a time inside the date, hours beyond 23, any other word.
#include <optional>

#include "platform/automation/variant.h"
#include "platform/export.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// Pure form: the locale and the current year (for two-part dates) are explicit. Empty when the text
// is no date.
// Example: try_parse_date(u"1/5/2002 14:03:09", Locale::built_in_en_us(), 2024) ≈ 37261.5855
//          try_parse_date(u"Jan 5", Locale::built_in_en_us(), 2002) == 37261.0
TAVRELLE_PLATFORM_API std::optional<double> try_parse_date(StringView text, const Locale& locale, int current_year);

// Under the server locale and clock; throws the type-mismatch error when the text is no date.
// Example: parse_date(u"2002-01-05") == 37261.0; parse_date(u"37000") throws type mismatch
TAVRELLE_PLATFORM_API double parse_date(StringView text);

}  // namespace tavrelle
