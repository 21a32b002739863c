// NelvoDate's conversion and naming members: text to date, date to text, weekday and month names,
// week numbers, and the refusals of each, under a pinned clock and locale.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "date/nelvo_date.h"
#include "platform/automation/late_bound.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace tavrelle::date {
namespace {

using component::_NelvoDate;

double date_of(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return date_from_parts({year, month, day, hour, minute, second}).value();
}

const Locale& french() {
  static const Locale locale = Locale::from_posix("fr_FR.UTF-8");
  return locale;
}

struct Refusal {
  HResult number;
  String source;
  String description;
  friend bool operator==(const Refusal&, const Refusal&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Refusal& r) {
    return os << std::hex << "0x" << static_cast<std::uint32_t>(r.number) << std::dec << " " << utf8(r.source)
              << ": \"" << utf8(r.description) << "\"";
  }
};

// What a failed dual-interface call left for its caller.
Refusal refusal_of(HResult hr) {
  std::optional<ErrorInfo> info = take_error_info();
  return {hr, info ? info->source : u"(no error info)", info ? info->description : u""};
}

// For failure messages: the description a failed call left.
std::string last_error() {
  std::optional<ErrorInfo> info = take_error_info();
  return info ? utf8(info->source + u": " + info->description) : "(no error info)";
}

constexpr HResult kNotADateNumber = hresult(0x80040001);
constexpr HResult kOutOfRangeNumber = hresult(0x80040003);

class ConversionTest : public ::testing::Test {
 protected:
  FixedClock clock_{date_of(2004, 6, 16, 10, 30)};  // a Wednesday
  ScopedClock pinned_clock_{clock_};
  ScopedLocale pinned_locale_{Locale::built_in_en_us()};
  ComPtr<_NelvoDate> date_ = ComPtr<_NelvoDate>::adopt(NelvoDate::create());

  String format(Variant value, String pattern) {
    String result;
    EXPECT_EQ(date_->FormatDateTime(&value, &pattern, &result), S_OK) << last_error();
    return result;
  }
};

TEST_F(ConversionTest, StrToDateTimeReadsTextByTheServerLocale) {
  struct Case {
    const Locale& locale;
    String text;
    double want;
  };
  const Case cases[] = {
      {Locale::built_in_en_us(), u"1/5/2002", date_of(2002, 1, 5)},
      {Locale::built_in_en_us(), u"1/5/2002 14:03:09", date_of(2002, 1, 5, 14, 3, 9)},
      {Locale::built_in_en_us(), u"January 5, 2002", date_of(2002, 1, 5)},
      {Locale::built_in_en_us(), u"13/1/2002", date_of(2002, 1, 13)},
      {french(), u"5/1/2002", date_of(2002, 1, 5)},
      {french(), u"5/1/2002 14:03:09", date_of(2002, 1, 5, 14, 3, 9)},
      {french(), u"5 janvier 2002", date_of(2002, 1, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name + " " + utf8(c.text));
    ScopedLocale locale(c.locale);
    String text = c.text;
    double result = -1;
    ASSERT_EQ(date_->StrToDateTime(&text, &result), S_OK) << last_error();
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ConversionTest, StrToDateTimeRefusesTextThatIsNoDate) {
  for (String text : {String(u"abc"), String(u""), String(u"2/30/2002")}) {
    SCOPED_TRACE(utf8(text));
    double result = -1;
    EXPECT_EQ(refusal_of(date_->StrToDateTime(&text, &result)),
              (Refusal{kNotADateNumber, u"StrToDateTime", text + u" is not a valid date"}));
    EXPECT_EQ(result, -1);
  }
}

// The four members that take vDate refuse the same inputs, each under its own name, before doing
// anything, and leave the argument as it was.
TEST_F(ConversionTest, DateMembersRefuseWhatIsNoDateUnderTheirOwnName) {
  struct Member {
    const char16_t* name;
    std::function<HResult(_NelvoDate&, Variant*)> call;
  };
  const Member members[] = {
      {u"FormatDateTime",
       [](_NelvoDate& d, Variant* v) {
         String pattern = u"yyyy";
         String out;
         return d.FormatDateTime(v, &pattern, &out);
       }},
      {u"GetDayNameFromDate",
       [](_NelvoDate& d, Variant* v) {
         String out;
         return d.GetDayNameFromDate(v, &out);
       }},
      {u"GetMonthNameFromDate",
       [](_NelvoDate& d, Variant* v) {
         String out;
         return d.GetMonthNameFromDate(v, &out);
       }},
      {u"GetWeekNumber",
       [](_NelvoDate& d, Variant* v) {
         std::int16_t out = 0;
         return d.GetWeekNumber(v, &out);
       }},
  };
  struct Input {
    Variant value;
    String description;
  };
  const Input inputs[] = {
      {u"abc"_v, u"abc is not a valid date"},
      {u""_v, u" is not a valid date"},
      {Variant::i4(37000), u"37000 is not a valid date"},  // a number is no date here
      {Variant::r8(37000.5), u"37000.5 is not a valid date"},
      {Variant::null(), u" is not a valid date"},
      {Variant(), u" is not a valid date"},
      {u"13/45/2002"_v, u"13/45/2002 is not a valid date"},
  };
  for (const Member& m : members) {
    for (const Input& in : inputs) {
      SCOPED_TRACE(utf8(m.name) + " of \"" + utf8(in.description) + "\"");
      Variant argument = in.value;
      EXPECT_EQ(refusal_of(m.call(*date_, &argument)), (Refusal{kNotADateNumber, m.name, in.description}));
      EXPECT_TRUE(argument.same_as(in.value));
    }
  }
}

TEST_F(ConversionTest, FormatDateTimeHandsThePatternToTheFormatterUntouched) {
  struct Case {
    const Locale& locale;
    Variant value;
    String pattern;
    String want;
  };
  const Case cases[] = {
      {Locale::built_in_en_us(), u"1/5/2002 14:03:09"_v, u"dddd, mmmm d, yyyy hh:mm:ss",
       u"Saturday, January 5, 2002 14:03:09"},
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 1, 5, 14, 3, 9)), u"yyyy-mm-dd", u"2002-01-05"},
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 1, 5, 14, 3, 9)), u"Short Date", u"1/5/2002"},
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 1, 5, 14, 3, 9)), u"", u"1/5/2002 2:03:09 PM"},
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 1, 5)), u"\"day\" d", u"day 5"},
      {french(), u"5/1/2002 14:03:09"_v, u"dddd, mmmm d, yyyy hh:mm:ss", u"samedi, janvier 5, 2002 14:03:09"},
      {french(), Variant::date(date_of(2002, 2, 5)), u"dddd d mmmm yyyy", u"mardi 5 f\u00e9vrier 2002"},
      {french(), Variant::date(date_of(2002, 1, 5, 14, 3, 9)), u"Short Date", u"05/01/2002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name + " \"" + utf8(c.pattern) + "\"");
    ScopedLocale locale(c.locale);
    Variant value = c.value;
    String pattern = c.pattern;
    EXPECT_EQ(format(value, pattern), c.want);
  }
}

