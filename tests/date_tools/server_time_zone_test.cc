// GetServerGMTOffset, GetServerTimeZone, GetGMTHour, GetGMTDate and GetGMTOffset with zone and clock pinned.
#include <cmath>
#include <memory>

#include "date_tools_fixture.h"
#include "platform/timezone/time_zone_query.h"
#include "zone_information.h"

namespace tavrelle::date {
namespace {

using testing_support::component_failure;
using testing_support::failure_of;
using testing_support::make;
using testing_support::NelvoDateTest;
using testing_support::show;

using tavrelle::testing_support::zone;

// `name` followed by NUL characters up to 32.
String padded(StringView name) {
  String s(name);
  // Cuts as well as fills, so an expected name longer than 32 characters would silently be
  // shortened.
  s.resize(32, u'\0');
  return s;
}

// Each test calls pin before it asks for anything, and may call it again to move to another zone
// or time. The helpers assert success, so tests that expect an error call the component directly.
class ServerTimeZoneTest : public NelvoDateTest {
 protected:
  // Pins a database zone (or a fixed answer) and the clock.
  void pin(const char* zone_name, double now) {
    database_zone_ = named_time_zone(zone_name);
    ASSERT_NE(database_zone_, nullptr) << zone_name;
    // The zone lives in a member because the pin is built from a reference to it and has to work
    // after this function returns. emplace ends the previous pin before it makes the new one.
    pinned_.emplace(*database_zone_);
    clock_.set(now);
  }
  // An empty optional makes the zone query fail, which is how the failure test gets its case.
  void pin(std::optional<ZoneInformation> answer, double now) {
    fixed_zone_ = std::make_unique<FixedTimeZone>(std::move(answer));
    pinned_.emplace(*fixed_zone_);
    clock_.set(now);
  }

  std::int16_t offset() {
    std::int16_t r = 0;
    EXPECT_EQ(date().GetServerGMTOffset(&r), S_OK);
    return r;
  }
  String name() {
    String r;
    EXPECT_EQ(date().GetServerTimeZone(&r), S_OK);
    return r;
  }
  std::int16_t gmt_hour() {
    std::int16_t r = 0;
    EXPECT_EQ(date().GetGMTHour(&r), S_OK);
    return r;
  }
  double gmt_date() {
    double r = 0;
    EXPECT_EQ(date().GetGMTDate(&r), S_OK);
    return r;
  }
  std::int32_t offset_of(Variant v) {
    std::int32_t r = 0;
    EXPECT_EQ(date().GetGMTOffset(&v, &r), S_OK);
    return r;
  }

