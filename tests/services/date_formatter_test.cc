#include "platform/services/date_formatter.h"

#include "platform/services/date_parser.h"
#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

// Saturday 5 January 2002, 14:03:09.
const double kSample = 37261.0 + (14 * 3600 + 3 * 60 + 9) / 86400.0;

void expect_format(const Locale& locale, double date, StringView pattern, StringView want, int first_day = 1,
                   int first_week = 1) {
  EXPECT_EQ(u8(format_date_value(date, pattern, locale, first_day, first_week)), u8(want))
      << "pattern \"" << u8(pattern) << "\" on " << date;
}

TEST(DateFormatter, EachTokenInEnglish) {
  struct Case {
    const char16_t* pattern;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"c", u"1/5/2002 2:03:09 PM"},
      {u"d", u"5"},
      {u"dd", u"05"},
      {u"ddd", u"Sat"},
      {u"dddd", u"Saturday"},
      {u"ddddd", u"1/5/2002"},
      {u"dddddd", u"Saturday, January 5, 2002"},
      {u"w", u"7"},
      {u"ww", u"1"},
      {u"m", u"1"},
      {u"mm", u"01"},
      {u"mmm", u"Jan"},
      {u"mmmm", u"January"},
      {u"q", u"1"},
      {u"y", u"5"},
      {u"yy", u"02"},
      {u"yyyy", u"2002"},
      {u"h", u"14"},
      {u"hh", u"14"},
      {u"n", u"3"},
      {u"nn", u"03"},
      {u"s", u"9"},
      {u"ss", u"09"},
      {u"ttttt", u"2:03:09 PM"},
      {u"h AM/PM", u"2 PM"},
      {u"hh:nn am/pm", u"02:03 pm"},
      {u"h A/P", u"2 P"},
      {u"h a/p", u"2 p"},
      {u"h AMPM", u"2 PM"},
      {u"h Am/pM", u"2 pM"},  // the pattern's own letters
      {u"DDDD MMMM YYYY", u"Saturday January 2002"},  // case-blind
  };
  for (const Case& c : cases) expect_format(en_us(), kSample, c.pattern, c.want);
}

TEST(DateFormatter, MonthOrMinuteByContext) {
  struct Case {
    const char16_t* pattern;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"mm/dd/yyyy hh:mm:ss", u"01/05/2002 14:03:09"},  // first mm a month, second after hh
      {u"h:m:s", u"14:3:9"},
      {u"m:ss", u"1:09"},           // a second after it does not make it minutes
      {u"hh \"x\" mm", u"14 x 03"},  // literals between do not count
      {u"hh dd mm", u"14 05 01"},    // a day stands between: the month
      {u"m", u"1"},
      {u"yyyy hh:mm:ss", u"2002 14:03:09"},
      {u"yy hh:mm:ss", u"02 14:03:09"},
      {u"d hh:mm:ss yyyy", u"5 14:03:09 2002"},
      {u"dddd, mmmm d, yyyy hh:mm:ss", u"Saturday, January 5, 2002 14:03:09"},
  };
  for (const Case& c : cases) expect_format(en_us(), kSample, c.pattern, c.want);
}

