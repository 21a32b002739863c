// DateTimeToGMT, GMTToDateTime and the text procedures of the reader.
#include "date/http_date_text.h"
#include "date_tools_fixture.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/text.h"

namespace tavrelle::date {
namespace {

using testing_support::component_failure;
using testing_support::Failure;
using testing_support::failure_of;
using testing_support::make;
using testing_support::NelvoDateTest;
using testing_support::show;

// Both helper groups assert the return code themselves, so a test that merely compares what write
// or read returns also checks that the call succeeded. The double returned by read is the date
// serial in which day zero is 0.0 and hours are fractions of a day.
class HttpDatesTest : public NelvoDateTest {
 protected:
  String write(Variant value, StringView layout) {
    // DateTimeToGMT upper-cases the layout name in the caller's string, hence a String copy of the
    // view instead of the literal itself.
    String format(layout), result;
    EXPECT_EQ(date().DateTimeToGMT(&value, &format, &result), S_OK) << utf8(layout);
    return result;
  }
  // Reads `text` and leaves the reworked text in it.
  double read(String& text) {
    // Starting from -1 rather than 0 keeps a call that wrote nothing apart from the valid answer
    // for empty text, which is 0.0.
    double result = -1;
    EXPECT_EQ(date().GMTToDateTime(&text, &result), S_OK) << utf8(text);
    return result;
  }
  // For literals and other views: the reworked text is dropped with the copy. A test that wants to
  // see what the reader left behind must pass a String variable, which selects the overload above.
  double read(StringView text) {
    String copy(text);
    return read(copy);
  }
  // Takes the text by reference because a refused read still reworks it, and callers compare what
  // remains. The -1 must survive: a failing GMTToDateTime may not write its result.
  Failure read_failure(String& text) {
    double result = -1;
    Failure f = failure_of(date().GMTToDateTime(&text, &result));
    EXPECT_EQ(result, -1);
    return f;
  }