 private:
  std::unique_ptr<TimeZoneQuery> database_zone_;
  std::unique_ptr<FixedTimeZone> fixed_zone_;
  // Declared last so that it is destroyed first, while the zone objects it was built from still
  // exist.
  std::optional<ScopedTimeZone> pinned_;
};

struct ZoneCase {
  const char* zone;
  double now;
  std::int16_t offset;
  // The clock's hour less the offset in hours, rounded halves to even and left outside 0 to 23
  // when it falls there: 20 - (-300 / 60) = 25 in New York. The date in the next field does carry
  // into the neighbouring day.
  std::int16_t gmt_hour;
  double gmt_date;
};

TEST_F(ServerTimeZoneTest, OffsetHourAndDateInPinnedZones) {
  const ZoneCase cases[] = {
      {"Europe/Paris", make(2002, 1, 15, 14), 60, 13, make(2002, 1, 15, 13)},
      {"Europe/Paris", make(2002, 6, 15, 14), 120, 12, make(2002, 6, 15, 12)},
      {"Europe/Paris", make(2002, 6, 15, 1), 120, -1, make(2002, 6, 14, 23)},
      {"America/New_York", make(2002, 1, 15, 20), -300, 25, make(2002, 1, 16, 1)},
      {"America/New_York", make(2002, 6, 15, 20), -240, 24, make(2002, 6, 16, 0)},
      {"Asia/Kolkata", make(2002, 6, 15, 10), 330, 4, make(2002, 6, 15, 4, 30)},  // 4.5 rounds to 4
      {"Asia/Kolkata", make(2002, 6, 15, 11), 330, 6, make(2002, 6, 15, 5, 30)},  // 5.5 rounds to 6
      {"UTC", make(2002, 6, 15, 23), 0, 23, make(2002, 6, 15, 23)},
  };
  for (const ZoneCase& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " at " + show(c.now));
    pin(c.zone, c.now);
    EXPECT_EQ(offset(), c.offset);
    EXPECT_EQ(gmt_hour(), c.gmt_hour);
    // The offset's share of a day is taken in single precision: well under a millisecond off.
    const double gmt = gmt_date();
    // The tolerance is one millisecond expressed as a fraction of a day.
    EXPECT_NEAR(gmt, c.gmt_date, 0.001 / 86400) << show(gmt);
  }
}

TEST_F(ServerTimeZoneTest, GmtHourIsNotBroughtIntoTheDay) {
  // Biases have the opposite sign of offsets: 300 minutes west give 23 + 5 = 28. The daylight bias
  // of -60 is ignored because the first argument says it is not in force.
  pin(zone(false, 300, -60), make(2002, 1, 15, 23));
  EXPECT_EQ(gmt_hour(), 28);
  pin(zone(false, -540, 0), make(2002, 1, 15, 1));
  EXPECT_EQ(gmt_hour(), -8);
}

TEST_F(ServerTimeZoneTest, TheStandardBiasNeverCountsAndTheDaylightBiasOnlyInForce) {
  pin(zone(false, -60, -60), make(2002, 6, 15, 12));
  EXPECT_EQ(offset(), 60);
  // With daylight time in force both biases add up before the sign is turned: -(-60 - 60) = 120.
  pin(zone(true, -60, -60), make(2002, 6, 15, 12));
  EXPECT_EQ(offset(), 120);
}

TEST_F(ServerTimeZoneTest, NameIsThirtyTwoCharactersNulPadded) {
  pin("Europe/Paris", make(2002, 1, 15, 12));
  // The daylight name is expected for Paris even with a January clock, so the name must not be
  // taken as a sign of the offset in force. The padding is part of the result: 21 + 11 = 32.
  EXPECT_EQ(name(), String(u"Romance Daylight Time") + String(11, u'\0'));  // 21 characters
  pin("Asia/Kolkata", make(2002, 6, 15, 12));
  EXPECT_EQ(name(), padded(u"India Standard Time"));
  pin("UTC", make(2002, 6, 15, 12));
  EXPECT_EQ(name(), padded(u"Coordinated Universal Time"));
}

TEST_F(ServerTimeZoneTest, NameKeepsTheLowByteOfEachUnit) {
  // U+00E9 keeps its code-page character; U+0160 is cut to 0x60.
  pin(zone(false, 0, 0, u"Heure d\u00e9t\u00e9 \u0160"), make(2002, 6, 15, 12));
  EXPECT_EQ(name(), padded(u"Heure d\u00e9t\u00e9 `"));
}

TEST_F(ServerTimeZoneTest, FailedQueryCountsAsGmtWithoutName) {
  pin(std::nullopt, make(2002, 6, 15, 14, 20));
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(name(), String(32, u'\0'));
  // With a failed query the offset is 0, so the GMT hour and date equal the local clock, and 15:20
  // against 14:20 gives 60 minutes.
  EXPECT_EQ(gmt_hour(), 14);
  EXPECT_EQ(gmt_date(), make(2002, 6, 15, 14, 20));
  EXPECT_EQ(offset_of(Variant::date(make(2002, 6, 15, 15, 20))), 60);
}

TEST_F(ServerTimeZoneTest, GmtOffsetCountsMinutesFromGmtNow) {
  pin("Europe/Paris", make(2002, 6, 15, 14));
  // GMT now is 12:00, two hours behind the pinned clock. Each result is the argument less that
  // time: 14:00 gives 120, 15:30 gives 210 and 9:00 gives -180.
  EXPECT_EQ(offset_of(Variant::date(make(2002, 6, 15, 14))), 120);
  EXPECT_EQ(offset_of(Variant::date(gmt_date())), 0);
  EXPECT_EQ(offset_of(Variant::date(make(2002, 6, 15, 15, 30))), 210);
  EXPECT_EQ(offset_of(u"6/15/2002 9:00:00"_v), -180);  // a clock three hours west of Greenwich
}

TEST_F(ServerTimeZoneTest, GmtOffsetRefusesWhatIsNoDateAndLeavesItsArgument) {
  pin("Europe/Paris", make(2002, 6, 15, 14));
  Variant v = u"not today"_v;
  std::int32_t r = 7;
  EXPECT_EQ(failure_of(date().GetGMTOffset(&v, &r)),
            component_failure(0x80040001, u"GetGMTOffset", u"not today is not a valid date"));
  EXPECT_EQ(r, 7);
  v = Variant::date(make(2002, 6, 15, 14));
  ASSERT_EQ(date().GetGMTOffset(&v, &r), S_OK);
  EXPECT_EQ(v.as_date(), make(2002, 6, 15, 14));
}

TEST_F(ServerTimeZoneTest, BiasesBeyondSixteenBitsOverflow) {
  std::int16_t r = 7;
  // Each bias fits 16 bits, but their sum of 60000 exceeds 32767.
  pin(zone(true, 30000, 30000), make(2002, 6, 15, 14));
  EXPECT_EQ(date().GetServerGMTOffset(&r), DISP_E_OVERFLOW);
  // -32768 fits the bias, its negation not the offset.
  pin(zone(false, -32768, 0), make(2002, 6, 15, 14));
  EXPECT_EQ(date().GetServerGMTOffset(&r), DISP_E_OVERFLOW);
  // The GMT members meet the same error through GetServerGMTOffset.
  double d = 0;
  EXPECT_EQ(date().GetGMTDate(&d), DISP_E_OVERFLOW);
  Variant v = Variant::date(make(2002, 6, 15, 14));
  std::int32_t minutes = 0;
  EXPECT_EQ(date().GetGMTOffset(&v, &minutes), DISP_E_OVERFLOW);
  // Neither of the two failing calls above wrote to its output.
  EXPECT_EQ(r, 7);
}

}  // namespace
}  // namespace tavrelle::date
