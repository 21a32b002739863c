#include "platform/services/date_parser.h"

#include <optional>
#include <vector>

#include "platform/services/clock.h"
#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

constexpr int kThisYear = 2002;
const std::optional<double> kNoDate = std::nullopt;

struct Case {
  const char16_t* text;
  std::optional<double> want;
  const char* rule;
};

void expect_cases(const Locale& locale, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::optional<double> got = try_parse_date(c.text, locale, kThisYear);
    if (!c.want) {
      EXPECT_FALSE(got.has_value()) << '"' << u8(c.text) << "\" should be no date (" << c.rule << "), got " << *got;
    } else {
      ASSERT_TRUE(got.has_value()) << '"' << u8(c.text) << "\" should be a date (" << c.rule << ")";
      EXPECT_NEAR(*got, *c.want, 1e-9) << '"' << u8(c.text) << "\" (" << c.rule << ")";
    }
  }
}

TEST(DateParser, NumericDatesInTheLocaleOrderWithFallbacks) {
  expect_cases(en_us(), {
      {u"1/5/2002", D(2002, 1, 5), "month/day/year"},
      {u"01/05/2002", D(2002, 1, 5), "leading zeros"},
      {u"1-5-2002", D(2002, 1, 5), "dashes"},
      {u"1.5.2002", D(2002, 1, 5), "dots"},
      {u"1 5 2002", D(2002, 1, 5), "blanks"},
      {u"1 / 5 / 2002", D(2002, 1, 5), "blanks around separators"},
      {u"1/5-2002", D(2002, 1, 5), "mixed separators"},
      {u"1 2 1970", 25570.0, "recorded: 2 January 1970"},
      {u"13/1/2002", D(2002, 1, 13), "impossible month: day/month/year"},
      {u"31/12/99", D(1999, 12, 31), "day/month/year with a two-digit year"},
      {u"2002-01-05", D(2002, 1, 5), "year first"},
      {u"2002/1/5", D(2002, 1, 5), "year first with slashes"},
      {u"2002.1.5", D(2002, 1, 5), "year first with dots"},
      {u"2/29/2000", D(2000, 2, 29), "leap day"},
      {u"2/29/2001", kNoDate, "no leap day in 2001, and no other order fits"},
      {u"13/13/2002", kNoDate, "no order fits"},
      {u"0/5/2002", kNoDate, "month 0"},
      {u"1/0/2002", kNoDate, "day 0"},
      {u"1/5/0099", kNoDate, "four digits are taken as written: year 99 is out of range"},
      {u"1/5/999", D(999, 1, 5), "three-digit year as written"},
      {u"12345/1/2", kNoDate, "five digits"},
  });
}

TEST(DateParser, TwoDigitYearsUseTheWindow1950To2049) {
  expect_cases(en_us(), {
      {u"1/5/02", D(2002, 1, 5), "02 is 2002"},
      {u"1/5/49", D(2049, 1, 5), "49 is 2049"},
      {u"1/5/50", D(1950, 1, 5), "50 is 1950"},
      {u"1/5/99", D(1999, 1, 5), "99 is 1999"},
      {u"1/5/0", D(2000, 1, 5), "one digit"},
      {u"1/5/5", D(2005, 1, 5), "one digit"},
      {u"5-Jan-70", D(1970, 1, 5), "with a month name"},
  });
}

TEST(DateParser, TwoPartDates) {
  expect_cases(en_us(), {
      {u"1/5", D(kThisYear, 1, 5), "month/day of the current year"},
      {u"1 2", D(kThisYear, 1, 2), "recorded: blank-separated month and day"},
      {u"13/2", D(kThisYear, 2, 13), "impossible month: day/month"},
      {u"1/1970", D(1970, 1, 1), "month/year"},
      {u"2002-01", D(2002, 1, 1), "year-month"},
      {u"2/30", D(2030, 2, 1), "no 30 February: month/year"},
      {u"Jan 5", D(kThisYear, 1, 5), "month name and day"},
      {u"5 Jan", D(kThisYear, 1, 5), "day and month name"},
      {u"Jan 2002", D(2002, 1, 1), "month name and year"},
      {u"Jan 99", D(1999, 1, 1), "more than 31 is a year"},
  });
}