TEST_F(ConversionTest, DayAndMonthNamesOfADateFollowTheLocale) {
  struct Case {
    const Locale& locale;
    Variant value;
    String day;
    String month;
  };
  const Case cases[] = {
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 1, 5)), u"Saturday", u"January"},
      {Locale::built_in_en_us(), Variant::date(date_of(2004, 2, 29, 23, 59, 59)), u"Sunday", u"February"},
      {Locale::built_in_en_us(), u"8/15/2000"_v, u"Tuesday", u"August"},
      {Locale::built_in_en_us(), Variant::date(date_of(1899, 12, 29, 6)), u"Friday", u"December"},
      {french(), Variant::date(date_of(2002, 1, 5)), u"samedi", u"janvier"},
      {french(), u"15/8/2000"_v, u"mardi", u"ao\u00fbt"},
      {french(), Variant::date(date_of(2003, 12, 1)), u"lundi", u"d\u00e9cembre"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name + " " + utf8(c.day));
    ScopedLocale locale(c.locale);
    Variant value = c.value;
    String day, month;
    ASSERT_EQ(date_->GetDayNameFromDate(&value, &day), S_OK) << last_error();
    ASSERT_EQ(date_->GetMonthNameFromDate(&value, &month), S_OK) << last_error();
    EXPECT_EQ(day, c.day);
    EXPECT_EQ(month, c.month);
  }
}

TEST_F(ConversionTest, DayNameFromNumberIsTheSameWhateverTheCurrentWeekday) {
  static const char16_t* const kEnglish[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                             u"Thursday", u"Friday", u"Saturday"};
  // A week of days, each read late in the day, so that only the date counts.
  for (int day = 13; day <= 19; ++day) {
    clock_.set(date_of(2004, 6, day, 23, 59, 59));
    for (std::int16_t number = 1; number <= 7; ++number) {
      SCOPED_TRACE("June " + std::to_string(day) + ", day " + std::to_string(number));
      String name;
      ASSERT_EQ(date_->GetDayNameFromNumber(&number, &name), S_OK) << last_error();
      EXPECT_EQ(name, kEnglish[number - 1]);
    }
  }

  ScopedLocale locale(french());
  for (auto [number, want] : {std::pair<std::int16_t, String>{1, u"dimanche"}, {4, u"mercredi"}, {7, u"samedi"}}) {
    String name;
    ASSERT_EQ(date_->GetDayNameFromNumber(&number, &name), S_OK) << last_error();
    EXPECT_EQ(name, want);
  }
}