// Results recorded on an en-US system in a public conformance suite of the pattern formatting, on
// Monday 1 January 1900 12:36 (2.525) unless a row says otherwise.
TEST(DateFormatter, RecordedEnglishPatterns) {
  struct Case {
    double date;
    const char16_t* pattern;
    const char16_t* want;
  };
  const Case cases[] = {
      {2.525, u"am/pm", u"pm"},
      {2.525, u"AM/PM", u"PM"},
      {2.525, u"A/P", u"P"},
      {2.525, u"a/p", u"p"},
      {2.525, u"q", u"1"},
      {2.525, u"d", u"1"},
      {2.525, u"dd", u"01"},
      {2.525, u"ddd", u"Mon"},
      {2.525, u"dddd", u"Monday"},
      {2.525, u"mmm", u"Jan"},
      {2.525, u"mmmm", u"January"},
      {2.525, u"y", u"1"},
      {2.525, u"yy", u"00"},
      {2.525, u"yyy", u"001"},  // yy, then y: the day of the year
      {2.525, u"yyyy", u"1900"},
      {2.525, u"dd mm yyyy hh:mm:ss", u"01 01 1900 12:36:00"},
      {2.525, u"dd mm yyyy mm", u"01 01 1900 01"},
      {2.525, u"dd mm yyyy :mm", u"01 01 1900 :01"},
      {2.525, u"dd mm yyyy hh:mm", u"01 01 1900 12:36"},
      {2.525, u"mm mm", u"01 01"},
      {2.525, u"mm :mm:ss", u"01 :01:00"},  // mm is minutes only right after an hour
      {2.525, u"mm :ss:mm", u"01 :00:01"},
      {2.525, u"hh:mm :ss:mm", u"12:36 :00:01"},
      {2.525, u"hh:dd :mm:mm", u"12:01 :01:01"},
      {2.525, u"dd:hh :mm:mm", u"01:12 :36:01"},
      {2.525, u"hh :mm:mm", u"12 :36:01"},
      {2.525, u"dd :mm:mm", u"01 :01:01"},
      {2.525, u"dd :mm:nn", u"01 :01:36"},
      {2.725, u"hh:nn:ss A/P", u"05:24:00 P"},
      {40531.0, u"dddd", u"Sunday"},
      {40531.0, u"ddd", u"Sun"},
      {2.525, u"short time", u"12:36"},
      {2.525, u"medium time", u"12:36 PM"},
      {2.525, u"long time", u"12:36:00 PM"},
  };
  for (const Case& c : cases) expect_format(en_us(), c.date, c.pattern, c.want);
  // "w" of Saturday 30 December 1899 with each first day of the week.
  for (int first = 1; first <= 7; ++first) expect_format(en_us(), 0.0, u"w", number_text(8 - first), first);
  // Numeric text is a day count.
  ScopedLocale pin(en_us());
  EXPECT_EQ(u8(format_date(u"39697.11"_v, u"hh:mm")), "02:38");
  EXPECT_EQ(u8(format_date(u"39697.11"_v, u"mm-dd-yy")), "09-06-08");
  EXPECT_EQ(error_of([] { format_date(u"3e6"_v, u"d"); }), DISP_E_OVERFLOW);
}

TEST(DateFormatter, LiteralsAndOtherCharacters) {
  expect_format(en_us(), kSample, u"\"Day\" d", u"Day 5");
  expect_format(en_us(), kSample, u"\\d\\a\\y d", u"day 5");
  expect_format(en_us(), kSample, u"x-z_#", u"x-z_#");
  expect_format(en_us(), kSample, u"\"unclosed", u"unclosed");
  expect_format(en_us(), kSample, u"d\\", u"5");
  expect_format(en_us(), kSample, u"dddddddd", u"Saturday, January 5, 200205");  // six, then two more
  expect_format(en_us(), kSample, u"tt", u"tt");
}

TEST(DateFormatter, NamedFormats) {
  struct Case {
    const char16_t* pattern;
    const char16_t* want;
  };
  const Case cases[] = {
      {u"General Date", u"1/5/2002 2:03:09 PM"},
      {u"", u"1/5/2002 2:03:09 PM"},
      {u"Long Date", u"Saturday, January 5, 2002"},
      {u"Medium Date", u"05-Jan-02"},
      {u"Short Date", u"1/5/2002"},
      {u"short date", u"1/5/2002"},
      {u"Long Time", u"2:03:09 PM"},
      {u"Medium Time", u"02:03 PM"},
      {u"Short Time", u"14:03"},
      {u"Short Date ", u"914ort 5ate "},  // not a name: seconds, hour, "ort ", day, "ate "
  };
  for (const Case& c : cases) expect_format(en_us(), kSample, c.pattern, c.want);
  expect_format(en_us(), D(2002, 3, 15), u"Short Date", u"3/15/2002");
}

TEST(DateFormatter, GeneralDateOmitsMidnightAndDayZero) {
  expect_format(en_us(), D(2002, 1, 5), u"c", u"1/5/2002");
  expect_format(en_us(), D(1899, 12, 30, 14, 3, 9), u"c", u"2:03:09 PM");
  expect_format(en_us(), 0.0, u"c", u"12:00:00 AM");
  expect_format(en_us(), -1.25, u"c", u"12/29/1899 6:00:00 AM");
  expect_format(en_us(), D(100, 1, 1), u"c", u"1/1/100");
  expect_format(en_us(), D(9999, 12, 31, 23, 59, 59), u"c", u"12/31/9999 11:59:59 PM");
}

TEST(DateFormatter, TimeIsRoundedToTheSecond) {
  expect_format(en_us(), D(2002, 1, 5, 23, 59, 59) + 0.6 / 86400, u"c", u"1/6/2002");
  expect_format(en_us(), D(2002, 1, 5, 10, 0, 0) + 0.4 / 86400, u"hh:nn:ss", u"10:00:00");
}

