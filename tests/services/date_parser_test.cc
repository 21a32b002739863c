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

// Texts that are no date, for one reason.
void expect_no_dates(const Locale& locale, const char* rule, const std::vector<const char16_t*>& texts) {
  for (const char16_t* text : texts) {
    const std::optional<double> got = try_parse_date(text, locale, kThisYear);
    EXPECT_FALSE(got.has_value()) << '"' << u8(text) << "\" should be no date (" << rule << "), got " << *got;
  }
}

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
      {u"1.5.2002", kNoDate, "under en-US dots separate a time: second 2002"},
      {u"1 5 2002", D(2002, 1, 5), "blanks"},
      {u"1 / 5 / 2002", D(2002, 1, 5), "blanks around separators"},
      {u"1/5-2002", D(2002, 1, 5), "mixed separators"},
      {u"1 2 1970", 25570.0, "recorded: 2 January 1970"},
      {u"13/1/2002", D(2002, 1, 13), "impossible month: day/month/year"},
      {u"31/12/99", D(1999, 12, 31), "day/month/year with a two-digit year"},
      {u"2002-01-05", D(2002, 1, 5), "year first"},
      {u"2002/1/5", D(2002, 1, 5), "year first with slashes"},
      {u"2002.1.5", kNoDate, "under en-US dots separate a time: hour 2002"},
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
      {u"13:00 PM", D(1899, 12, 30, 13), "an hour past 12 ignores the designator"},
      {u"23:59 AM", D(1899, 12, 30, 23, 59), "an hour past 12 ignores the designator"},
      {u"24:00 PM", kNoDate, "hour 24 with a designator"},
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
      {u"1,5,2002", D(2002, 1, 5), "documented: three numbers between commas"},
      {u"1,5", kNoDate, "two numbers between a comma: a number"},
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

// The results recorded on an en-US system in a public conformance suite of the date reading. That
// system read two-digit years in 1930-2029, the regional default of its day.
const Locale& recorded_en_us() {
  static const Locale l = [] {
    Locale r = en_us();
    r.two_digit_year_max = 2029;
    return r;
  }();
  return l;
}

TEST(DateParser, RecordedEnglishTimes) {
  const auto T = [](int h, int mi, int s = 0) { return D(1899, 12, 30, h, mi, s); };
  expect_cases(recorded_en_us(), {
      {u"1 am", T(1, 0), "a lone hour with a designator"},
      {u"0.1", T(0, 1), "a dot separates hours and minutes"},
      {u"0.40", T(0, 40), "a dot separates hours and minutes"},
      {u"2.5", T(2, 5), "a dot separates hours and minutes"},
      {u"0.0", 0.0, "a dot separates hours and minutes"},
      {u"0.1.0", T(0, 1, 0), "dots separate hours, minutes and seconds"},
      {u"1.5.2", T(1, 5, 2), "dots separate hours, minutes and seconds"},
      {u"0:1", T(0, 1), "colon"},
      {u"0:20", T(0, 20), "colon"},
      {u"0:40", T(0, 40), "colon"},
      {u"3:5", T(3, 5), "colon"},
      {u"00:00 AM", 0.0, "hour 0 AM"},
      {u"00:00 a", 0.0, "hour 0 a"},
      {u"12:59 AM", T(0, 59), "12 AM is the hour after midnight"},
      {u"12:59 A", T(0, 59), "12 A"},
      {u"00:00 pm", T(12, 0), "hour 0 PM is noon"},
      {u"00:00 p", T(12, 0), "hour 0 p is noon"},
      {u"12:59 pm", T(12, 59), "12 PM is the hour after noon"},
      {u"12:59 p", T(12, 59), "12 p"},
      {u"13:00 AM", T(13, 0), "an hour past 12 ignores the designator"},
      {u"13:00 PM", T(13, 0), "an hour past 12 ignores the designator"},
  });
}

