// GetServerGMTOffset, GetServerTimeZone, GetGMTHour, GetGMTDate, GetGMTOffset: the server's zone and
// the GMT clock, from the module TimeZone and the server clock.
#include "component/component_error.h"
#include "date/nelvo_date.h"
#include "date/own_interface_call.h"
#include "date/time_zone.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date {
namespace {

// GetServerGMTOffset as a script would call it on this object.
std::int16_t server_gmt_offset(NelvoDate* self) {
  std::int16_t offset = 0;
  raise_if_failed(static_cast<component::_NelvoDate*>(self)->GetServerGMTOffset(&offset));
  return offset;
}

}  // namespace

HResult NelvoDate::GetServerGMTOffset(std::int16_t* result) {
  return catch_at_boundary([&] { *result = to_int16(Variant::i4(-std::int32_t{TimeZone::GetZoneBias()})); });
}

HResult NelvoDate::GetServerTimeZone(String* result) {
  return catch_at_boundary([&] { *result = TimeZone::GetZoneName(); });
}

HResult NelvoDate::GetGMTHour(std::int16_t* result) {
  return catch_at_boundary([&] { *result = TimeZone::GetZoneGMTHour(); });
}

HResult NelvoDate::GetGMTDate(double* result) {
  return catch_at_boundary([&] {
    const double now = current_date_time();
    // The offset as a share of a day in single precision: off by well under a millisecond.
    const float share = static_cast<float>(server_gmt_offset(this)) / 1440.0f;
    *result = to_date(Variant::date(now - share));
  });
}

HResult NelvoDate::GetGMTOffset(Variant* vDate, std::int32_t* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (!is_date(*vDate)) return component::not_a_date(u"GetGMTOffset", *vDate);
    const std::int32_t minutes = interval_difference(u"n", current_date_time(), to_date(*vDate), 1, 1);
    *result = to_int32(Variant::r8(static_cast<double>(minutes) + server_gmt_offset(this)));
    return std::nullopt;
  });
}

}  // namespace tavrelle::date
