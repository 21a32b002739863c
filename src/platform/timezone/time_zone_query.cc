#include "platform/timezone/time_zone_query.h"

#include <algorithm>

namespace tavrelle {

void ZoneInformation::set_daylight_name(std::u16string_view name) {
  daylight_name.fill(u'\0');
  std::copy_n(name.begin(), std::min(name.size(), kZoneNameUnits), daylight_name.begin());
}

namespace {
thread_local const TimeZoneQuery* t_zone = nullptr;
}  // namespace

ScopedTimeZone::ScopedTimeZone(const TimeZoneQuery& zone) : previous_(t_zone) { t_zone = &zone; }
ScopedTimeZone::~ScopedTimeZone() { t_zone = previous_; }

const TimeZoneQuery& server_time_zone() { return t_zone ? *t_zone : system_time_zone(); }

}  // namespace tavrelle