  // A Sunday with a one-digit day and a one-digit hour, so that padding, or its absence, is
  // visible in each layout.
  const double nov6 = make(1994, 11, 6, 8, 49, 37);
};

TEST_F(HttpDatesTest, WritesTheThreeLayouts) {
  EXPECT_EQ(write(Variant::date(nov6), u"RFC1123"), u"Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(write(Variant::date(nov6), u"RFC850"), u"Sunday, 06-Nov-94 08:49:37 GMT");
  // The written ASCTIME day is neither zero-filled nor blank-filled: "Nov 6" with a single blank.
  // The reader tests below accept this form as well as the one with two blanks.
  EXPECT_EQ(write(Variant::date(nov6), u"ASCTIME"), u"Sun Nov 6 08:49:37 1994");
  EXPECT_EQ(write(Variant::date(make(2002, 6, 15, 23, 5, 0)), u"ASCTIME"), u"Sat Jun 15 23:05:00 2002");
  EXPECT_EQ(write(Variant::date(make(2002, 6, 15)), u"RFC1123"), u"Sat, 15 Jun 2002 00:00:00 GMT");
  // Text is accepted as a date too, and 8:49:37 PM has to come out on the 24-hour clock as
  // 20:49:37.
  EXPECT_EQ(write(u"11/6/1994 8:49:37 PM"_v, u"RFC1123"), u"Sun, 06 Nov 1994 20:49:37 GMT");
}

// The layouts as the date formatter's pieces compose them.
String composed_layout(double date, StringView layout) {
  static constexpr StringView kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  static constexpr StringView kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                           u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  const Variant v = Variant::date(date);
  // "w" numbers the days from 1 for Sunday, so 6 November 1994 gives 1 and index 0. Asking the
  // formatter for the weekday, instead of computing it from the serial, lets a time that rounds up
  // to midnight carry into the name as it does into the day number.
  const String day(kDays[std::stoi(utf8(format_date(v, u"w"))) - 1]);
  // A lone "m" is the month, counted from 1, whereas the mm that follows hh in the patterns below
  // gives minutes.
  const String month(kMonths[std::stoi(utf8(format_date(v, u"m"))) - 1]);
  if (layout == u"RFC1123")
    return day.substr(0, 3) + u", " + format_date(v, u"dd") + u" " + month + u" " + format_date(v, u"yyyy hh:mm:ss") + u" GMT";
  if (layout == u"RFC850")
    return day + u", " + format_date(v, u"dd") + u"-" + month + u"-" + format_date(v, u"yy hh:mm:ss") + u" GMT";
  // Any name other than the two tested above ends here, so callers must pass one of the three
  // layouts in upper case; a misspelt one would be composed as ASCTIME without complaint.
  return day.substr(0, 3) + u" " + month + u" " + format_date(v, u"d hh:mm:ss yyyy");
}

// Compares DateTimeToGMT with an independent composition from format_date pieces, over a grid of
// dates and four locales. ASSERT stops at the first difference, as one wrong rule would otherwise
// repeat through thousands of combinations.
TEST_F(HttpDatesTest, WritesWhatTheFormattersPiecesCompose) {
  const Locale french = Locale::from_posix("fr_FR.UTF-8");
  const Locale swedish = Locale::from_posix("sv_SE.UTF-8");
  Locale dotted = Locale::built_in_en_us();
  // English in everything but the time separator. Whatever the formatter makes of the colon in
  // hh:mm:ss under this locale, the writer has to produce the same.
  dotted.time_separator = u".";
  for (const Locale* locale : std::initializer_list<const Locale*>{&Locale::built_in_en_us(), &french, &swedish, &dotted}) {
    ScopedLocale pinned(*locale);
    // A step of 101 moves the century and the last two digits together: 100, 201, 302 and so on up
    // to 9998. The two-digit year of RFC850 thereby runs from 00 to 98.
    for (int year = 100; year <= 9999; year += 101) {
      for (int month = 1; month <= 12; month += 5) {
        // Times that round up to the next day, before and after day zero, included.
        for (double date : {make(year, month, 1), make(year, month, 28, 23, 59, 59, 600), make(year, month, 9, 12, 0, 0, 499),
                            make(year, month, 10, 7, 5, 3)}) {
          for (StringView layout : {u"RFC1123", u"RFC850", u"ASCTIME"})
            ASSERT_EQ(write(Variant::date(date), layout), composed_layout(date, layout))
                << locale->name << " " << show(date) << " " << utf8(layout);
        }
      }
    }
  }
}

TEST_F(HttpDatesTest, DatesTheFormatterRefusesRaiseItsError) {
  Variant late = Variant::date(make(9999, 12, 31, 23, 59, 59, 700));  // rounds into the year 10000
  String format = u"rfc1123", result;
  EXPECT_EQ(date().DateTimeToGMT(&late, &format, &result), E_INVALIDARG);
  // An unknown layout with the same date still yields the formatter's E_INVALIDARG, so the date is
  // formatted before the name is judged. The name has been upper-cased by then, which fixes the
  // order: upper-case, format, compare the name.
  format = u"nonsense";
  EXPECT_EQ(date().DateTimeToGMT(&late, &format, &result), E_INVALIDARG);
  EXPECT_EQ(format, u"NONSENSE");
}

TEST_F(HttpDatesTest, NamesStayEnglishUnderAnotherLocale) {
  const Locale french = Locale::from_posix("fr_FR.UTF-8");
  // The locale object is declared before the pin built from it, so it is destroyed after the pin.
  ScopedLocale pinned(french);
  EXPECT_EQ(write(Variant::date(nov6), u"RFC1123"), u"Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(write(Variant::date(nov6), u"RFC850"), u"Sunday, 06-Nov-94 08:49:37 GMT");
}

TEST_F(HttpDatesTest, LayoutNameIsUpperCasedInPlaceEvenWhenRefused) {
  Variant value = Variant::date(nov6);
  String format = u"rfc1123", result;
  ASSERT_EQ(date().DateTimeToGMT(&value, &format, &result), S_OK);
  EXPECT_EQ(format, u"RFC1123");
  EXPECT_EQ(value.as_date(), nov6);

  // Names are compared whole after upper-casing: a blank inside, before or after makes the name
  // unknown, and the empty name is refused like any other.
  for (StringView refused : {u"rfc 1123", u" RFC1123", u"RFC1123 ", u"", u"iso8601"}) {
    // Set afresh on each turn because the call rewrites the string, even when it refuses it.
    format = String(refused);
    const String upper = upper_text(refused);
    EXPECT_EQ(failure_of(date().DateTimeToGMT(&value, &format, &result)),
              component_failure(0x80040001, u"DateTimeToGMT", upper + u" is not a valid GMT format"));
    EXPECT_EQ(format, upper);
  }
}

// The name staying in lower case is the evidence here: the is-date check returns before the
// upper-casing that the previous test sees on every refused name.
TEST_F(HttpDatesTest, DateIsCheckedBeforeTheLayoutName) {
  Variant value = u"someday"_v;
  String format = u"rfc1123", result = u"untouched";
  EXPECT_EQ(failure_of(date().DateTimeToGMT(&value, &format, &result)),
            component_failure(0x80040001, u"DateTimeToGMT", u"someday is not a valid date"));
  EXPECT_EQ(format, u"rfc1123");
  EXPECT_EQ(result, u"untouched");
}

TEST_F(HttpDatesTest, ReadsRealHeadersInEveryLayoutAndLetterCase) {
  const StringView headers[] = {
      u"Sun, 06 Nov 1994 08:49:37 GMT",
      u"sun, 06 nov 1994 08:49:37 gmt",
      u"SUN, 06 NOV 1994 08:49:37 GMT",
      u"  Sun, 06 Nov 1994 08:49:37 GMT  ",
      u"Sun, 06 Nov 1994 08:49:37 GMT; length=1234",
      u"Sunday, 06-Nov-94 08:49:37 GMT",
      u"sUNDAY, 06-nOV-94 08:49:37 gmt",
      u"Sun Nov  6 08:49:37 1994",
      u"sun nov  6 08:49:37 1994",
      u"Sun Nov 6 08:49:37 1994",
  };
  // All these headers mean the same instant. They vary letter case, outer blanks, a trailing
  // parameter after the semicolon, the two-digit year 94 and one or two blanks before the asctime
  // day. Comparing the shown texts prints readable dates on a mismatch.
  for (StringView header : headers) {
    const double d = read(header);
    EXPECT_EQ(show(d), show(nov6)) << utf8(header);
  }
}

TEST_F(HttpDatesTest, ReadsHeadersSeenInTheWild) {
  struct Case {
    StringView header;
    double expected;
  } cases[] = {
      {u"Wed, 21 Oct 2015 07:28:00 GMT", make(2015, 10, 21, 7, 28, 0)},
      {u"Thu, 01 Jan 1970 00:00:00 GMT", make(1970, 1, 1)},
      {u"Tue, 29 Feb 2000 23:59:59 GMT", make(2000, 2, 29, 23, 59, 59)},
      {u"Thursday, 01-Jan-70 00:00:01 GMT", make(1970, 1, 1, 0, 0, 1)},
      {u"Fri Dec 31 23:59:59 1999", make(1999, 12, 31, 23, 59, 59)},
      {u"Mon Jan  1 00:00:00 1900", make(1900, 1, 1)},
      {u"Fri, 29 Dec 1899 06:00:00 GMT", make(1899, 12, 29, 6)},
      // Day zero, whose date-to-text is the time alone.
      {u"Sat, 30 Dec 1899 12:00:00 GMT", make(1899, 12, 30, 12)},
      {u"Sat Dec 30 00:00:01 1899", make(1899, 12, 30, 0, 0, 1)},
  };
  // The 1899 rows guard the sign rule of serials before day zero. 29 December 06:00 is -1.25,
  // since the time counts away from zero; adding the parts plainly would give -1 + 0.25 = -0.75,
  // which is 18:00 on 30 December.
  for (const Case& c : cases) EXPECT_EQ(show(read(c.header)), show(c.expected)) << utf8(c.header);
}

TEST_F(HttpDatesTest, KeepsTheCenturyUnderATwoDigitYearShortDate) {
  Locale two_digit_years = Locale::built_in_en_us();
  // With this pattern a date turned into text and back would lose its century: 1920 would pass
  // through as 20 and 2150 as 50. The reader must therefore return the year of the header whatever
  // the locale's short date looks like.
  two_digit_years.short_date_pattern = u"M/d/yy";
  ScopedLocale pinned(two_digit_years);
  EXPECT_EQ(show(read(u"Thu, 01 Jan 1920 10:00:00 GMT")), show(make(1920, 1, 1, 10)));
  EXPECT_EQ(show(read(u"Thu Jan  1 10:00:00 1920")), show(make(1920, 1, 1, 10)));
  EXPECT_EQ(show(read(u"Sat, 01 Jan 2150 10:00:00 GMT")), show(make(2150, 1, 1, 10)));
}

TEST_F(HttpDatesTest, ReworksTheTextInPlace) {
  struct Case {
    StringView header;
    StringView left;
  } cases[] = {
      {u"Sun, 06 Nov 1994 08:49:37 GMT", u"06/11/1994"},
      {u"Sun, 06 Nov 1994 08:49:37 GMT; length=1234", u"06/11/1994"},
      {u"Sunday, 06-Nov-94 08:49:37 GMT", u"06/11/94"},
      {u"Sun Nov  6 08:49:37 1994", u"1994"},
      {u"   ", u""},
  };
  // What is left shows how far the reader cut the text down. The comma layouts end as
  // day/month/year with the month name turned into a number and the time gone, and the year keeps
  // the digits it came with, 1994 or 94. The asctime layout consumes its fields from the front, so
  // just the year remains.
  for (const Case& c : cases) {
    String text(c.header);
    read(text);
    EXPECT_EQ(text, c.left) << utf8(c.header);
  }
}

// Empty or blank text is a success with serial 0, not a refusal.
TEST_F(HttpDatesTest, EmptyTextIsDayZero) {
  EXPECT_EQ(read(u""), 0.0);
  EXPECT_EQ(read(u"    "), 0.0);
}

TEST_F(HttpDatesTest, RefusalsCarryTheTextReachedOrTheInput) {
  // Two kinds of refusal are told apart. When an asctime field can't be recognised, the
  // description quotes the text still unread at that point, for example from FOO onwards. When the
  // fields are readable but make no real day, such as 31 February, it quotes the whole input in
  // upper case, while the string itself holds the reworked rest.
  struct Case {
    StringView header;
    StringView description;
    StringView left;
  } cases[] = {
      {u"Sun Foo  6 08:49:37 1994", u"FOO  6 08:49:37 1994 is not a valid GMT format", u"FOO  6 08:49:37 1994"},
      {u"Sun Nov xx 08:49:37 1994", u"XX 08:49:37 1994 is not a valid GMT format", u"XX 08:49:37 1994"},
      {u"Sun Feb 31 08:49:37 1994", u"SUN FEB 31 08:49:37 1994 is not a valid date", u"1994"},
      {u"Sun, 31 Feb 1994 08:49:37 GMT", u"SUN, 31 FEB 1994 08:49:37 GMT is not a valid date", u"31/02/1994"},
      {u"sun, 31 feb 1994 08:49:37 gmt; x=1", u"SUN, 31 FEB 1994 08:49:37 GMT; X=1 is not a valid date", u"31/02/1994"},
      {u"Sunday, 31-Feb-94 08:49:37 GMT", u"SUNDAY, 31-FEB-94 08:49:37 GMT is not a valid date", u"31/02/94"},
      // No comma: read as asctime, whose month would follow the first three characters.
      {u"1994-11-06", u"4-11-06 is not a valid GMT format", u"4-11-06"},
  };
  for (const Case& c : cases) {
    String text(c.header);
    // Must run before the comparison of the text, because this call is what reworks it. The reader
    // reports 0x80040002, where the writer's refusals carry 0x80040001.
    EXPECT_EQ(read_failure(text), component_failure(0x80040002, u"GMTToDateTime", c.description)) << utf8(c.header);
    EXPECT_EQ(text, c.left) << utf8(c.header);
  }
}

TEST_F(HttpDatesTest, UnreadableFieldsEndWithThePlatformsError) {
  const StringView headers[] = {
      u"Sun, 06 Nov 1994 08:99:37 GMT",  // no time
      u"Sun,06-Nov-1994",                // no blank before the time
      u"Sun, 6 Nov 1994 08:49:37 GMT",   // characters 1 and 2 are "6/"
  };
  for (StringView header : headers) {
    String text(header);
    // Just the number is compared: these inputs end in the platform's type mismatch instead of the
    // component's own failure. The third header shows that the comma layouts need a two-digit day,
    // although the asctime layout accepts a single digit.
    EXPECT_EQ(read_failure(text).number, DISP_E_TYPEMISMATCH) << utf8(header);
  }
}

struct RoundTripCase {
  const char* locale;  // a POSIX locale name, or null for the built-in English
  StringView layout;
};

// Deriving from the fixture as well as the parameter interface keeps write and read available to
// the parameterised test.
class HttpDatesRoundTrip : public HttpDatesTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(HttpDatesRoundTrip, ReadsBackWhatItWrites) {
  const Locale locale = GetParam().locale ? Locale::from_posix(GetParam().locale) : Locale::built_in_en_us();
  ScopedLocale pinned(locale);
  int checked = 0;
  // Visits every year from 1890 to 2111 and steps by 89 elsewhere. From 1000 ten steps land
  // exactly on 1890; after 2111 comes 2200, and the last year is 9943. That makes 320 years.
  for (int year = 1000; year <= 9999; year += year < 1890 || year > 2110 ? 89 : 1) {
    for (int month = 1; month <= 12; ++month) {
      // Adding month / 8 flips the parity from August on: July gives 7 and August 8 + 1 = 9, both
      // odd and so 31 days, while September gives 10 and 30 days. February adds one day in
      // Gregorian leap years.
      const int last_day = month == 2 ? 28 + (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
                                      : 30 + ((month + month / 8) % 2);
      for (int day : {1, 9, 10, 28, last_day}) {
        // Derives a varied but repeatable time from the date. For 1 January 1000, n is 12002,
        // which gives 02:14:26.
        const int n = year * 12 + month + day;
        const double d = make(year, month, day, n % 24, n * 7 % 60, n * 13 % 60);
        String text = write(Variant::date(d), GetParam().layout);
        const double back = read(text);
        ASSERT_EQ(show(back), show(d)) << utf8(text);
        ++checked;
      }
    }
  }
  // Guards against a loop that hardly runs. The grid above yields 320 * 12 * 5 = 19200 checks; a
  // change to the year steps must stay above this floor or adjust it.
  EXPECT_GT(checked, 10000);
}

// RFC850 is not among the layouts: its two-digit year can't bring back years from 1000 to 9999.
INSTANTIATE_TEST_SUITE_P(Layouts, HttpDatesRoundTrip,
                         ::testing::Values(RoundTripCase{nullptr, u"RFC1123"}, RoundTripCase{nullptr, u"ASCTIME"},
                                           RoundTripCase{"fr_FR.UTF-8", u"RFC1123"},
                                           RoundTripCase{"fr_FR.UTF-8", u"ASCTIME"},
                                           RoundTripCase{"sv_SE.UTF-8", u"RFC1123"},
                                           RoundTripCase{"de_DE.UTF-8", u"ASCTIME"}),
                         [](const auto& info) {
                           // Keeps "fr_FR" of "fr_FR.UTF-8", because GoogleTest accepts just
                           // letters, digits and underscores in a test name. Locale and layout
                           // together must stay unique across the list.
                           std::string name = info.param.locale ? std::string(info.param.locale, 5) : "en_US";
                           return name + "_" + utf8(info.param.layout);
                         });

// The reader answers the is-date test of day, month and year itself when they make a real date,
// counting on the date parser to accept every such date written as the reader rebuilds it.
TEST(HttpDateText, TheParserAcceptsEveryRealDayAsTheReaderRebuildsIt) {
  const Locale french = Locale::from_posix("fr_FR.UTF-8");
  const Locale german = Locale::from_posix("de_DE.UTF-8");
  const Locale swedish = Locale::from_posix("sv_SE.UTF-8");
  for (const Locale* locale : std::initializer_list<const Locale*>{&Locale::built_in_en_us(), &french, &german, &swedish}) {
    for (int year : {1000, 1899, 1900, 1950, 1994, 2000, 2049, 2050, 9999}) {
      // These hundred years contain each two-digit ending once, so 94 stands for 1994 and 49 for
      // 2049. Outside them the short spelling is not tried.
      const bool two_digits = year >= 1950 && year <= 2049;
      for (int month = 1; month <= 12; ++month) {
        for (int day = 1; day <= 31; ++day) {
          // Lets the day loop run to 31 for each month: combinations such as 31 April make no date
          // and are skipped.
          if (!date_from_parts({year, month, day, 0, 0, 0, 0})) continue;
          char padded[16], unpadded[32], short_year[16];
          std::snprintf(padded, sizeof padded, "%02d/%02d/%04d", day, month, year);
          std::snprintf(unpadded, sizeof unpadded, "%d/%d/%04d 23:59:59", day, month, year);
          std::snprintf(short_year, sizeof short_year, "%02d/%02d/%02d", day, month, year % 100);
          // Acceptance is all that is asserted, not the date obtained, because the text is
          // day-first whatever order the locale uses. If the parser began to refuse one of these
          // spellings, the reader's own shortcut would no longer agree with it.
          ASSERT_TRUE(try_parse_date(utf16(padded), *locale, 2002)) << locale->name << " " << padded;
          ASSERT_TRUE(try_parse_date(utf16(unpadded), *locale, 2002)) << locale->name << " " << unpadded;
          if (two_digits) {
            ASSERT_TRUE(try_parse_date(utf16(short_year), *locale, 2002)) << locale->name << " " << short_year;
          }
        }
      }
    }
  }
}

TEST(HttpDateText, FindLastPosCountsAtMostTwentyOccurrences) {
  using http_date_text::FindLastPos;
  // Positions count from 1, so the second semicolon of "a;b;c" is at 4, and 0 means not found. The
  // last argument chooses the comparison: 1 ignores letter case, 0 respects it.
  EXPECT_EQ(FindLastPos(1, u"a;b;c", u";", 1), 4);
  EXPECT_EQ(FindLastPos(1, u"abc", u";", 1), 0);
  EXPECT_EQ(FindLastPos(1, u"xGmTyGMT", u"gmt", 1), 6);
  EXPECT_EQ(FindLastPos(1, u"xGmTyGMT", u"gmt", 0), 0);
  EXPECT_EQ(FindLastPos(1, String(20, u';'), u";", 1), 20);
  // The search stops after twenty hits, so 25 semicolons still give 20 and not the true last
  // position.
  EXPECT_EQ(FindLastPos(1, String(25, u';'), u";", 1), 20);
}

TEST(HttpDateText, ReplaceAllAndMonthNames) {
  using http_date_text::MonthNamesToNumbers;
  using http_date_text::ReplaceAll;
  EXPECT_EQ(ReplaceAll(u"06-NOV-94", u"-", u"/"), u"06/NOV/94");
  EXPECT_EQ(ReplaceAll(u"a--b", u"--", u""), u"ab");
  // ReplaceAll respects letter case and leaves the capital A alone.
  EXPECT_EQ(ReplaceAll(u"aAa", u"a", u"b"), u"bAb");
  String text = u"06/nov/94";
  EXPECT_EQ(MonthNamesToNumbers(text), u"06/11/94");
  // The argument is upper-cased in place but keeps its month name; the numbers appear in the
  // returned text alone.
  EXPECT_EQ(text, u"06/NOV/94");
  String all = u"jan feb mar apr may jun jul aug sep oct nov dec";
  EXPECT_EQ(MonthNamesToNumbers(all), u"01 02 03 04 05 06 07 08 09 10 11 12");
}

}  // namespace
}  // namespace tavrelle::date
