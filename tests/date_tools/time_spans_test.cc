// SecondsTo, GetRemainTime and GetElapsedTime with the clock pinned to 15 June 2002 10:30.
#include <array>
#include <limits>

#include "date_tools_fixture.h"

namespace tavrelle::date {
namespace {

using testing_support::component_failure;
using testing_support::Failure;
using testing_support::failure_of;
using testing_support::make;
using testing_support::NelvoDateTest;

using Split = std::array<std::int32_t, 6>;  // years, months, days, hours, minutes, seconds

// Which outputs hold Null on entry.
enum NullOutputs : unsigned { kNone = 0, kYears = 1, kMonths = 2, kDays = 4, kHours = 8, kMinutes = 16, kSeconds = 32 };

// A Null output on entry tells SecondsTo that the caller does not want that unit. The cases below
// show the effect: an unwanted unit switches off the larger ones too, and their share goes into
// the next smaller unit. Without hours, 400 days become 576000 minutes. Seconds can't be switched
// off.
class SecondsToTest : public NelvoDateTest {
 protected:
  Split split(std::int32_t seconds, unsigned null_outputs = kNone) {
    std::array<Variant, 6> out;
    // Bit i of the mask stands for output i, so kHours, which is 8, makes out[3] Null. The others
    // start as text, which proves that a wanted output is overwritten whatever it held.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (null_outputs >> i) & 1 ? Variant::null() : u"x"_v;
    EXPECT_EQ(date().SecondsTo(seconds, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5]), S_OK);
    Split result{};
    for (std::size_t i = 0; i < out.size(); ++i) {
      // Unwanted outputs are written as well, with a zero of the same integer type.
      EXPECT_EQ(out[i].type(), VarType::I4) << "output " << i;
      result[i] = out[i].as_i4();
    }
    return result;
  }
};

struct SplitCase {
  const char* what;
  std::int32_t seconds;
  unsigned null_outputs;
  Split expected;
};

TEST_F(SecondsToTest, SplitsIntoCalendarStepsFromTodaysMidnight) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The expected values fit whole steps taken off the end date, back towards today's midnight. 360
  // days end on 10 June 2003; eleven months back is 10 July 2002, 25 days after 15 June. 624 days
  // end on 29 February 2004; a year back is cut to 28 February 2003, eight months more give 28
  // June 2002, and 13 days remain.
  const SplitCase cases[] = {
      {"365 days 1:01:01", 31539661, kNone, {1, 0, 0, 1, 1, 1}},
      {"360 days: the year and a month are taken back", 31104000, kNone, {0, 11, 25, 0, 0, 0}},
      {"a negative span", -90061, kNone, {0, 0, -1, -1, -1, -1}},
      {"400 days, years not wanted", 34560000, kYears, {0, 13, 5, 0, 0, 0}},
      {"400 days, months not wanted: no years either", 34560000, kMonths, {0, 0, 400, 0, 0, 0}},
      {"400 days, days not wanted", 34560000, kDays, {0, 0, 0, 9600, 0, 0}},
      {"400 days, hours not wanted", 34560000, kHours, {0, 0, 0, 0, 576000, 0}},
      {"to 29 February 2004: the day cut at February's end stays lost", 53913600, kNone, {1, 8, 13, 0, 0, 0}},
      {"minutes not wanted: all in seconds", 100000, kMinutes, {0, 0, 0, 0, 0, 100000}},
      {"seconds are never skipped", 100000, kSeconds, {0, 0, 1, 3, 46, 40}},
      {"nothing", 0, kNone, {0, 0, 0, 0, 0, 0}},
      {"the largest span, to 3 July 2070 03:14:07", kMax, kNone, {68, 0, 18, 3, 14, 7}},
      {"the most negative span has its own split", kMin, kNone, {-68, 0, -18, -3, -14, -8}},
      {"the most negative span in days", kMin, kMonths, {0, 0, -24855, -3, -14, -8}},
      {"the most negative span in seconds", kMin, kMinutes, {0, 0, 0, 0, 0, kMin}},
  };
  // The lowest 32-bit value has no positive counterpart in the same type, so an implementation
  // that splits the absolute value can't treat it like the other negative spans; its rows must
  // stay in the table.
  for (const SplitCase& c : cases) EXPECT_EQ(split(c.seconds, c.null_outputs), c.expected) << c.what;
}

TEST_F(SecondsToTest, TheTimeOfDayDoesNotCount) {
  const Split at_half_past_ten = split(31104000);
  // Moves the clock to the last second of the same day. The split starts at midnight, so the
  // result has to stay the same.
  clock_.set(make(2002, 6, 15, 23, 59, 59));
  EXPECT_EQ(split(31104000), at_half_past_ten);
}

