// Zones of the time-zone database (the system's zoneinfo, read through the date/tz library), named the
// way Windows names them where ICU knows the Windows zone.
#include "platform/timezone/internal/database_zone.h"

#include <unicode/ucal.h>

#include <chrono>
#include <string>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"

namespace tavrelle::timezone_internal {
namespace {

using std::chrono::minutes;
using std::chrono::seconds;

// A daylight-time period counts as this year's partner of a standard period (and the other way
// round) only when it lies this close; a zone that gave up daylight time long ago has none.
constexpr auto kPartnerReach = std::chrono::hours(24 * 366);

bool is_daylight_period(const date::sys_info& period) { return period.save != minutes(0); }

std::int32_t minutes_of(seconds offset) { return static_cast<std::int32_t>(std::chrono::round<minutes>(offset).count()); }

// The period of the other kind (daylight for a standard one, standard for a daylight one) that
// borders `period` within a year: the next one first, then the previous one.
std::optional<date::sys_info> partner_of(const date::time_zone& zone, const date::sys_info& period,
                                         date::sys_seconds instant) {
  if (period.end - instant <= kPartnerReach) {
    date::sys_info next = zone.get_info(period.end);
    if (is_daylight_period(next) != is_daylight_period(period)) return next;
  }
  if (instant - period.begin <= kPartnerReach) {
    date::sys_info previous = zone.get_info(period.begin - seconds(1));
    if (is_daylight_period(previous) != is_daylight_period(period)) return previous;
  }
  return std::nullopt;
}

String widen(std::string_view ascii) { return String(ascii.begin(), ascii.end()); }

// ICU's Windows zone of a database zone, empty when it knows none. ICU walks its whole table for
// each lookup (tens of microseconds) and the table is fixed for the life of the process, so each
// thread keeps its last answer; the zone itself is still read on every query.
const String& windows_zone_id(std::string_view zone_name) {
  thread_local std::string last_zone;
  thread_local String last_id;
  thread_local bool known = false;
  if (known && last_zone == zone_name) return last_id;
  const String id16 = widen(zone_name);
  UChar buffer[64];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = ucal_getWindowsTimeZoneID(reinterpret_cast<const UChar*>(id16.data()),
                                                   static_cast<int32_t>(id16.size()), buffer, 64, &status);
  last_zone = zone_name;
  last_id = U_FAILURE(status) || length <= 0 || length > 64
                ? String()
                : String(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length));
  known = true;
  return last_id;
}

}  // namespace

std::u16string windows_zone_name(std::string_view zone_name, bool has_daylight_time) {
  String id = windows_zone_id(zone_name);
  if (id.empty()) return id;
  // The one Windows zone whose key is not its display name among the common ones.
  if (id == u"UTC") return u"Coordinated Universal Time";
  constexpr StringView kStandard = u" Standard Time";
  if (has_daylight_time && id.ends_with(kStandard)) id.replace(id.size() - kStandard.size(), kStandard.size(), u" Daylight Time");
  return id;
}

std::optional<ZoneInformation> describe_database_zone(const date::time_zone& zone, double local_time) {
  const std::optional<DateTimeParts> parts = parts_from_date(local_time);
  if (!parts) return std::nullopt;
  const date::local_seconds reading =
      date::local_days{date::year{parts->year} / parts->month / parts->day} + std::chrono::hours(parts->hour) +
      minutes(parts->minute) + seconds(parts->second);

  // For a reading that occurs twice or never, `first` is the period before the change.
  const date::sys_info current = zone.get_info(reading).first;
  const date::sys_seconds instant{reading.time_since_epoch() - current.offset};
  const std::optional<date::sys_info> partner = partner_of(zone, current, instant);

  ZoneInformation info;
  std::string abbreviation;
  if (!partner) {
    info.bias = -minutes_of(current.offset);
    abbreviation = current.abbrev;
  } else {
    // The database flags the period it calls daylight time, which for a few zones (Europe/Dublin,
    // Africa/Casablanca) is the one with the smaller offset; Windows always counts the larger offset
    // as daylight time. The database reports the daylight save only as a flag (one minute), so the
    // daylight bias comes from the difference of the two offsets.
    const bool current_is_daylight = current.offset != partner->offset ? current.offset > partner->offset
                                                                        : is_daylight_period(current);
    const date::sys_info& daylight = current_is_daylight ? current : *partner;
    const date::sys_info& standard = current_is_daylight ? *partner : current;
    info.daylight_in_force = current_is_daylight;
    info.bias = -minutes_of(standard.offset);
    info.daylight_bias = -minutes_of(daylight.offset - standard.offset);
    abbreviation = daylight.abbrev;
  }

  String name = windows_zone_name(zone.name(), partner.has_value());
  info.set_daylight_name(name.empty() ? widen(abbreviation) : name);
  return info;
}

const date::time_zone* find_database_zone(std::string_view name) noexcept {
  try {
    return date::locate_zone(name);
  } catch (...) {
    return nullptr;
  }
}

const date::time_zone* system_local_zone() noexcept {
  try {
    return date::current_zone();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace tavrelle::timezone_internal

namespace tavrelle {
namespace {

class DatabaseZone final : public TimeZoneQuery {
 public:
  explicit DatabaseZone(const date::time_zone& zone) : zone_(zone) {}
  std::optional<ZoneInformation> at(double local_time) const override {
    try {
      return timezone_internal::describe_database_zone(zone_, local_time);
    } catch (const std::exception&) {
      return std::nullopt;  // an unreadable zone file
    }
  }

 private:
  const date::time_zone& zone_;
};

}  // namespace

std::unique_ptr<TimeZoneQuery> named_time_zone(std::string_view name) {
  const date::time_zone* zone = timezone_internal::find_database_zone(name);
  if (!zone) return nullptr;
  return std::make_unique<DatabaseZone>(*zone);
}

}  // namespace tavrelle