TEST_F(ConversionTest, MonthNameFromNumberFollowsTheLocale) {
  static const char16_t* const kEnglish[] = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                                             u"July",    u"August",   u"September", u"October", u"November", u"December"};
  clock_.set(date_of(2003, 1, 31, 12));  // the 31st, to show the day of the month plays no part
  for (std::int16_t month = 1; month <= 12; ++month) {
    String name;
    ASSERT_EQ(date_->GetMonthNameFromNumber(&month, &name), S_OK) << last_error();
    EXPECT_EQ(name, kEnglish[month - 1]);
  }

  ScopedLocale locale(french());
  for (auto [month, want] : {std::pair<std::int16_t, String>{1, u"janvier"}, {2, u"f\u00e9vrier"}, {8, u"ao\u00fbt"},
                             {12, u"d\u00e9cembre"}}) {
    String name;
    ASSERT_EQ(date_->GetMonthNameFromNumber(&month, &name), S_OK) << last_error();
    EXPECT_EQ(name, want);
  }
}

// The name is looked for among the seven days from today, which must all be dates: in the last
// week of the range the call fails with the arithmetic's error, whatever the number asked.
TEST_F(ConversionTest, DayNameFromNumberNeedsTheWeekAheadInTheDateRange) {
  for (std::int16_t number : {1, 6, 7}) {
    SCOPED_TRACE(number);
    String name;
    clock_.set(date_of(9999, 12, 24, 12));
    ASSERT_EQ(date_->GetDayNameFromNumber(&number, &name), S_OK) << last_error();
    EXPECT_EQ(name, (number == 1 ? u"Sunday" : number == 6 ? u"Friday" : u"Saturday"));
    clock_.set(date_of(9999, 12, 25));
    EXPECT_EQ(refusal_of(date_->GetDayNameFromNumber(&number, &name)).number, E_INVALIDARG);
  }
}

// Both range checks compare the signed 16-bit value: negative numbers fail like large ones.
TEST_F(ConversionTest, DayAndMonthNumbersOutOfRangeAreRefused) {
  for (std::int16_t number : {0, 8, -1, -32768, 32767}) {
    SCOPED_TRACE(number);
    String name = u"unchanged";
    std::int16_t argument = number;
    EXPECT_EQ(refusal_of(date_->GetDayNameFromNumber(&argument, &name)),
              (Refusal{kOutOfRangeNumber, u"GetDayNameFromNumber", u"index must be between [1-7]"}));
    EXPECT_EQ(argument, number);
  }
  struct MonthCase {
    std::int16_t number;
    String description;
  };
  for (const MonthCase& c : {MonthCase{0, u"0 is not a valid month number [1-12]"},
                             MonthCase{13, u"13 is not a valid month number [1-12]"},
                             MonthCase{-1, u"-1 is not a valid month number [1-12]"},
                             MonthCase{32767, u"32767 is not a valid month number [1-12]"}}) {
    SCOPED_TRACE(c.number);
    String name;
    std::int16_t argument = c.number;
    EXPECT_EQ(refusal_of(date_->GetMonthNameFromNumber(&argument, &name)),
              (Refusal{kOutOfRangeNumber, u"GetMonthNameFromNumber", c.description}));
    EXPECT_EQ(argument, c.number);
  }
}

// Weeks start on Sunday and week 1 holds 1 January, so a year has up to 54 weeks.
TEST_F(ConversionTest, WeekNumberCountsSundayWeeksFromTheOneHoldingFirstJanuary) {
  struct Case {
    const Locale& locale;
    Variant value;
    std::int16_t want;
  };
  const Case cases[] = {
      {Locale::built_in_en_us(), Variant::date(date_of(2000, 1, 1)), 1},  // a Saturday
      {Locale::built_in_en_us(), Variant::date(date_of(2000, 1, 2)), 2},  // the Sunday after it
      {Locale::built_in_en_us(), Variant::date(date_of(2006, 1, 1)), 1},  // a Sunday
      {Locale::built_in_en_us(), Variant::date(date_of(2006, 1, 7)), 1},
      {Locale::built_in_en_us(), Variant::date(date_of(2006, 1, 8)), 2},
      {Locale::built_in_en_us(), Variant::date(date_of(2004, 1, 1, 18)), 1},  // a Thursday
      {Locale::built_in_en_us(), Variant::date(date_of(2004, 1, 3)), 1},
      {Locale::built_in_en_us(), Variant::date(date_of(2004, 1, 4)), 2},
      {Locale::built_in_en_us(), Variant::date(date_of(2000, 12, 31)), 54},  // leap year begun on a Saturday
      {Locale::built_in_en_us(), Variant::date(date_of(2000, 12, 30)), 53},
      {Locale::built_in_en_us(), Variant::date(date_of(2002, 12, 31)), 53},
      {Locale::built_in_en_us(), u"12/31/2000"_v, 54},
      {french(), u"31/12/2000"_v, 54},
      {french(), u"1/1/2002"_v, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale.name + " " + utf8(c.value.is_string() ? c.value.as_string() : u"(date)") + " week " +
                 std::to_string(c.want));
    ScopedLocale locale(c.locale);
    Variant value = c.value;
    std::int16_t week = -1;
    ASSERT_EQ(date_->GetWeekNumber(&value, &week), S_OK) << last_error();
    EXPECT_EQ(week, c.want);
  }
}

