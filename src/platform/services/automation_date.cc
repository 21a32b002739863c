#include "platform/services/automation_date.h"

#include <cmath>

#include "platform/services/internal/civil.h"
#include "platform/services/internal/date_split.h"

namespace tavrelle {
namespace {

using date_split::kFirstDay;
using date_split::kLastDay;
using date_split::kMsPerDay;
using date_split::split;

}  // namespace

std::optional<double> date_from_parts(const DateTimeParts& p) {
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12) return std::nullopt;
  if (p.day < 1 || p.day > civil::days_in_month(p.year, p.month)) return std::nullopt;
  if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59) return std::nullopt;
  if (p.millisecond < 0 || p.millisecond > 999) return std::nullopt;
  const std::int64_t day = civil::day_number(p.year, p.month, p.day);
  const std::int64_t ms = ((p.hour * 60 + p.minute) * 60 + p.second) * 1000LL + p.millisecond;
  const double time = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

std::optional<DateTimeParts> parts_from_date(double date) { return parts_from_date(date, TimeResolution::Millisecond); }

std::optional<DateTimeParts> parts_from_date(double date, TimeResolution resolution) {
  std::int64_t day = 0;
  return parts_from_date(date, resolution, day);
}

std::optional<DateTimeParts> parts_from_date(double date, TimeResolution resolution, std::int64_t& day) {
  std::int64_t ms = 0;
  if (!split(date, resolution == TimeResolution::Second ? 1000 : 1, day, ms)) return std::nullopt;
  return date_split::parts(day, ms);
}

std::int64_t day_number_of(double date) { return static_cast<std::int64_t>(std::trunc(date)); }

int day_of_week(double date) { return civil::weekday_of_day_number(day_number_of(date)); }

std::int64_t linear_milliseconds(double date) {
  const double whole = std::trunc(date);
  const auto ms = std::llround(std::fabs(date - whole) * static_cast<double>(kMsPerDay));
  return static_cast<std::int64_t>(whole) * kMsPerDay + ms;
}

double date_from_linear_milliseconds(std::int64_t ms) {
  std::int64_t day = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  if (rest < 0) {  // floor division: the day the instant falls in
    rest += kMsPerDay;
    --day;
  }
  const double time = static_cast<double>(rest) / static_cast<double>(kMsPerDay);
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

bool is_valid_date(double date) {
  std::int64_t day = 0;
  std::int64_t ms = 0;
  return split(date, 1, day, ms);
}

}  // namespace tavrelle
