#pragma once
// The two-digit year window, shared by the date parser and make date.
//
// A year written with one or two digits could mean any century. Policies one could take: refuse it,
// take it literally (year 5 is an error, since dates start at year 100), or read it in a sliding
// window around today. Page scripts moved from Windows servers expect the fixed window that
// OLE Automation applies by default today: 0-49 are 2000-2049, 50-99 are 1950-1999. We take that
// window, fixed (it does not slide with the clock), so that the same text gives the same date
// every year. Years of three or four digits are taken as written.
namespace tavrelle {

inline constexpr int kTwoDigitYearWindowStart = 1950;

// Example: expand_two_digit_year(49) == 2049; expand_two_digit_year(50) == 1950
constexpr int expand_two_digit_year(int year) {
  const int century = kTwoDigitYearWindowStart / 100 * 100;  // 1900
  const int in_century = kTwoDigitYearWindowStart % 100;     // 50
  return year >= in_century ? century + year : century + 100 + year;
}

static_assert(expand_two_digit_year(0) == 2000);
static_assert(expand_two_digit_year(99) == 1999);

}  // namespace tavrelle