TEST(DateParser, MonthNames) {
  expect_cases(en_us(), {
      {u"January 5, 2002", D(2002, 1, 5), "full name, comma"},
      {u"January 5 2002", D(2002, 1, 5), "full name, no comma"},
      {u"Jan 5, 2002", D(2002, 1, 5), "abbreviation"},
      {u"Jan. 5, 2002", D(2002, 1, 5), "abbreviation with a period"},
      {u"JAN 5 2002", D(2002, 1, 5), "case-blind"},
      {u"5 January 2002", D(2002, 1, 5), "day first"},
      {u"5 January, 2002", D(2002, 1, 5), "day first, comma"},
      {u"5-Jan-2002", D(2002, 1, 5), "dashes"},
      {u"5/Jan/2002", D(2002, 1, 5), "slashes"},
      {u"5Jan2002", D(2002, 1, 5), "attached"},
      {u"2002 Jan 5", D(2002, 1, 5), "year first"},
      {u"Feb 29 2001", kNoDate, "no such day"},
      {u"Jan Feb 5", kNoDate, "two months"},
      {u"Jan", kNoDate, "a month alone"},
      {u"Jan 5 2002 7", kNoDate, "three numbers with a name"},
      {u"Janu 5 2002", kNoDate, "neither name nor abbreviation"},
      {u"Foo 5 2002", kNoDate, "an unknown word"},
  });
}

TEST(DateParser, WeekdaysAreIgnoredBesideADate) {
  expect_cases(en_us(), {
      {u"Saturday, January 5, 2002", D(2002, 1, 5), "full weekday and comma"},
      {u"Sat Jan 5 2002", D(2002, 1, 5), "abbreviated weekday"},
      {u"Sat. Jan. 5 2002", D(2002, 1, 5), "abbreviations with periods"},
      {u"Sat, 05 Jan 2002", D(2002, 1, 5), "RFC 1123 order without time"},
      {u"Monday, January 5, 2002", D(2002, 1, 5), "the weekday is not checked"},
      {u"Saturday 1/5/2002", D(2002, 1, 5), "beside a numeric date"},
      {u"Saturday", kNoDate, "a weekday alone"},
      {u"Saturday 14:00", kNoDate, "a weekday with a time only"},
  });
}

TEST(DateParser, Times) {
  const double t = D(1899, 12, 30, 14, 3, 9);
  expect_cases(en_us(), {
      {u"14:03:09", t, "hours, minutes and seconds on day zero"},
      {u"14:03", D(1899, 12, 30, 14, 3), "without seconds"},
      {u"1:2", D(1899, 12, 30, 1, 2), "one-digit fields"},
      {u"2:03:09 PM", t, "PM"},
      {u"2:03:09PM", t, "attached designator"},
      {u"2:03:09 pm", t, "lower case"},
      {u"2:03:09 p", t, "one letter"},
      {u"2:03 a", D(1899, 12, 30, 2, 3), "a for AM"},
      {u"12:00 AM", 0.0, "12 AM is midnight"},
      {u"12:30 PM", D(1899, 12, 30, 12, 30), "12 PM is noon"},
      {u"1 PM", D(1899, 12, 30, 13), "a lone hour with a designator"},
      {u"1PM", D(1899, 12, 30, 13), "attached"},
      {u"0:30 AM", D(1899, 12, 30, 0, 30), "hour 0 with AM"},
      {u"13:00 PM", kNoDate, "13 with a designator"},
      {u"24:00", kNoDate, "hour 24"},
      {u"12:60", kNoDate, "minute 60"},
      {u"12:30:60", kNoDate, "second 60"},
      {u"1:2:3:4", kNoDate, "four fields"},
      {u"02:04:12.017", kNoDate, "fractions of a second"},
      {u"1:", kNoDate, "no minutes"},
      {u":30", kNoDate, "no hour"},
      {u"PM 2:03", kNoDate, "designator first"},
      {u"2 PM 3 PM", kNoDate, "two designators"},
      {u"1:02 1:03", kNoDate, "two times"},
      {u"100:00", kNoDate, "three-digit hour"},
  });
}

TEST(DateParser, DateAndTimeTogether) {
  expect_cases(en_us(), {
      {u"1/5/2002 14:03:09", D(2002, 1, 5, 14, 3, 9), "date then time"},
      {u"14:03:09 1/5/2002", D(2002, 1, 5, 14, 3, 9), "time then date"},
      {u"1/5/2002 2:03:09 PM", D(2002, 1, 5, 14, 3, 9), "12-hour time"},
      {u"January 5, 2002, 2:03 PM", D(2002, 1, 5, 14, 3), "comma before the time"},
      {u"1/5/2002, 14:03", D(2002, 1, 5, 14, 3), "comma before the time of a numeric date"},
      {u"1/5/2002,, 14:03", kNoDate, "two commas before the time"},
      {u"Jan 5 2002 3 PM", D(2002, 1, 5, 15), "lone hour after the date"},
      {u"6/30/2011 01:20:34", 40724.05594907407, "recorded value"},
      {u"6/30/2011 01:20:34 PM", 40724.55594907407, "recorded value"},
      {u"2013-05-14 02:04:12", 41408.08625000001, "recorded value"},
      {u"6/30/2011\u30001:20:34", 40724.05594907407, "recorded: ideographic space"},
      {u"1/5/2002 PM", kNoDate, "designator without an hour"},
      {u"1/5 14:03 2002", kNoDate, "time in the middle of the date"},
      {u"1/5/2002T14:03", kNoDate, "no T between date and time"},
      {u"1/5/2002/14:03", kNoDate, "a date separator before the time"},
  });
}

