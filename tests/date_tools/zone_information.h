#pragma once
// Builds the answer of a time-zone query for tests that pin the zone.
#include <cstdint>
#include <string_view>

#include "platform/timezone/time_zone_query.h"

namespace tavrelle::testing_support {

inline ZoneInformation zone(bool in_force, std::int32_t bias, std::int32_t daylight_bias,
                            std::u16string_view name = u"") {
  ZoneInformation info;
  info.daylight_in_force = in_force;
  info.bias = bias;
  info.daylight_bias = daylight_bias;
  info.set_daylight_name(name);
  return info;
}

}  // namespace tavrelle::testing_support
