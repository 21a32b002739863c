// The process's zone: TZ when set, else the system's local zone, found again by the rule of
// platform/services/local_zone.h.
#include <cstdlib>
#include <ctime>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/local_zone.h"
#include "platform/timezone/internal/database_zone.h"
#include "platform/timezone/internal/tz_variable.h"

namespace tavrelle::timezone_internal {
namespace {

// The C library's reading of TZ, for rules and files the database does not hold. Its globals
// describe the rule in force once localtime_r has run.
std::optional<ZoneInformation> c_library_zone(double local_time) {
  const std::optional<DateTimeParts> parts = parts_from_date(local_time);
  if (!parts) return std::nullopt;
  std::tm reading{};
  reading.tm_year = parts->year - 1900;
  reading.tm_mon = parts->month - 1;
  reading.tm_mday = parts->day;
  reading.tm_hour = parts->hour;
  reading.tm_min = parts->minute;
  reading.tm_sec = parts->second;
  reading.tm_isdst = -1;
  const std::time_t instant = std::mktime(&reading);
  std::tm local{};
  if (!localtime_r(&instant, &local)) return std::nullopt;

  ZoneInformation info;
  const long standard_offset = -timezone;  // seconds east of Greenwich
  info.bias = static_cast<std::int32_t>(-standard_offset / 60);
  info.daylight_in_force = local.tm_isdst > 0;
  if (daylight) {
    // The daylight offset shows only in a reading under daylight time: look for one within a year.
    long daylight_offset = local.tm_isdst > 0 ? local.tm_gmtoff : standard_offset + 3600;
    for (int month = 1; local.tm_isdst <= 0 && month <= 12; ++month) {
      const std::time_t probe = instant + month * 30L * 86400L;
      std::tm later{};
      if (localtime_r(&probe, &later) && later.tm_isdst > 0) {
        daylight_offset = later.tm_gmtoff;
        break;
      }
    }
    info.daylight_bias = static_cast<std::int32_t>(-(daylight_offset - standard_offset) / 60);
  }
  const char* abbreviation = daylight ? tzname[1] : tzname[0];
  if (abbreviation) info.set_daylight_name(utf16(abbreviation));
  return info;
}

// The database zone TZ names (null when the C library must read it), found again when the local
// zone generation moves and otherwise kept by the thread.
const date::time_zone* process_database_zone() {
  thread_local std::uint64_t generation = 0;
  thread_local const date::time_zone* zone = nullptr;
  const std::uint64_t now = local_zone_generation();
  if (now == generation) return zone;
  const TzSetting setting = read_tz_variable(std::getenv("TZ"));
  switch (setting.kind) {
    case TzSetting::Kind::SystemLocal: zone = system_local_zone(); break;
    case TzSetting::Kind::DatabaseName: zone = find_database_zone(setting.name); break;
    case TzSetting::Kind::Rule: zone = nullptr; break;
  }
  generation = now;
  return zone;
}

std::optional<ZoneInformation> read_zone(double local_time) {
  try {
    if (const date::time_zone* zone = process_database_zone()) return describe_database_zone(*zone, local_time);
    // The C library reads what the database cannot: rules, files elsewhere, and an /etc/localtime
    // copied rather than linked into the database.
    return c_library_zone(local_time);
  } catch (const std::exception&) {
    return std::nullopt;  // an unreadable zone file: a failed query
  }
}

class SystemTimeZone final : public TimeZoneQuery {
 public:
  // The members of a page ask at the same clock reading again and again: each thread keeps its last
  // answer for that reading and the local zone generation it was made under (a change of TZ moves
  // the generation, so the zone is read again at once).
  std::optional<ZoneInformation> at(double local_time) const override {
    thread_local std::uint64_t asked_under = 0;  // 0: nothing asked yet (generations start at 1)
    thread_local double asked_at = 0.0;
    thread_local std::optional<ZoneInformation> answer;
    const std::uint64_t generation = local_zone_generation();
    if (generation == asked_under && local_time == asked_at) return answer;
    answer = read_zone(local_time);
    asked_under = generation;
    asked_at = local_time;
    return answer;
  }
};

}  // namespace
}  // namespace tavrelle::timezone_internal

namespace tavrelle {

const TimeZoneQuery& system_time_zone() {
  static const timezone_internal::SystemTimeZone zone;
  return zone;
}

}  // namespace tavrelle