TEST_F(SecondsToTest, OneVariantForEveryOutputEndsWithTheSeconds) {
  // All six outputs are one variant, so each write replaces the one before and the seconds,
  // written last, are what stays.
  Variant shared = Variant::null();
  ASSERT_EQ(date().SecondsTo(90061, &shared, &shared, &shared, &shared, &shared, &shared), S_OK);
  // Null on entry skipped every step, so the last write is the whole span in seconds.
  EXPECT_EQ(shared.as_i4(), 90061);
}

// Builds on the SecondsTo fixture because the remaining time is split by the same rules, including
// the choice of units by Null.
class GetRemainTimeTest : public SecondsToTest {
 protected:
  HResult remain(const Variant& date_argument, std::array<Variant, 6>& out, Variant& result) {
    return date().GetRemainTime(date_argument, &out[0], &out[1], &out[2], &out[3], &out[4], &out[5], &result);
  }
  static Split values(const std::array<Variant, 6>& out) {
    Split s{};
    for (std::size_t i = 0; i < out.size(); ++i) s[i] = out[i].as_i4();
    return s;
  }
};

TEST_F(GetRemainTimeTest, SplitsTheTimeFromNowAndReturnsEmpty) {
  struct Case {
    Variant target;
    Split expected;
  } cases[] = {
      {Variant::date(make(2002, 6, 16, 11, 31, 1)), {0, 0, 1, 1, 1, 1}},
      {Variant::date(make(2002, 6, 14, 9, 28, 59)), {0, 0, -1, -1, -1, -1}},
      {Variant::date(make(2003, 6, 15, 10, 30, 0)), {1, 0, 0, 0, 0, 0}},
      {u"6/15/2002 10:30:10"_v, {0, 0, 0, 0, 0, 10}},
  };
  for (const Case& c : cases) {
    std::array<Variant, 6> out;
    // Filled beforehand so that the check for Empty below proves that the call cleared it.
    Variant result = u"left alone?"_v;
    ASSERT_EQ(remain(c.target, out, result), S_OK) << "case " << (&c - cases);
    EXPECT_EQ(values(out), c.expected);
    EXPECT_TRUE(result.is_empty());
  }
}

TEST_F(GetRemainTimeTest, KeepsTheNullSelectionOfTheCaller) {
  // Null minutes push the whole span into the seconds: one day, 1:01:01 is 86400 + 3661 = 90061.
  // The Null years add nothing, as the minutes already switch off every larger unit.
  std::array<Variant, 6> out = {Variant::null(), Variant(), Variant(), Variant(), Variant::null(), Variant()};
  Variant result;
  ASSERT_EQ(remain(Variant::date(make(2002, 6, 16, 11, 31, 1)), out, result), S_OK);
  EXPECT_EQ(values(out), (Split{0, 0, 0, 0, 0, 90061}));
}

TEST_F(GetRemainTimeTest, RefusesWhatIsNoDateAndLeavesTheOutputs) {
  // A plain number is no date here, even one in the range of current serials. Null is refused as
  // well and appears in the message as empty text, whereas GetSQLComp lets a Null second date pass
  // its is-date check.
  const Variant not_dates[] = {u"abc"_v, Variant::i4(37422), Variant::null()};
  const Failure expected[] = {
      component_failure(0x80040001, u"GetRemainTime", u"abc is not a valid date"),
      component_failure(0x80040001, u"GetRemainTime", u"37422 is not a valid date"),
      component_failure(0x80040001, u"GetRemainTime", u" is not a valid date"),
  };
  for (std::size_t i = 0; i < std::size(not_dates); ++i) {
    std::array<Variant, 6> out = {u"y"_v, u"m"_v, u"d"_v, u"h"_v, u"n"_v, u"s"_v};
    Variant result;
    EXPECT_EQ(failure_of(remain(not_dates[i], out, result)), expected[i]);
    EXPECT_EQ(out[0].as_string(), u"y");
    EXPECT_EQ(out[5].as_string(), u"s");
  }
}

TEST_F(GetRemainTimeTest, ASpanBeyondThirtyTwoBitsOverflowsBeforeAnyOutput) {
  std::array<Variant, 6> out = {u"y"_v, u"m"_v, u"d"_v, u"h"_v, u"n"_v, u"s"_v};
  Variant result;
  // A signed 32-bit count of seconds reaches about 68 years either way. 2071 and 1933 are both
  // more than 68 years from the pinned clock.
  EXPECT_EQ(remain(Variant::date(make(2071, 1, 1)), out, result), DISP_E_OVERFLOW);
  EXPECT_EQ(remain(Variant::date(make(1933, 1, 1)), out, result), DISP_E_OVERFLOW);
  // Still text, so the overflow is found before the first output is written.
  for (std::size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i].is_string()) << i;
}

class GetElapsedTimeTest : public NelvoDateTest {
 protected:
  HResult elapsed(const Variant& begin, const Variant& end, const Variant& at, std::int16_t& result) {
    return date().GetElapsedTime(begin, end, at, &result);
  }
  std::int16_t percent(double begin, double end, double at) {
    // -1 lies outside the percentages, so a call that wrote nothing can't pass for 0 percent.
    std::int16_t result = -1;
    EXPECT_EQ(elapsed(Variant::date(begin), Variant::date(end), Variant::date(at), result), S_OK);
    return result;
  }
};