TEST(DateParser, RecordedEnglishDates) {
  const double jan2 = D(kThisYear, 1, 2);
  expect_cases(recorded_en_us(), {
      {u"1 2", jan2, "two months: month and day of this year"},
      {u"2 1", D(kThisYear, 2, 1), "two months: month and day of this year"},
      {u"14 1", D(kThisYear, 1, 14), "the number that cannot be a month is the day"},
      {u"1 14", D(kThisYear, 1, 14), "the number that cannot be a month is the day"},
      {u"30 2", 10990.0, "no day and month: year and month, 1 February 1930"},
      {u"2 30", 10990.0, "no day and month: month and year"},
      {u"Jan 2", jan2, "a month name and its day"},
      {u"2 Jan", jan2, "a day and its month name"},
      {u"Jan 35", 12785.0, "no day 35: the year, 1 January 1935"},
      {u"35 Jan", 12785.0, "no day 35: the year"},
      {u"Jan-35", 12785.0, "no day 35: the year, dash"},
      {u"35-Jan", 12785.0, "no day 35: the year, dash"},
      {u"Jan/35", 12785.0, "no day 35: the year, slash"},
      {u"35/Jan", 12785.0, "no day 35: the year, slash"},
      {u"1 2 3", 37623.0, "the locale's order: 2 January 2003"},
      {u"14 2 3", 41673.0, "14 is no month: year first, 3 February 2014"},
      {u"2 14 3", 37666.0, "the locale's order: 14 February 2003"},
      {u"2 3 14", 41673.0, "the locale's order: 3 February 2014"},
      {u"32 2 3", 11722.0, "32 is no month: year first, 3 February 1932"},
      {u"2 3 32", 11722.0, "the locale's order: 3 February 1932"},
      {u"1 2 29", 47120.0, "29 is 2029 in the window 1930-2029"},
      {u"1 2 30", 10960.0, "30 is 1930 in the window 1930-2029"},
      {u"1 2 31", 11325.0, "31 is 1931"},
      {u"3 am 1 2", jan2 + 0.125, "a lone hour before a two-part date"},
      {u"1 2 3 am", jan2 + 0.125, "a lone hour after a two-part date"},
      {u"1.2 3 4", D(kThisYear, 3, 4, 1, 2), "the dotted group is the time, the rest the date"},
      {u"3 4 1.2", D(kThisYear, 3, 4, 1, 2), "the dotted group is the time, the rest the date"},
      {u"1.2.3 4 5", D(kThisYear, 4, 5, 1, 2, 3), "a dotted time with seconds and a two-part date"},
      {u"1.2 3 4 5", 38415.0 + D(1899, 12, 30, 1, 2), "a dotted time and 4 March 2005"},
      {u"1 2 3 4.5", 37623.0 + D(1899, 12, 30, 4, 5), "2 January 2003 and a dotted time"},
      {u"1.2.3 4 5 6", 38812.0 + D(1899, 12, 30, 1, 2, 3), "a dotted time and 5 April 2006"},
      {u"1 2 3 4.5.6", 37623.0 + D(1899, 12, 30, 4, 5, 6), "2 January 2003 and a dotted time"},
      {u"2 January, 1970", 25570.0, "day, month name, comma, year"},
      {u"2 January 1970", 25570.0, "day, month name, year"},
      {u"2 Jan 1970", 25570.0, "abbreviation"},
      {u"2/Jan/1970", 25570.0, "slashes around a name"},
      {u"2-Jan-1970", 25570.0, "dashes around a name"},
      {u"1 2 1970", 25570.0, "blanks"},
      {u"1/2/1970", 25570.0, "slashes"},
      {u"1-2-1970", 25570.0, "dashes"},
      {u"13-1-1970", 25581.0, "13 is no month, and 13 January no year first: day first"},
      {u"1970-1-13", 25581.0, "year first"},
      {u"6/30/2011 01:20:34", 40724.05594907407, "date and time"},
      {u"6/30/2011 01:20:34 AM", 40724.05594907407, "date and time with AM"},
      {u"6/30/2011 01:20:34 PM", 40724.55594907407, "date and time with PM"},
      {u"2013-05-14 02:04:12", 41408.08625000001, "year first with a time"},
      {u"6/30/2011\u30001:20:34", 40724.05594907407, "ideographic space"},
  });
}