TEST(DateParser, BlanksAndRefusals) {
  expect_cases(en_us(), {
      {u"  1/5/2002  ", D(2002, 1, 5), "surrounding blanks"},
      {u"\t1/5/2002\u00a0", D(2002, 1, 5), "tab and no-break space"},
      {u"", kNoDate, "empty text"},
      {u"   ", kNoDate, "blanks only"},
      {u"1", kNoDate, "one number"},
      {u"2002", kNoDate, "a year alone"},
      {u"37000", kNoDate, "a day count is no date text"},
      {u"1/2/3/4", kNoDate, "four numbers"},
      {u"1 2 3 4", kNoDate, "four numbers with blanks"},
      {u"1,5,2002", kNoDate, "commas in a numeric date"},
      {u"/1/5/2002", kNoDate, "leading separator"},
      {u"1/5/2002/", kNoDate, "trailing separator"},
      {u"1//5/2002", kNoDate, "doubled separator"},
      {u"-1/5/2002", kNoDate, "a sign"},
      {u"1/5/2002 x", kNoDate, "a stray word"},
      {u"1/5/2002;", kNoDate, "a stray character"},
      {u"abc", kNoDate, "a word"},
  });
}

TEST(DateParser, French) {
  REQUIRE_LOCALE(fr());
  expect_cases(fr(), {
      {u"5/1/2002", D(2002, 1, 5), "day/month/year"},
      {u"05/01/2002 14:03:09", D(2002, 1, 5, 14, 3, 9), "with a time"},
      {u"1/13/2002", D(2002, 1, 13), "impossible month: month/day/year"},
      {u"5/1", D(kThisYear, 1, 5), "day/month of the current year"},
      {u"5 janvier 2002", D(2002, 1, 5), "French month name"},
      {u"5 JANVIER 2002", D(2002, 1, 5), "case-blind"},
      {u"5 janv. 2002", D(2002, 1, 5), "abbreviation with its period"},
      {u"5 janv 2002", D(2002, 1, 5), "abbreviation without its period"},
      {u"5 février 2002", D(2002, 2, 5), "accented name"},
      {u"5 FÉVR. 2002", D(2002, 2, 5), "accented abbreviation, upper case"},
      {u"samedi 5 janvier 2002", D(2002, 1, 5), "French weekday ignored"},
      {u"mar. 5 mars 2002", D(2002, 3, 5), "mar. is Tuesday, mars is March"},
      {u"5 January 2002", D(2002, 1, 5), "English names too"},
      {u"1,5", kNoDate, "a decimal number"},
  });
}

TEST(DateParser, German) {
  REQUIRE_LOCALE(de());
  expect_cases(de(), {
      {u"05.01.2002", D(2002, 1, 5), "day.month.year"},
      {u"02.01.1970", 25570.0, "recorded value"},
      {u"02.13.1970", 25612.0, "recorded: impossible month swaps"},
      {u"02-13-1970", 25612.0, "recorded: with dashes"},
      {u"2020-01-11", 43841.0, "recorded: year first"},
      {u"2173-10-14", 100000.0, "recorded: year first"},
      {u"02.01.1970 00:00:00", 25570.0, "recorded: with a time"},
      {u"5. Januar 2002", D(2002, 1, 5), "ordinal day and month name"},
      {u"Samstag, 5. Januar 2002", D(2002, 1, 5), "long date"},
      {u"5. März 2002", D(2002, 3, 5), "umlaut"},
      {u"5. Mär 2002", D(2002, 3, 5), "abbreviation with umlaut"},
  });
}

TEST(DateParser, SwedishYearFirst) {
  REQUIRE_LOCALE(sv());
  expect_cases(sv(), {
      {u"2002-01-05", D(2002, 1, 5), "year-month-day"},
      {u"02-01-05", D(2002, 1, 5), "two-digit year first"},
      {u"5/1/2002", D(2002, 1, 5), "year last: day/month/year first"},
      {u"1/13/2002", D(2002, 1, 13), "then month/day/year"},
      {u"5 januari 2002", D(2002, 1, 5), "Swedish month name"},
      {u"lör 5 jan 2002", D(2002, 1, 5), "Swedish weekday ignored"},
      {u"2002-01-05 14:03", D(2002, 1, 5, 14, 3), "with a time"},
  });
}

TEST(DateParser, ParseDateUsesTheServerClockAndThrowsTypeMismatch) {
  FixedClock clock(D(1997, 6, 1));
  ScopedClock pin_clock(clock);
  ScopedLocale pin_locale(en_us());
  EXPECT_EQ(parse_date(u"Jan 5"), D(1997, 1, 5));
  EXPECT_EQ(error_of([] { parse_date(u"no date"); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { parse_date(u""); }), DISP_E_TYPEMISMATCH);
}

}  // namespace
}  // namespace tavrelle
