#pragma once
// The database side of the time-zone query, shared by the named zones and the process's zone.
#include <date/tz.h>

#include <optional>
#include <string_view>

#include "platform/timezone/time_zone_query.h"

namespace tavrelle::timezone_internal {

// The Windows name of a database zone ("Romance Daylight Time" for Europe/Paris with daylight time,
// "India Standard Time" for Asia/Kolkata); empty when ICU knows no Windows zone for it.
std::u16string windows_zone_name(std::string_view zone_name, bool has_daylight_time);

// The query's answer for `zone` at the wall-clock reading `local_time`; empty outside the years of
// automation dates. Throws what the date/tz library throws for an unreadable zone file.
std::optional<ZoneInformation> describe_database_zone(const date::time_zone& zone, double local_time);

// Null when the database has no such zone, or the system's local zone cannot be found.
const date::time_zone* find_database_zone(std::string_view name) noexcept;
const date::time_zone* system_local_zone() noexcept;

}  // namespace tavrelle::timezone_internal
