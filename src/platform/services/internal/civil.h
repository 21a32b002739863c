#pragma once
// Whole-day arithmetic on the proleptic Gregorian calendar. Day numbers count from day zero of the
// automation date, 30 December 1899. The services use years 100 to 10000 (one past the end, for range
// checks); the arithmetic holds for any year that fits the types.
#include <cstdint>

namespace tavrelle::civil {

struct YearMonthDay {
  std::int64_t year;
  int month;  // 1-12
  int day;    // 1-31
};

constexpr bool is_leap_year(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

constexpr int days_in_month(std::int64_t y, int m) {
  constexpr int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kLengths[m - 1];
}

// The computation shifts the year to start on 1 March, so that the leap day is the last day of a
// shifted year, and counts in eras of 400 years (146097 days), which repeat exactly.
inline constexpr std::int64_t kDaysPerEra = 146097;
// Day number of 1 March of year 0 (shifted year 0, era 0): day zero is 693 899 days later.
inline constexpr std::int64_t kEraEpochToDayZero = 693899;

// Day number of y-m-d; m in [1, 12], d in [1, days_in_month(y, m)].
constexpr std::int64_t day_number(std::int64_t y, int m, int d) {
  const std::int64_t sy = m <= 2 ? y - 1 : y;                        // shifted year: Jan, Feb close the year before
  const std::int64_t era = (sy >= 0 ? sy : sy - 399) / 400;          // floor(sy / 400)
  const std::int64_t yoe = sy - era * 400;                           // [0, 399]
  const std::int64_t mos = m > 2 ? m - 3 : m + 9;                    // [0, 11], March = 0
  const std::int64_t doy = (153 * mos + 2) / 5 + d - 1;              // [0, 365], day of shifted year
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;    // [0, 146096], day of era
  return era * kDaysPerEra + doe - kEraEpochToDayZero;               // days since 30 December 1899
}

// day_number for the years 1 to 10000 (the services' range and more), in 32-bit unsigned steps:
// no sign to correct, and divisions by constants the compiler turns into multiplications.
constexpr std::int64_t day_number_in_range(int y, int m, int d) {
  const auto sy = static_cast<std::uint32_t>(m <= 2 ? y - 1 : y);        // [0, 10000], shifted year
  const std::uint32_t era = sy / 400;                                     // [0, 25]
  const std::uint32_t yoe = sy - era * 400;                               // [0, 399]
  const auto mos = static_cast<std::uint32_t>(m > 2 ? m - 3 : m + 9);    // [0, 11], March = 0
  const std::uint32_t doy = (153 * mos + 2) / 5 + static_cast<std::uint32_t>(d) - 1;  // [0, 365]
  const std::uint32_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;        // [0, 146096]
  return static_cast<std::int64_t>(era * static_cast<std::uint32_t>(kDaysPerEra) + doe) - kEraEpochToDayZero;
}

// Inverse of day_number.
constexpr YearMonthDay civil_from_day_number(std::int64_t n) {
  const std::int64_t z = n + kEraEpochToDayZero;                            // days since 1 March of year 0
  const std::int64_t era = (z >= 0 ? z : z - (kDaysPerEra - 1)) / kDaysPerEra;  // floor(z / 146097)
  const std::int64_t doe = z - era * kDaysPerEra;                            // [0, 146096]
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);          // [0, 365]
  const std::int64_t mos = (5 * doy + 2) / 153;                              // [0, 11], March = 0
  const int d = static_cast<int>(doy - (153 * mos + 2) / 5 + 1);             // [1, 31]
  const int m = static_cast<int>(mos < 10 ? mos + 3 : mos - 9);              // [1, 12]
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);                 // back from the shifted year
  return {y, m, d};
}

// civil_from_day_number for the days of the years 99 to 10000 (one either side of the services'
// range), in 32-bit steps that compilers turn into multiplications: the formatter splits a date for
// every call. The arithmetic is Neri and Schneider's (2021): a century and the year within it from
// one multiplication each, month and day from one more, counted from 1 March.
inline constexpr std::int64_t kFastFirstDay = -657799;  // 1 January 99
inline constexpr std::int64_t kFastLastDay = 2958831;   // 31 December 10000
constexpr YearMonthDay civil_from_day_number_in_range(std::int64_t n) {
  const auto z = static_cast<std::uint32_t>(n + kEraEpochToDayZero);      // [36100, 3652730], days since 1 March of year 0
  const std::uint32_t n1 = 4 * z + 3;                                      // < 2^24
  const std::uint32_t century = n1 / 146097;                               // [0, 100]
  const std::uint32_t day_of_century = n1 % 146097 / 4;                    // [0, 36524]
  const std::uint32_t n2 = 4 * day_of_century + 3;                         // [3, 146099]
  const std::uint64_t p2 = std::uint64_t{2939745} * n2;                    // year in the high half, its day in the low
  const auto year_of_century = static_cast<std::uint32_t>(p2 >> 32);       // [0, 99]
  const std::uint32_t day_of_year = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // [0, 365], from 1 March
  const std::uint32_t n3 = 2141 * day_of_year + 197913;                    // month in the high half, day in the low
  const std::uint32_t month = n3 >> 16;                                    // [3, 14], March = 3
  const std::uint32_t day = (n3 & 0xFFFF) / 2141;                          // [0, 30]
  const bool next_year = day_of_year >= 306;                               // January and February
  return {static_cast<std::int64_t>(100 * century + year_of_century) + (next_year ? 1 : 0),
          static_cast<int>(next_year ? month - 12 : month), static_cast<int>(day + 1)};
}

// Weekday of a day number, 0 = Sunday. Day zero was a Saturday.
constexpr int weekday_of_day_number(std::int64_t n) {
  const std::int64_t w = (n + 6) % 7;  // (-7, 7)
  return static_cast<int>(w < 0 ? w + 7 : w);
}

static_assert(day_number(1899, 12, 30) == 0);
static_assert(day_number(1900, 1, 1) == 2);
static_assert(day_number(2002, 1, 5) == 37261);
static_assert(day_number(100, 1, 1) == -657434);
static_assert(day_number(9999, 12, 31) == 2958465);
static_assert(day_number_in_range(100, 1, 1) == day_number(100, 1, 1));
static_assert(day_number_in_range(1900, 2, 28) == day_number(1900, 2, 28));
static_assert(day_number_in_range(2000, 3, 1) == day_number(2000, 3, 1));
static_assert(day_number_in_range(9999, 12, 31) == day_number(9999, 12, 31));
static_assert(civil_from_day_number(-1).day == 29);
static_assert(civil_from_day_number_in_range(0).year == 1899 && civil_from_day_number_in_range(0).day == 30);
static_assert(civil_from_day_number_in_range(-657434).year == 100 && civil_from_day_number_in_range(-657434).month == 1);
static_assert(weekday_of_day_number(0) == 6);
static_assert(weekday_of_day_number(-1) == 5);

}  // namespace tavrelle::civil