TEST(DateParser, RecordedEnglishRefusals) {
  const Locale& l = recorded_en_us();
  expect_no_dates(l, "words", {u"True", u"False"});
  expect_no_dates(l, "a part missing or a sign", {u"0.", u".0", u"-1.1", u"1.1-"});
  expect_no_dates(l, "characters that separate nothing", {u"1;2;3", u"1*2*3", u"1@2@3", u"1#2#3", u"(1:2)", u"<1:2>", u"1|2|3"});
  expect_no_dates(l, "one number", {u"0", u"1"});
  expect_no_dates(l, "a time out of range", {u"0.60", u"24.00", u"0:60", u"24:00"});
  expect_no_dates(l, "a lone hour beside one number", {u"1 2 am", u"1 am 2", u"1 2 am 3"});
  expect_no_dates(l, "a time beside one number", {u"1.5 2", u"1 5.2", u"1.2.3 4"});
  expect_no_dates(l, "no order fits", {u"2 32 3", u"32 49", u"0 49"});
  expect_no_dates(l, "fractions of a second", {u"2013-05-14 02:04:12.017000000"});
  expect_no_dates(l, "under en-US dots separate no date", {u"02.01.1970", u"02.01.1970 00:00:00"});
  expect_no_dates(l, "four or more numbers in a date", {u"1 2 3 4", u"1 2 3 4 5", u"1.2 3 4 5 6", u"1 2 3 4 5.6", u"1 2 3 4 5 6"});
  expect_no_dates(l, "four or more parts in a time", {u"1.2.3.4", u"1.2.3.4.5", u"1.2.3.4 5", u"1.2.3.4.5.6", u"1.2.3.4.5 6",
                                                      u"1.2.3.4 5.6", u"1.2.3.4 5 6", u"1 2.3.4.5", u"1 2.3.4.5.6", u"1 2.3.4.5 6"});
  expect_no_dates(l, "two times", {u"1.2 3.4", u"1.2.3 4.5", u"1.2 3.4.5", u"1.2.3 4.5.6", u"1.2.3 4.5 6", u"1.2 3.4.5.6",
                                   u"1.2 3.4.5 6", u"1.2 3.4 5.6", u"1.2 3 4.5", u"1.2 3 4.5.6", u"1.2 3 4.5 6", u"1.2 3 4 5.6",
                                   u"1 2.3.4 5.6", u"1 2.3 4.5.6", u"1 2 3.4 5.6", u"1 2.3 4.5", u"1.2.3 4 5.6"});
  expect_no_dates(l, "a time inside the date", {u"1 2.3 4", u"1 2.3.4", u"1.2 3.4 5", u"1.2.3 4.5 6", u"1 2.3.4 5", u"1 2.3 4 5",
                                                u"1 2 3.4 5", u"1 2.3.4 5 6", u"1 2 3.4 5 6", u"1 2 3 4.5 6", u"1.2 3.4 5 6"});
  expect_no_dates(l, "a time and a lone hour", {u"1 am 2 3.4", u"1 2 am 3.4", u"1.2 3 am 4", u"1.2 3 4 am", u"1.2.3 4 am 5",
                                                u"1.2.3 4 5 am", u"1.2 3 am 4 5", u"1.2 3 4 am 5", u"1.2 3 4 5 am",
                                                u"1 am 2 3.4.5", u"1 2 am 3.4.5", u"1 am 2 3 4.5", u"1 2 am 3 4.5",
                                                u"1 2 3 am 4.5", u"1 2 am 3 4.5.6", u"1 2 3 am 4.5.6"});
}

// Finnish-style regional settings write both the date and the time with dots.
TEST(DateParser, DotsAsTheLocaleTimeSeparatorToo) {
  REQUIRE_LOCALE(de());
  Locale dots = de();
  dots.long_time_pattern = u"H.mm.ss";
  dots.time_separator = u".";
  expect_cases(dots, {
      {u"5.1.2002", D(2002, 1, 5), "one dotted group is the date"},
      {u"5.1.2002 14.03.09", D(2002, 1, 5, 14, 3, 9), "the second dotted group is the time"},
      {u"5.1.2002 14.03", D(2002, 1, 5, 14, 3), "the second dotted group is the time"},
      {u"2.03 PM", D(1899, 12, 30, 14, 3), "the group before a designator is the time"},
      {u"5.1.2002 2.03 PM", D(2002, 1, 5, 14, 3), "the group before a designator is the time"},
      {u"5.1.2002 14:03", D(2002, 1, 5, 14, 3), "a colon still separates a time"},
      {u"5. Januar 2002 14.03", D(2002, 1, 5, 14, 3), "beside a month name"},
      {u"5.1.2002 14.03 1.1", kNoDate, "three dotted groups"},
      {u"5.1.2002 14.3.9.1", kNoDate, "four parts in the time"},
  });
  Locale en_dots = en_us();
  en_dots.time_separator = u".";
  expect_cases(en_dots, {
      {u"1/5/2002 14.03.09", D(2002, 1, 5, 14, 3, 9), "dots in the time, slashes in the date"},
      {u"1.5.2002", kNoDate, "dots separate no date"},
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