TEST_F(GetElapsedTimeTest, SharesOfAnEightSecondPeriodRoundHalvesToEven) {
  // Eight seconds make each second 12.5 percent, exact halves that show the rounding: 12.5 goes
  // down to 12, but 37.5 up to 38 and 87.5 up to 88. Moments before the period give 0 and those
  // after it 100.
  const double begin = make(2002, 1, 1);
  const double end = make(2002, 1, 1, 0, 0, 8);
  struct Case {
    double at;
    std::int16_t expected;
  } cases[] = {
      {make(2002, 1, 1, 0, 0, 1), 12},  // 12.5
      {make(2002, 1, 1, 0, 0, 3), 38},  // 37.5
      {make(2002, 1, 1, 0, 0, 4), 50},
      {make(2002, 1, 1, 0, 0, 7), 88},  // 87.5
      {begin, 0},
      {make(2001, 12, 31), 0},
      {end, 100},
      {make(2002, 1, 2), 100},
  };
  for (const Case& c : cases) EXPECT_EQ(percent(begin, end, c.at), c.expected) << testing_support::show(c.at);
}

TEST_F(GetElapsedTimeTest, ReadsDatesGivenAsText) {
  std::int16_t result = -1;
  ASSERT_EQ(elapsed(u"1/1/2002"_v, u"1/3/2002"_v, u"1/2/2002 12:00:00"_v, result), S_OK);
  // One and a half of two days.
  EXPECT_EQ(result, 75);
}

TEST_F(GetElapsedTimeTest, APeriodShorterThanASecondIsSharedByItsExactTimes) {
  const double begin = make(2002, 1, 1, 0, 0, 0, 100);
  const double end = make(2002, 1, 1, 0, 0, 0, 900);
  // 200 of 800 milliseconds. Counted in whole seconds, the period would have no length and there
  // would be nothing to divide by.
  EXPECT_EQ(percent(begin, end, make(2002, 1, 1, 0, 0, 0, 300)), 25);
  EXPECT_EQ(percent(begin, end, make(2002, 1, 1, 0, 0, 0, 500)), 50);
}

TEST_F(GetElapsedTimeTest, DatesBeforeDayZeroAreOrderedByTime) {
  // 29 December 1899 06:00 is -1.25 and 18:00 is -1.75: the later time has the smaller number.
  EXPECT_EQ(percent(make(1899, 12, 29, 6), make(1899, 12, 29, 18), make(1899, 12, 29, 9)), 25);
  // Midnight is 6 of the 12 hours between the two dates. Their serials are -1.75 and 0.25, and
  // dividing these directly would give 1.75 / 2, or 87.5 percent, so the dates must be turned into
  // a linear time first.
  EXPECT_EQ(percent(make(1899, 12, 29, 18), make(1899, 12, 30, 6), make(1899, 12, 30, 0)), 50);
}

TEST_F(GetElapsedTimeTest, FailuresNameTheFirstBadArgumentThenTheOrder) {
  const Variant day = Variant::date(make(2002, 1, 1));
  const Variant later = Variant::date(make(2002, 1, 2));
  // Failures carry the source name GetTimeElapsed although the method is GetElapsedTime, and
  // scripts see that spelling. Equal begin and end count as a wrong order, which also keeps the
  // length of the period from being zero, and that refusal has its own number, 0x8004000A.
  struct Case {
    Variant begin, end, at;
    Failure expected;
  } cases[] = {
      {u"abc"_v, u"def"_v, u"ghi"_v, component_failure(0x80040001, u"GetTimeElapsed", u"abc is not a valid date")},
      {day, u"def"_v, u"ghi"_v, component_failure(0x80040001, u"GetTimeElapsed", u"def is not a valid date")},
      {day, later, Variant::null(), component_failure(0x80040001, u"GetTimeElapsed", u" is not a valid date")},
      // The three is-date tests come before the order.
      {later, day, u"ghi"_v, component_failure(0x80040001, u"GetTimeElapsed", u"ghi is not a valid date")},
      {day, day, day,
       component_failure(0x8004000A, u"GetTimeElapsed", u"vDateBegin must be inferior to vDateEnd")},
      {later, day, day,
       component_failure(0x8004000A, u"GetTimeElapsed", u"vDateBegin must be inferior to vDateEnd")},
  };
  for (const Case& c : cases) {
    // Reset for each case so that the check below catches a write by that very call.
    std::int16_t result = 7;
    EXPECT_EQ(failure_of(elapsed(c.begin, c.end, c.at, result)), c.expected);
    EXPECT_EQ(result, 7);
  }
}

}  // namespace
}  // namespace tavrelle::date