TEST(DateFormatter, WeekOfYearRules) {
  struct Case {
    double date;
    int first_day, first_week, want;
  };
  const Case cases[] = {
      {D(2000, 1, 1), 1, 1, 1},    // 1 January is in week 1 whatever its weekday
      {D(2000, 1, 2), 1, 1, 2},    // the next Sunday starts week 2
      {D(2000, 12, 31), 1, 1, 54}, // a Sunday closing a leap year that began on a Saturday
      {D(2002, 12, 31), 1, 1, 53},
      {D(2002, 1, 5), 1, 1, 1},
      {D(2002, 1, 6), 1, 1, 2},
      {D(2002, 1, 6), 2, 1, 1},    // weeks from Monday: Sunday 6 January closes week 1
      {D(2002, 1, 6), 0, 0, 2},    // 0 means the system's: Sunday, week of 1 January
      // First week with four days, weeks from Monday: the ISO 8601 weeks.
      {D(2003, 12, 29), 2, 2, 1},  // Monday of 2004-W01
      {D(2004, 12, 31), 2, 2, 53},
      {D(2005, 1, 1), 2, 2, 53},   // still 2004-W53
      {D(2005, 1, 3), 2, 2, 1},
      {D(2008, 12, 29), 2, 2, 1},
      // First full week.
      {D(2005, 1, 1), 2, 3, 52},   // the week of 27 December 2004
      {D(2005, 1, 3), 2, 3, 1},
      {D(2006, 1, 1), 1, 3, 1},    // a Sunday opening a full week
  };
  for (const Case& c : cases) {
    EXPECT_EQ(week_of_year(c.date, c.first_day, c.first_week), c.want)
        << c.date << " first day " << c.first_day << " first week " << c.first_week;
    EXPECT_EQ(format_date_value(c.date, u"ww", en_us(), c.first_day, c.first_week), number_text(c.want));
  }
}

TEST(DateFormatter, WeekdayNumberFromTheFirstDayOfTheWeek) {
  const double saturday = D(2002, 1, 5);
  const int want[] = {7, 7, 6, 5, 4, 3, 2, 1};  // first day 0 (system: Sunday), then 1 (Sunday) to 7
  for (int first = 0; first <= 7; ++first) {
    EXPECT_EQ(format_date_value(saturday, u"w", en_us(), first), number_text(want[first])) << "first day " << first;
  }
}

