#include "host/objects/internal/gmt_dates.h"

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/timezone/time_zone_query.h"

namespace tavrelle::host::internal {
namespace {

void append_two(String& out, int n) {
  out += static_cast<char16_t>(u'0' + n / 10 % 10);
  out += static_cast<char16_t>(u'0' + n % 10);
}

}  // namespace

String gmt_text(double local_date, char16_t separator) {
  static constexpr const char16_t* kDays[] = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
  static constexpr const char16_t* kMonths[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  double gmt = local_date;
  if (is_valid_date(local_date)) {
    if (const auto zone = server_time_zone().at(local_date)) {
      const std::int64_t bias = zone->bias + (zone->daylight_in_force ? zone->daylight_bias : 0);
      gmt = date_from_linear_milliseconds(linear_milliseconds(local_date) + bias * 60'000);
    }
  }
  std::int64_t day = 0;
  const auto parts = parts_from_date(gmt, TimeResolution::Second, day);
  if (!parts || !is_valid_date(gmt))
    throw AutomationError(E_INVALIDARG, u"Response", u"The date lies outside the years 100 to 9999");
  String out = kDays[day_of_week(static_cast<double>(day))];
  out += u", ";
  append_two(out, parts->day);
  out += separator;
  out += kMonths[parts->month - 1];
  out += separator;
  out += utf16(std::to_string(parts->year));
  out += u' ';
  append_two(out, parts->hour);
  out += u':';
  append_two(out, parts->minute);
  out += u':';
  append_two(out, parts->second);
  out += u" GMT";
  return out;
}

}  // namespace tavrelle::host::internal
