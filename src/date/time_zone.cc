#include "date/time_zone.h"

#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"
#include "platform/timezone/time_zone_query.h"

namespace tavrelle::date::TimeZone {
namespace {

// The query at the current clock reading; a failed query reads as the cleared structure would.
ZoneInformation query() { return server_time_zone().at(current_date_time()).value_or(ZoneInformation{}); }

// Bias plus the daylight bias when daylight time is in force.
std::int64_t bias_in_force(const ZoneInformation& zone) {
  return std::int64_t{zone.bias} + (zone.daylight_in_force ? zone.daylight_bias : 0);
}

}  // namespace

String GetZoneName() {
  const ZoneInformation zone = query();
  String name;
  name.reserve(zone.daylight_name.size());
  for (char16_t unit : zone.daylight_name) name += char_from_code(unit & 0xFF);
  return name;
}

std::int16_t GetZoneBias() { return to_int16(Variant::r8(static_cast<double>(bias_in_force(query())))); }

std::int16_t GetZoneGMTHour() {
  const ZoneInformation zone = query();
  const int hour = hour_of(Variant::date(current_date_time()));
  const std::int32_t bias = to_int32(Variant::r8(static_cast<double>(bias_in_force(zone))));
  return to_int16(Variant::r8(hour + bias / 60.0));
}

}  // namespace tavrelle::date::TimeZone