// The members as page scripts reach them: by name through IDispatch, with by-reference arguments.
TEST_F(ConversionTest, CalledByNameThroughDispatch) {
  Variant text = u"1/5/2002 14:03:09"_v;
  Variant pattern = u"dddd d"_v;
  Variant formatted = call_method(date_.get(), u"FormatDateTime", {Variant::ref(text), Variant::ref(pattern)});
  ASSERT_TRUE(formatted.is_string());
  EXPECT_EQ(formatted.as_string(), u"Saturday 5");
  EXPECT_TRUE(text.same_as(u"1/5/2002 14:03:09"_v));
  EXPECT_TRUE(pattern.same_as(u"dddd d"_v));

  Variant parsed = call_method(date_.get(), u"strtodatetime", {u"1/5/2002"_v});
  ASSERT_EQ(parsed.type(), VarType::Date);
  EXPECT_EQ(parsed.as_date(), date_of(2002, 1, 5));

  Variant week = call_method(date_.get(), u"GetWeekNumber", {Variant::date(date_of(2000, 12, 31))});
  ASSERT_EQ(week.type(), VarType::I2);
  EXPECT_EQ(week.as_i2(), 54);

  // Numbers of another type are coerced to the declared integer16.
  EXPECT_EQ(call_method(date_.get(), u"GetDayNameFromNumber", {Variant::i4(7)}).as_string(), u"Saturday");
  EXPECT_EQ(call_method(date_.get(), u"GetMonthNameFromNumber", {u"12"_v}).as_string(), u"December");
  EXPECT_EQ(call_method(date_.get(), u"GetDayNameFromDate", {u"2/29/2004"_v}).as_string(), u"Sunday");
  EXPECT_EQ(call_method(date_.get(), u"GetMonthNameFromDate", {u"2/29/2004"_v}).as_string(), u"February");
}

TEST_F(ConversionTest, RefusalsReachDispatchCallersAsExceptions) {
  struct Case {
    const char16_t* member;
    Variant argument;
    Refusal want;
  };
  const Case cases[] = {
      {u"StrToDateTime", u"abc"_v, {kNotADateNumber, u"StrToDateTime", u"abc is not a valid date"}},
      {u"GetWeekNumber", Variant::i4(37000), {kNotADateNumber, u"GetWeekNumber", u"37000 is not a valid date"}},
      {u"GetDayNameFromDate", Variant::null(), {kNotADateNumber, u"GetDayNameFromDate", u" is not a valid date"}},
      {u"GetDayNameFromNumber", Variant::i2(8), {kOutOfRangeNumber, u"GetDayNameFromNumber", u"index must be between [1-7]"}},
      {u"GetMonthNameFromNumber", Variant::i2(0),
       {kOutOfRangeNumber, u"GetMonthNameFromNumber", u"0 is not a valid month number [1-12]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.member));
    Variant argument = c.argument;
    Variant args[] = {Variant::ref(argument)};
    Variant result;
    ExceptionInfo excep;
    EXPECT_EQ(date_->Invoke(dispid_of(date_.get(), c.member), kMethod, args, &result, &excep, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ((Refusal{excep.scode, excep.source, excep.description}), c.want);
    EXPECT_TRUE(result.is_empty());
    EXPECT_TRUE(argument.same_as(c.argument));
  }

  // Through the late-bound helpers a script engine would use, the same three reach the script.
  try {
    call_method(date_.get(), u"FormatDateTime", {u"abc"_v, u"yyyy"_v});
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ((Refusal{e.number(), e.source(), e.description()}),
              (Refusal{kNotADateNumber, u"FormatDateTime", u"abc is not a valid date"}));
  }
}

// Platform errors are not the component's to catch: an argument that does not fit integer16 fails
// in the coercion, with the platform's overflow error.
TEST_F(ConversionTest, ArgumentsThatDoNotFitTheDeclaredTypeFailWithThePlatformError) {
  try {
    call_method(date_.get(), u"GetDayNameFromNumber", {Variant::i4(40000)});
    ADD_FAILURE() << "no error";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), DISP_E_OVERFLOW);
  }
}

}  // namespace
}  // namespace tavrelle::date
