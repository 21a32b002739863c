// The date tools called by name through IDispatch, as page scripts call them: arguments coerced,
// by-reference outputs written back into the caller's variants, failures as exception reports.
#include <memory>

#include "date_tools_fixture.h"
#include "platform/automation/late_bound.h"
#include "platform/timezone/time_zone_query.h"

namespace tavrelle::date {
namespace {

using testing_support::make;
using testing_support::NelvoDateTest;
using testing_support::show;

using DispatchWiringTest = NelvoDateTest;

// The exception report of a failing call by name.
AutomationError call_failure(IDispatch* obj, StringView name, std::vector<Variant> args) {
  try {
    call_method(obj, name, args);
  } catch (const AutomationError& e) {
    return e;
  }
  ADD_FAILURE() << utf8(name) << " did not fail";
  return AutomationError(S_OK);
}

TEST_F(DispatchWiringTest, SecondsToWritesTheCallersSixVariables) {
  Variant years, months = Variant::null(), days, hours, minutes, seconds;
  // The count arrives as text and is coerced to a 32-bit integer.
  call_method(dispatch(), u"SecondsTo",
              {u"34560000"_v, Variant::ref(years), Variant::ref(months), Variant::ref(days), Variant::ref(hours),
               Variant::ref(minutes), Variant::ref(seconds)});
  EXPECT_EQ(years.as_i4(), 0);
  EXPECT_EQ(months.type(), VarType::I4);
  EXPECT_EQ(months.as_i4(), 0);
  EXPECT_EQ(days.as_i4(), 400);
  EXPECT_EQ(seconds.as_i4(), 0);
}

TEST_F(DispatchWiringTest, GetRemainTimeWritesThroughSecondsToAndReturnsEmpty) {
  Variant out[6];
  const Variant result = call_method(dispatch(), u"GetRemainTime",
                                     {Variant::date(make(2002, 6, 16, 11, 31, 1)), Variant::ref(out[0]),
                                      Variant::ref(out[1]), Variant::ref(out[2]), Variant::ref(out[3]),
                                      Variant::ref(out[4]), Variant::ref(out[5])});
  EXPECT_TRUE(result.is_empty());
  const std::int32_t expected[] = {0, 0, 1, 1, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i].as_i4(), expected[i]) << i;
}

TEST_F(DispatchWiringTest, FailuresReachTheScriptWithNumberSourceAndDescription) {
  const AutomationError e =
      call_failure(dispatch(), u"GetElapsedTime", {u"1/1/2002"_v, u"1/1/2002"_v, u"1/1/2002"_v});
  EXPECT_EQ(e.number(), hresult(0x8004000A));
  EXPECT_EQ(e.source(), u"GetTimeElapsed");
  EXPECT_EQ(e.description(), u"vDateBegin must be inferior to vDateEnd");

  Variant outputs[6];
  const AutomationError remain = call_failure(
      dispatch(), u"GetRemainTime",
      {u"soon"_v, Variant::ref(outputs[0]), Variant::ref(outputs[1]), Variant::ref(outputs[2]),
       Variant::ref(outputs[3]), Variant::ref(outputs[4]), Variant::ref(outputs[5])});
  EXPECT_EQ(remain.number(), hresult(0x80040001));
  EXPECT_EQ(remain.source(), u"GetRemainTime");
  EXPECT_TRUE(outputs[0].is_empty());
}

TEST_F(DispatchWiringTest, GetSQLCompTakesThreeArguments) {
  EXPECT_EQ(call_method(dispatch(), u"GetSQLComp", {u"d"_v, u"="_v, Variant::date(make(2002, 1, 5, 14, 3, 9))}).as_string(),
            u"d='#1/5/2002 14:3:9#'");
  const AutomationError e = call_failure(dispatch(), u"GetSQLComp", {u"d"_v, u"><="_v, u"1/1/2002"_v});
  EXPECT_EQ(e.description(), u"You must specify 2 dates when using ><=");
}

TEST_F(DispatchWiringTest, HttpDatesRewriteTheCallersTexts) {
  Variant format = u"rfc1123"_v;
  EXPECT_EQ(call_method(dispatch(), u"DateTimeToGMT", {Variant::date(make(1994, 11, 6, 8, 49, 37)), Variant::ref(format)})
                .as_string(),
            u"Sun, 06 Nov 1994 08:49:37 GMT");
  EXPECT_EQ(format.as_string(), u"RFC1123");

  Variant text = u"sun, 06 nov 1994 08:49:37 gmt"_v;
  const Variant read = call_method(dispatch(), u"GMTToDateTime", {Variant::ref(text)});
  EXPECT_EQ(read.type(), VarType::Date);
  EXPECT_EQ(show(read.as_date()), show(make(1994, 11, 6, 8, 49, 37)));
  EXPECT_EQ(text.as_string(), u"06/11/1994");

  // A failed read leaves the reworked text behind too.
  Variant bad = u"Sun Foo  6 08:49:37 1994"_v;
  const AutomationError e = call_failure(dispatch(), u"GMTToDateTime", {Variant::ref(bad)});
  EXPECT_EQ(e.number(), hresult(0x80040002));
  EXPECT_EQ(bad.as_string(), u"FOO  6 08:49:37 1994");
}

TEST_F(DispatchWiringTest, TimeZoneMembersByName) {
  const std::unique_ptr<TimeZoneQuery> paris = named_time_zone("Europe/Paris");
  ScopedTimeZone pinned(*paris);
  EXPECT_EQ(call_method(dispatch(), u"GetServerGMTOffset").as_i2(), 120);
  EXPECT_EQ(call_method(dispatch(), u"GetServerTimeZone").as_string().size(), 32u);
  EXPECT_EQ(call_method(dispatch(), u"GetGMTHour").as_i2(), 8);
  EXPECT_EQ(call_method(dispatch(), u"GetGMTOffset", {Variant::date(make(2002, 6, 15, 10, 30))}).as_i4(), 120);
  const Variant gmt = call_method(dispatch(), u"GetGMTDate");
  EXPECT_EQ(gmt.type(), VarType::Date);
  EXPECT_EQ(show(gmt.as_date()), show(make(2002, 6, 15, 8, 30)));
}

}  // namespace
}  // namespace tavrelle::date
