#include "platform/services/date_arithmetic.h"

#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

constexpr double kSecond = 1.0 / 86400;

TEST(AddInterval, CalendarStepsKeepTheDayCutToTheMonthEnd) {
  struct Case {
    const char16_t* code;
    double count;
    double date;
    double want;
  };
  const Case cases[] = {
      {u"m", 1, D(2002, 1, 31), D(2002, 2, 28)},
      {u"m", 1, D(2004, 1, 31), D(2004, 2, 29)},
      {u"m", -1, D(2002, 3, 31), D(2002, 2, 28)},
      {u"m", 2, D(2002, 1, 31), D(2002, 3, 31)},  // from the original day, not from 28 February
      {u"m", 12, D(2002, 1, 15), D(2003, 1, 15)},
      {u"m", -13, D(2002, 1, 15), D(2000, 12, 15)},
      {u"M", 1, D(2002, 1, 31, 14, 3, 9), D(2002, 2, 28, 14, 3, 9)},  // the time stays
      {u"q", 1, D(2001, 11, 30), D(2002, 2, 28)},
      {u"yyyy", 1, D(2004, 2, 29), D(2005, 2, 28)},
      {u"yyyy", -4, D(2004, 2, 29), D(2000, 2, 29)},
      {u"m", 1, -1.25, D(1900, 1, 29, 6)},
      {u"d", -1, D(2002, 3, 1), D(2002, 2, 28)},
      {u"y", 1, D(2002, 12, 31), D(2003, 1, 1)},
      {u"w", 1, D(2002, 1, 5), D(2002, 1, 6)},  // "w" adds days
      {u"ww", 1, D(2002, 1, 5), D(2002, 1, 12)},
      {u"h", 25, D(2002, 1, 5, 14), D(2002, 1, 6, 15)},
      {u"n", -1, 0.0, D(1899, 12, 29, 23, 59)},     // across day zero on the time line
      {u"s", 1, -1.25, D(1899, 12, 29, 6, 0, 1)},
      {u"s", 86400, -1.25, D(1899, 12, 30, 6)},
      {u"d", 1.9, D(2002, 1, 5), D(2002, 1, 6)},    // whole units only
      {u"d", -1.9, D(2002, 1, 5), D(2002, 1, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(add_interval(c.code, c.count, c.date), c.want, 1e-9)
        << u8(c.code) << " " << c.count << " on " << c.date;
  }
}

TEST(AddInterval, Errors) {
  EXPECT_EQ(error_of([] { add_interval(u"x", 1, 0); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"", 1, 0); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"yyyy", 1, D(9999, 12, 31)); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"m", 1, D(9999, 12, 1)); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"d", -1, D(100, 1, 1)); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"s", 1e20, 0); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"m", -1e12, 0); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { add_interval(u"d", 1, 1e9); }), E_INVALIDARG);
}