TEST(DateFormatter, RangeErrors) {
  EXPECT_EQ(error_of([] { format_date_value(kSample, u"w", en_us(), 8); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { format_date_value(kSample, u"w", en_us(), -1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { format_date_value(kSample, u"ww", en_us(), 1, 4); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { format_date_value(3e6, u"d", en_us()); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { format_date_value(-657435.0, u"d", en_us()); }), E_INVALIDARG);
}

TEST(DateFormatter, FormatDateReadsTextNumbersAndDates) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(u8(format_date(Variant::date(kSample), u"dddd")), "Saturday");
  EXPECT_EQ(u8(format_date(u"1/5/2002 14:03:09"_v, u"dddd, mmmm d, yyyy hh:mm:ss")),
            "Saturday, January 5, 2002 14:03:09");
  EXPECT_EQ(u8(format_date(Variant::r8(37261.5), u"d hh")), "5 12");
  EXPECT_EQ(u8(format_date(u"3/15/2002"_v, u"Short Date")), "3/15/2002");
  EXPECT_EQ(error_of([] { format_date(u"not a date"_v, u"d"); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { format_date(Variant::null(), u"d"); }), DISP_E_TYPEMISMATCH);
}

TEST(DateFormatter, French) {
  REQUIRE_LOCALE(fr());
  expect_format(fr(), kSample, u"dddd, mmmm d, yyyy hh:mm:ss", u"samedi, janvier 5, 2002 14:03:09");
  expect_format(fr(), kSample, u"Short Date", u"05/01/2002");
  expect_format(fr(), kSample, u"c", u"05/01/2002 14:03:09");
  expect_format(fr(), kSample, u"ddd mmm", u"sam. janv.");
  expect_format(fr(), kSample, u"Long Date", u"samedi 5 janvier 2002");
  expect_format(fr(), kSample, u"Long Time", u"14:03:09");
  expect_format(fr(), D(1899, 12, 30, 14, 3, 9), u"c", u"14:03:09");
}

TEST(DateFormatter, GermanAndSwedishSeparators) {
  REQUIRE_LOCALE(de());
  REQUIRE_LOCALE(sv());
  expect_format(de(), kSample, u"Short Date", u"05.01.2002");
  expect_format(de(), kSample, u"mm/dd/yyyy hh:mm:ss", u"01.05.2002 14:03:09");  // "/" is the locale's separator
  expect_format(de(), kSample, u"Long Date", u"Samstag, 5. Januar 2002");
  expect_format(de(), D(2002, 3, 1), u"mmmm mmm", u"März Mär");
  expect_format(sv(), kSample, u"Short Date", u"2002-01-05");
  expect_format(sv(), kSample, u"c", u"2002-01-05 14:03:09");
}

// Patterns are kept cut per thread; many different ones in a row, each walking the locale's own
// patterns from inside its walk, must neither mix up nor lose their tokens.
TEST(DateFormatter, ManyDistinctPatternsInARow) {
  REQUIRE_LOCALE(fr());
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 40; ++i) {
      const String suffix = number_text(i);
      expect_format(en_us(), kSample, u"c " + suffix, u"1/5/2002 2:03:09 PM " + suffix);
      expect_format(fr(), kSample, u"ddddd ttttt " + suffix, u"05/01/2002 14:03:09 " + suffix);
    }
  }
  const String long_pattern(300, u'd');  // longer than any kept pattern
  EXPECT_EQ(format_date_value(kSample, long_pattern, en_us()).substr(0, 25), u"Saturday, January 5, 2002");
}

// The output is written into a fixed buffer first: text longer than it (a long pattern, or long
// names of a locale) moves on to the heap whole, wherever in the pattern the buffer runs out.
TEST(DateFormatter, OutputLongerThanTheBuffer) {
  const auto repeated = [](StringView piece, int times) {
    String out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const auto with_saturday = [](String name) {
    Locale l = en_us();
    l.day_names[6] = std::move(name);
    l.month_names[0] = u"J";
    l.time_separator = u" : ";
    return l;
  };
  const Locale long_names = with_saturday(repeated(u"Sat", 70));  // longer than the buffer
  const Locale near_full = with_saturday(repeated(u"Sat", 49));   // fits, but what follows does not
  struct Case {
    const Locale* locale;
    String pattern;
    String want;
  };
  const Case cases[] = {
      // too long a pattern to keep (its program is made for the call)
      {&en_us(), repeated(u"dddd, mmmm d yyyy - ", 20), repeated(u"Saturday, January 5 2002 - ", 20)},
      // kept, with many short literals and numbers
      {&en_us(), repeated(u"d/m h:nn ", 12), repeated(u"5/1 14:03 ", 12)},
      // a name longer than the buffer, before and after numbers and literals
      {&long_names, u"hh:nn dddd mmmm d, yyyy ss", u"14 : 03 " + long_names.day_names[6] + u" J 5, 2002 09"},
      {&long_names, u"dddd dddd", long_names.day_names[6] + u" " + long_names.day_names[6]},
      {&near_full, u"hh:nn dddd mmmm d, yyyy ss", u"14 : 03 " + near_full.day_names[6] + u" J 5, 2002 09"},
  };
  for (const Case& c : cases) expect_format(*c.locale, kSample, c.pattern, c.want);
}

// Format, then parse: each locale reads back what it writes.
TEST(DateFormatter, RoundTripsThroughTheParser) {
  const Locale* locales[] = {&en_us(), &fr(), &de(), &sv()};
  const double dates[] = {kSample, D(1999, 12, 31, 23, 59, 59), D(2000, 2, 29), D(1950, 1, 1, 0, 0, 1),
                          D(2049, 12, 31, 12), D(100, 1, 1, 1), D(9999, 12, 31), D(1899, 12, 29, 6), D(2002, 11, 3, 7, 8, 9)};
  for (const Locale* l : locales) {
    for (double d : dates) {
      for (const char16_t* pattern : {u"General Date", u"Long Date", u"dddd dd mmmm yyyy hh:nn:ss"}) {
        const String text = format_date_value(d, pattern, *l);
        const std::optional<double> back = try_parse_date(text, *l, 2002);
        ASSERT_TRUE(back) << l->name << ": \"" << u8(text) << "\"";
        const bool dates_only = StringView(pattern).ends_with(u"Date") && StringView(pattern) != u"General Date";
        EXPECT_NEAR(*back, dates_only ? static_cast<double>(day_number_of(d)) : d, 1e-8)
            << l->name << ": \"" << u8(text) << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace tavrelle
