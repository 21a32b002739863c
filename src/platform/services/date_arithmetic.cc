#include "platform/services/date_arithmetic.h"

#include <cmath>
#include <limits>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/case_fold.h"
#include "platform/services/internal/civil.h"
#include "platform/services/internal/year_window.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle {
namespace {

enum class Unit { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

// The interval codes, case-blind: "yyyy", "ww", or one letter. Asked on every call of the
// arithmetic, so the one-letter codes go by a switch.
Unit unit_of(StringView code) {
  if (code.size() == 1) {
    switch (text::to_lower(code[0])) {
      case u'q': return Unit::Quarter;
      case u'm': return Unit::Month;
      case u'y': return Unit::DayOfYear;
      case u'd': return Unit::Day;
      case u'w': return Unit::Weekday;
      case u'h': return Unit::Hour;
      case u'n': return Unit::Minute;
      case u's': return Unit::Second;
      default: break;
    }
  } else if (text::equal_case_blind(code, u"yyyy")) {
    return Unit::Year;
  } else if (text::equal_case_blind(code, u"ww")) {
    return Unit::Week;
  }
  throw AutomationError::invalid_argument();
}

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerDay = 86'400'000;

DateTimeParts checked_parts(double date) {
  const std::optional<DateTimeParts> p = parts_from_date(date);
  if (!p) throw AutomationError::invalid_argument();
  return *p;
}

double checked_date(double date) {
  if (!is_valid_date(date)) throw AutomationError::invalid_argument();
  return date;
}

// Whole seconds on the real time line, the time rounded to the second.
std::int64_t linear_seconds(double date) {
  const std::int64_t ms = linear_milliseconds(date);
  return ms >= 0 ? (ms + 500) / kMsPerSecond : -((-ms + 499) / kMsPerSecond);
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

std::int32_t checked_count(std::int64_t n) {
  if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
    throw AutomationError::overflow();
  return static_cast<std::int32_t>(n);
}

int week_start_index(int first_day_of_week) {
  if (first_day_of_week < 0 || first_day_of_week > 7) throw AutomationError::invalid_argument();
  return first_day_of_week == 0 ? 0 : first_day_of_week - 1;
}

}  // namespace

double add_interval(StringView code, double count, double date) {
  const Unit unit = unit_of(code);
  checked_date(date);
  // Any step beyond the whole date range fails; this also keeps the arithmetic below in range.
  const double whole = std::trunc(count);
  if (!(std::fabs(whole) < 1e13)) throw AutomationError::invalid_argument();
  const auto n = static_cast<std::int64_t>(whole);
  std::int64_t months = 0;
  std::int64_t step_ms = 0;
  switch (unit) {
    case Unit::Year: months = n * 12; break;
    case Unit::Quarter: months = n * 3; break;
    case Unit::Month: months = n; break;
    case Unit::DayOfYear:
    case Unit::Day:
    case Unit::Weekday: step_ms = kMsPerDay; break;
    case Unit::Week: step_ms = 7 * kMsPerDay; break;
    case Unit::Hour: step_ms = 3'600'000; break;
    case Unit::Minute: step_ms = 60'000; break;
    case Unit::Second: step_ms = kMsPerSecond; break;
  }
  if (step_ms != 0) {
    if (std::fabs(whole) * static_cast<double>(step_ms) > 1e15) throw AutomationError::invalid_argument();
    return checked_date(date_from_linear_milliseconds(linear_milliseconds(date) + n * step_ms));
  }
  DateTimeParts p = checked_parts(date);
  const std::int64_t index = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
  const std::int64_t year = floor_div(index, 12);
  if (year < 100 || year > 9999) throw AutomationError::invalid_argument();
  p.year = static_cast<int>(year);
  p.month = static_cast<int>(index - year * 12) + 1;
  p.day = std::min(p.day, civil::days_in_month(p.year, p.month));  // cut to the month's end
  return *date_from_parts(p);
}

std::int32_t interval_difference(StringView code, double from, double to, int first_day_of_week,
                                 int first_week_of_year) {
  const Unit unit = unit_of(code);
  const int week_start = week_start_index(first_day_of_week);
  if (first_week_of_year < 0 || first_week_of_year > 3) throw AutomationError::invalid_argument();
  checked_date(from);
  checked_date(to);
  switch (unit) {
    case Unit::Year:
    case Unit::Quarter:
    case Unit::Month: {
      const DateTimeParts a = checked_parts(from);
      const DateTimeParts b = checked_parts(to);
      const int per_year = unit == Unit::Year ? 1 : unit == Unit::Quarter ? 4 : 12;
      const auto index = [&](const DateTimeParts& p) {
        const int within = unit == Unit::Year ? 0 : unit == Unit::Quarter ? (p.month - 1) / 3 : p.month - 1;
        return static_cast<std::int64_t>(p.year) * per_year + within;
      };
      return checked_count(index(b) - index(a));
    }
    case Unit::DayOfYear:
    case Unit::Day: return checked_count(day_number_of(to) - day_number_of(from));
    case Unit::Weekday: return checked_count((day_number_of(to) - day_number_of(from)) / 7);
    case Unit::Week: {
      // Weeks are counted by their first day: day zero (a Saturday) is in the week that starts
      // (6 - week_start) mod 7 days before it.
      const auto week = [&](std::int64_t day) { return floor_div(day + (6 - week_start + 7) % 7, 7); };
      return checked_count(week(day_number_of(to)) - week(day_number_of(from)));
    }
    case Unit::Hour: return checked_count(floor_div(linear_seconds(to), 3600) - floor_div(linear_seconds(from), 3600));
    case Unit::Minute: return checked_count(floor_div(linear_seconds(to), 60) - floor_div(linear_seconds(from), 60));
    case Unit::Second: return checked_count(linear_seconds(to) - linear_seconds(from));
  }
  throw AutomationError::invalid_argument();
}

double make_date(std::int16_t year, std::int16_t month, std::int16_t day) {
  const std::int64_t y = year >= 0 && year <= 99 ? expand_two_digit_year(year) : year;
  const std::int64_t index = y * 12 + (month - 1);  // months roll into years
  const std::int64_t rolled_year = floor_div(index, 12);
  const int rolled_month = static_cast<int>(index - rolled_year * 12) + 1;
  const std::int64_t n = civil::day_number(rolled_year, rolled_month, 1) + (day - 1);  // days roll into months
  if (n < civil::day_number(100, 1, 1) || n > civil::day_number(9999, 12, 31)) throw AutomationError::invalid_argument();
  return static_cast<double>(n);
}

double make_time(std::int32_t hours, std::int32_t minutes, std::int32_t seconds) {
  const std::int64_t total = std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 + seconds;
  return checked_date(date_from_linear_milliseconds(total * kMsPerSecond));
}

int weekday_number(double date, int first_day_of_week) {
  const int week_start = week_start_index(first_day_of_week);
  return (day_of_week(date) - week_start + 7) % 7 + 1;
}

DateTimeParts date_parts_of(const Variant& v) {
  const std::optional<DateTimeParts> p = parts_from_date(to_date(v), TimeResolution::Second);
  if (!p) throw AutomationError::invalid_argument();
  return *p;
}

int year_of(const Variant& v) { return date_parts_of(v).year; }
int month_of(const Variant& v) { return date_parts_of(v).month; }
int day_of(const Variant& v) { return date_parts_of(v).day; }
int hour_of(const Variant& v) { return date_parts_of(v).hour; }
int minute_of(const Variant& v) { return date_parts_of(v).minute; }
int second_of(const Variant& v) { return date_parts_of(v).second; }

}  // namespace tavrelle