// The interval codes are read case-blind, and nothing near one is taken for it.
TEST(AddInterval, IntervalCodesAreReadCaseBlindAndWhole) {
  const double from = D(2002, 1, 5, 14, 3, 9);
  for (StringView code : {u"yyyy", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"}) {
    String upper(code), mixed(code);
    for (char16_t& c : upper) c = static_cast<char16_t>(c - 32);
    mixed[0] = upper[0];
    EXPECT_EQ(add_interval(upper, 3, from), add_interval(code, 3, from)) << u8(upper);
    EXPECT_EQ(add_interval(mixed, 3, from), add_interval(code, 3, from)) << u8(mixed);
    EXPECT_EQ(interval_difference(upper, from, D(2003, 7, 1)), interval_difference(code, from, D(2003, 7, 1)))
        << u8(upper);
  }
  for (StringView code : {u"yy", u"yyy", u"yyyyy", u"www", u"dd", u"mm", u"hh", u"nn", u"ss", u"qq", u"k", u" d",
                          u"d ", u"\u017f"}) {
    EXPECT_EQ(error_of([&] { add_interval(code, 1, from); }), E_INVALIDARG) << u8(code);
    EXPECT_EQ(error_of([&] { interval_difference(code, from, from); }), E_INVALIDARG) << u8(code);
  }
}

TEST(IntervalDifference, CountsUnitBoundaries) {
  struct Case {
    const char16_t* code;
    double from, to;
    int want;
  };
  const Case cases[] = {
      {u"yyyy", D(2001, 12, 31), D(2002, 1, 1), 1},
      {u"yyyy", D(2002, 1, 1), D(2002, 12, 31), 0},
      {u"yyyy", D(2002, 1, 1), D(2001, 12, 31), -1},
      {u"q", D(2002, 3, 31), D(2002, 4, 1), 1},
      {u"m", D(2002, 1, 31), D(2002, 2, 1), 1},
      {u"m", D(2002, 1, 1), D(2002, 1, 31), 0},
      {u"m", D(2002, 3, 15), D(2001, 3, 15), -12},
      {u"d", D(2002, 1, 5, 23), D(2002, 1, 6, 1), 1},  // one midnight
      {u"d", D(2002, 1, 6, 1), D(2002, 1, 5, 23), -1},
      {u"d", D(2002, 1, 5), D(2002, 1, 5, 23, 59, 59), 0},
      {u"d", D(2002, 3, 1), D(2002, 3, 31), 30},
      {u"y", D(2002, 3, 1), D(2002, 3, 31), 30},
      {u"d", -1.25, 0.5, 1},                           // before day zero
      {u"w", D(2002, 1, 5), D(2002, 1, 11), 0},        // whole weeks
      {u"w", D(2002, 1, 5), D(2002, 1, 12), 1},
      {u"w", D(2002, 1, 12), D(2002, 1, 5), -1},
      {u"ww", D(2002, 1, 5), D(2002, 1, 6), 1},        // Saturday to Sunday crosses a week start
      {u"ww", D(2002, 1, 6), D(2002, 1, 12), 0},
      {u"h", D(2002, 1, 5, 14, 59, 59), D(2002, 1, 5, 15), 1},
      {u"h", D(2002, 1, 5, 14), D(2002, 1, 5, 14, 59, 59), 0},
      {u"h", -1.25, 0.0, 18},
      // Before day zero the fraction counts forward from the day's midnight: -1.5 is 29 December
      // 1899 12:00 and -1.75 the same day 18:00, so the second is the later one.
      {u"h", -1.5, -1.75, 6},
      {u"n", -1.75, -1.5, -360},
      {u"n", -1.25, 0.0, 18 * 60},
      {u"w", -6.5, 0.5, 0},     // 24 to 30 December: six days, no whole week
      {u"w", -7.5, 0.5, 1},
      {u"ww", -7.5, -6.5, 1},   // Saturday 23 to Sunday 24 December 1899 crosses a week start
      {u"n", D(2002, 1, 5, 14, 3, 59), D(2002, 1, 5, 14, 4), 1},
      {u"n", D(2002, 1, 5, 14, 4), D(2002, 1, 5, 14, 3, 59), -1},
      {u"s", D(2002, 1, 5), D(2002, 1, 6), 86400},
      {u"s", D(2002, 1, 6), D(2002, 1, 5), -86400},
      {u"S", 0.0, -1.25, -18 * 3600},
      {u"s", D(2000, 1, 1), D(2060, 1, 1), 1893456000},  // still fits 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(interval_difference(c.code, c.from, c.to), c.want) << u8(c.code) << " " << c.from << " to " << c.to;
  }
}

TEST(IntervalDifference, WeeksFollowTheFirstDayOfTheWeek) {
  // Sunday 6 January to Monday 7 January 2002: a week start only when weeks begin on Monday.
  EXPECT_EQ(interval_difference(u"ww", D(2002, 1, 6), D(2002, 1, 7), 1), 0);
  EXPECT_EQ(interval_difference(u"ww", D(2002, 1, 6), D(2002, 1, 7), 2), 1);
  EXPECT_EQ(interval_difference(u"ww", D(2002, 1, 6), D(2002, 1, 7), 0), 0);
}

TEST(IntervalDifference, Errors) {
  EXPECT_EQ(error_of([] { interval_difference(u"s", D(1900, 1, 1), D(2000, 1, 1)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { interval_difference(u"n", D(100, 1, 1), D(9999, 12, 31)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { interval_difference(u"yy", 0, 1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { interval_difference(u"d", 0, 1, 8); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { interval_difference(u"d", 0, 1, 1, 4); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { interval_difference(u"d", 0, 1e9); }), E_INVALIDARG);
}

TEST(MakeDate, RollsMonthsAndDaysAndReadsTwoDigitYearsInTheWindow) {
  struct Case {
    int year, month, day;
    double want;
  };
  const Case cases[] = {
      {2002, 1, 5, D(2002, 1, 5)},
      {2002, 13, 1, D(2003, 1, 1)},
      {2002, 0, 1, D(2001, 12, 1)},
      {2002, -1, 1, D(2001, 11, 1)},
      {2002, 25, 1, D(2004, 1, 1)},
      {2002, 3, 0, D(2002, 2, 28)},
      {2004, 3, 0, D(2004, 2, 29)},
      {2002, 1, 32, D(2002, 2, 1)},
      {2002, 1, -1, D(2001, 12, 30)},
      {2002, 2, 366, D(2003, 2, 1)},
      {2, 1, 5, D(2002, 1, 5)},
      {0, 1, 1, D(2000, 1, 1)},
      {49, 1, 1, D(2049, 1, 1)},
      {50, 1, 1, D(1950, 1, 1)},
      {99, 13, 1, D(2000, 1, 1)},  // the window first, then the months roll
      {100, 1, 1, D(100, 1, 1)},
      {9999, 12, 31, D(9999, 12, 31)},
      {2002, 32767, 1, D(4732, 7, 1)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_date(static_cast<std::int16_t>(c.year), static_cast<std::int16_t>(c.month), static_cast<std::int16_t>(c.day)),
              c.want)
        << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(MakeDate, OutsideTheYears100To9999IsAnError) {
  EXPECT_EQ(error_of([] { make_date(9999, 13, 1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { make_date(9999, 12, 32); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { make_date(100, 1, 0); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { make_date(100, 0, 1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { make_date(-1, 1, 1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { make_date(-32768, -32768, -32768); }), E_INVALIDARG);
}

TEST(WeekdayNumber, CountsFromTheFirstDayOfTheWeek) {
  const double saturday = D(2002, 1, 5);
  const int want[] = {7, 7, 6, 5, 4, 3, 2, 1};
  for (int first = 0; first <= 7; ++first) EXPECT_EQ(weekday_number(saturday, first), want[first]) << first;
  EXPECT_EQ(weekday_number(-1.25, 1), 6);  // 29 December 1899, a Friday
  EXPECT_EQ(error_of([] { weekday_number(0, 8); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { weekday_number(0, -1); }), E_INVALIDARG);
}

TEST(DatePartReaders, ReadDatesNumbersAndText) {
  ScopedLocale pin(en_us());
  const Variant inputs[] = {Variant::date(D(2002, 1, 5, 14, 3, 9)), u"1/5/2002 14:03:09"_v, u"2:03:09 PM Jan 5 2002"_v,
                            Variant::r8(D(2002, 1, 5, 14, 3, 9))};
  for (const Variant& v : inputs) {
    EXPECT_EQ(year_of(v), 2002);
    EXPECT_EQ(month_of(v), 1);
    EXPECT_EQ(day_of(v), 5);
    EXPECT_EQ(hour_of(v), 14);
    EXPECT_EQ(minute_of(v), 3);
    EXPECT_EQ(second_of(v), 9);
  }
  EXPECT_EQ(second_of(Variant::date(D(2002, 1, 5, 14, 3, 9) + 0.6 * kSecond)), 10);  // rounded to the second
  EXPECT_EQ(day_of(Variant::date(-1.25)), 29);
  EXPECT_EQ(hour_of(Variant::date(-1.25)), 6);
  EXPECT_EQ(year_of(Variant()), 1899);  // Empty is day zero
}

TEST(DatePartReaders, TextThatIsNoDateIsATypeMismatch) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(error_of([] { year_of(u"abc"_v); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { day_of(u""_v); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { month_of(Variant::null()); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { hour_of(Variant::r8(1e10)); }), DISP_E_OVERFLOW);
}

}  // namespace
}  // namespace tavrelle
