// The time-zone query: database zones at pinned readings, the TZ variable, and the pinned zone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/services/automation_date.h"
#include "platform/timezone/internal/tz_variable.h"
#include "platform/timezone/time_zone_query.h"
#include "zone_information.h"

namespace tavrelle {
namespace {

double at(int year, int month, int day, int hour, int minute = 0) {
  return *date_from_parts({year, month, day, hour, minute, 0, 0});
}

using testing_support::zone;

std::string describe(const std::optional<ZoneInformation>& info) {
  if (!info) return "(failed)";
  std::string name;
  for (char16_t c : info->daylight_name)
    if (c) name += static_cast<char>(c);
  return (info->daylight_in_force ? "daylight" : "standard") + std::string(" bias ") + std::to_string(info->bias) +
         " daylight bias " + std::to_string(info->daylight_bias) + " \"" + name + "\"";
}

std::optional<ZoneInformation> query(const char* name, double reading) {
  std::unique_ptr<TimeZoneQuery> z = named_time_zone(name);
  if (!z) return std::nullopt;
  return z->at(reading);
}

TEST(TimeZoneQuery, DatabaseZonesAsWindowsDescribesThem) {
  struct Case {
    const char* zone;
    double reading;
    ZoneInformation expected;
  } cases[] = {
      {"Europe/Paris", at(2002, 1, 15, 12), zone(false, -60, -60, u"Romance Daylight Time")},
      {"Europe/Paris", at(2002, 6, 15, 12), zone(true, -60, -60, u"Romance Daylight Time")},
      {"America/New_York", at(2002, 1, 15, 12), zone(false, 300, -60, u"Eastern Daylight Time")},
      {"America/New_York", at(2002, 6, 15, 12), zone(true, 300, -60, u"Eastern Daylight Time")},
      {"Asia/Kolkata", at(2002, 6, 15, 12), zone(false, -330, 0, u"India Standard Time")},
      {"UTC", at(2002, 6, 15, 12), zone(false, 0, 0, u"Coordinated Universal Time")},
      {"Etc/UTC", at(2002, 1, 15, 12), zone(false, 0, 0, u"Coordinated Universal Time")},
      // Links reach the same Windows zone.
      {"US/Eastern", at(2002, 6, 15, 12), zone(true, 300, -60, u"Eastern Daylight Time")},
      // The database flags winter as Dublin's daylight time; Windows counts the summer.
      {"Europe/Dublin", at(2002, 1, 15, 12), zone(false, 0, -60, u"GMT Daylight Time")},
      {"Europe/Dublin", at(2002, 6, 15, 12), zone(true, 0, -60, u"GMT Daylight Time")},
      // Half an hour of daylight saving, in the southern summer.
      {"Australia/Lord_Howe", at(2002, 1, 15, 12), zone(true, -630, -30, u"Lord Howe Daylight Time")},
      // Daylight time in 2002, none since 2014.
      {"Europe/Moscow", at(2002, 6, 15, 12), zone(true, -180, -60, u"Russian Daylight Time")},
      {"Europe/Moscow", at(2024, 6, 15, 12), zone(false, -180, 0, u"Russian Standard Time")},
      // Zones without a Windows name give the database's abbreviation of daylight time.
      {"Antarctica/Troll", at(2024, 1, 15, 12), zone(false, 0, -120, u"+02")},
      {"America/Ciudad_Juarez", at(2024, 6, 15, 12), zone(true, 420, -60, u"MDT")},
  };
  for (const Case& c : cases)
    EXPECT_EQ(describe(query(c.zone, c.reading)), describe(c.expected)) << c.zone << " at " << c.reading;
}

TEST(TimeZoneQuery, ReadingsAtAChangeCountAsTheEarlierPeriod) {
  // 02:30 on 31 March 2002 never happened in Paris; 02:30 on 27 October 2002 happened twice.
  EXPECT_FALSE(query("Europe/Paris", at(2002, 3, 31, 2, 30))->daylight_in_force);
  EXPECT_TRUE(query("Europe/Paris", at(2002, 3, 31, 3, 0))->daylight_in_force);
  EXPECT_TRUE(query("Europe/Paris", at(2002, 10, 27, 2, 30))->daylight_in_force);
  EXPECT_FALSE(query("Europe/Paris", at(2002, 10, 27, 3, 0))->daylight_in_force);
}

TEST(TimeZoneQuery, UnknownZonesAndReadingsFail) {
  EXPECT_EQ(named_time_zone("Mars/Olympus_Mons"), nullptr);
  EXPECT_EQ(named_time_zone("Europe/Paris")->at(-1e9), std::nullopt);
}

TEST(TimeZoneQuery, NamesAreCutToThirtyTwoUnits) {
  ZoneInformation info;
  info.set_daylight_name(u"A name far longer than thirty-two units");
  EXPECT_EQ(std::u16string(info.daylight_name.begin(), info.daylight_name.end()), u"A name far longer than thirty-tw");
  info.set_daylight_name(u"Short");
  EXPECT_EQ(info.daylight_name[5], u'\0');
  EXPECT_EQ(info.daylight_name[31], u'\0');
}

TEST(TimeZoneQuery, TzVariableNamesTheZone) {
  using timezone_internal::read_tz_variable;
  using Kind = timezone_internal::TzSetting::Kind;
  struct Case {
    const char* tz;
    Kind kind;
    const char* name;
  } cases[] = {
      {nullptr, Kind::SystemLocal, ""},
      {":", Kind::SystemLocal, ""},
      {"", Kind::DatabaseName, "UTC"},
      {"Europe/Paris", Kind::DatabaseName, "Europe/Paris"},
      {":Europe/Paris", Kind::DatabaseName, "Europe/Paris"},
      {"posix/Europe/Paris", Kind::DatabaseName, "Europe/Paris"},
      {"/usr/share/zoneinfo/Asia/Kolkata", Kind::DatabaseName, "Asia/Kolkata"},
      {":/usr/share/zoneinfo/right/America/New_York", Kind::DatabaseName, "America/New_York"},
      // Bare texts are tried in the database first; rules fall through to the C library there.
      {"CET-1CEST,M3.5.0,M10.5.0/3", Kind::DatabaseName, "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"/no/such/zone/file", Kind::Rule, "/no/such/zone/file"},
  };
  for (const Case& c : cases) {
    timezone_internal::TzSetting expected{c.kind, c.name};
    EXPECT_TRUE(read_tz_variable(c.tz) == expected) << (c.tz ? c.tz : "(unset)");
  }
}

// Sets TZ for one test and puts back what was there.
class ScopedTzVariable {
 public:
  explicit ScopedTzVariable(const char* value) {
    if (const char* old = std::getenv("TZ")) previous_ = old;
    setenv("TZ", value, 1);
  }
  ~ScopedTzVariable() {
    if (previous_) setenv("TZ", previous_->c_str(), 1);
    else unsetenv("TZ");
  }

 private:
  std::optional<std::string> previous_;
};

TEST(TimeZoneQuery, ProcessZoneFollowsTzOnEveryQuery) {
  {
    ScopedTzVariable tz("Europe/Paris");
    EXPECT_EQ(describe(system_time_zone().at(at(2002, 6, 15, 12))), describe(zone(true, -60, -60, u"Romance Daylight Time")));
  }
  {
    ScopedTzVariable tz(":America/New_York");
    EXPECT_EQ(describe(system_time_zone().at(at(2002, 1, 15, 12))), describe(zone(false, 300, -60, u"Eastern Daylight Time")));
  }
}

// The same reading asked again after TZ changed (as a page asks at one clock reading, zone after
// zone) is answered for the new zone, also when TZ goes back to an earlier one.
TEST(TimeZoneQuery, SameReadingUnderAnotherZoneIsAskedAgain) {
  const double noon = at(2002, 6, 15, 12);
  struct Case {
    const char* tz;
    ZoneInformation want;
  };
  const Case cases[] = {
      {"Europe/Paris", zone(true, -60, -60, u"Romance Daylight Time")},
      {"America/New_York", zone(true, 300, -60, u"Eastern Daylight Time")},
      {"IST-5:30", zone(false, -330, 0, u"IST")},
      {"Europe/Paris", zone(true, -60, -60, u"Romance Daylight Time")},
  };
  for (const Case& c : cases) {
    ScopedTzVariable tz(c.tz);
    EXPECT_EQ(describe(system_time_zone().at(noon)), describe(c.want)) << c.tz;
    EXPECT_EQ(describe(system_time_zone().at(noon)), describe(c.want)) << c.tz << ", asked twice";
  }
}

TEST(TimeZoneQuery, ProcessZoneReadsPosixRulesThroughTheCLibrary) {
  {
    ScopedTzVariable tz("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(describe(system_time_zone().at(at(2002, 1, 15, 12))), describe(zone(false, -60, -60, u"CEST")));
    EXPECT_EQ(describe(system_time_zone().at(at(2002, 6, 15, 12))), describe(zone(true, -60, -60, u"CEST")));
  }
  {
    ScopedTzVariable tz("IST-5:30");
    EXPECT_EQ(describe(system_time_zone().at(at(2002, 6, 15, 12))), describe(zone(false, -330, 0, u"IST")));
  }
}

TEST(TimeZoneQuery, PinnedZoneWinsAndScopesNest) {
  const FixedTimeZone failing(std::nullopt);
  const FixedTimeZone kolkata(zone(false, -330, 0, u"India Standard Time"));
  {
    ScopedTimeZone outer(kolkata);
    EXPECT_EQ(server_time_zone().at(0)->bias, -330);
    {
      ScopedTimeZone inner(failing);
      EXPECT_EQ(server_time_zone().at(0), std::nullopt);
    }
    EXPECT_EQ(server_time_zone().at(0)->bias, -330);
  }
  EXPECT_EQ(&server_time_zone(), &system_time_zone());
}

}  // namespace
}  // namespace tavrelle
