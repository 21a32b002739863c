// SecondsTo, GetRemainTime, GetElapsedTime: spans of time split into calendar units, the time left
// until a date, and the share of a period that has passed.
#include <array>
#include <cmath>
#include <limits>

#include "component/component_error.h"
#include "date/nelvo_date.h"
#include "date/own_interface_call.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date {
namespace {

// The units of a split, coarsest first; the last one is always counted.
constexpr std::array<StringView, 6> kUnitCodes = {u"yyyy", u"m", u"d", u"h", u"n", u"s"};
constexpr std::size_t kSteppedUnits = 5;  // years to minutes; the seconds are what is left

// The split of `magnitude` seconds forward from the reference midnight `start`. A unit step runs
// only when none of the outputs from its own unit down to the minutes holds Null: the caller who
// does not want months does not want years either, and so on.
//
// Example (start 15 June 2002): 31104000 seconds reach 10 June 2003 and split into 0 years,
// 11 months, 25 days; the years step finds 1 year, sees the day fall behind and takes it back.
std::array<std::int64_t, 6> split_seconds(std::int64_t magnitude, double start,
                                          const std::array<bool, kSteppedUnits>& output_is_null) {
  double target = add_interval(u"s", static_cast<double>(magnitude), start);
  std::array<std::int64_t, 6> counts{};
  for (std::size_t unit = 0; unit < kSteppedUnits; ++unit) {
    bool skipped = false;
    for (std::size_t output = unit; output < kSteppedUnits; ++output) skipped = skipped || output_is_null[output];
    if (skipped) continue;

    const StringView code = kUnitCodes[unit];
    std::int32_t count = interval_difference(code, start, target);
    target = add_interval(code, -static_cast<double>(count), target);
    // A unit boundary crossed before a finer field has caught up (10 June against the 15th) is no
    // whole unit: take it back. The unit is added to the reduced target, so a day cut off at the
    // end of a short month stays lost.
    if (count != 0) {
      bool finer_behind = false;
      for (std::size_t finer = unit + 1; finer < kUnitCodes.size() && !finer_behind; ++finer)
        finer_behind = interval_difference(kUnitCodes[finer], start, target) < 0;
      if (finer_behind) {
        target = add_interval(code, 1, target);
        --count;
      }
    }
    counts[unit] = count;
  }
  // Only the span of -2147483648 seconds, all of it left in seconds, is one past the 32-bit count of
  // the interval difference: count to one second before the target and add that second.
  if (magnitude > std::numeric_limits<std::int32_t>::max())
    counts[5] = std::int64_t{interval_difference(u"s", start, add_interval(u"s", -1, target))} + 1;
  else
    counts[5] = interval_difference(u"s", start, target);
  return counts;
}

// An automation date on a straight time line. Before day zero the fraction still counts forward
// from the start of the day: -1.25 is 29 December 1899 06:00, 0.75 days before day zero.
double time_line_days(double date) {
  const double day = std::trunc(date);
  return day + std::fabs(date - day);
}

}  // namespace

HResult NelvoDate::SecondsTo(std::int32_t iNbSeconds, Variant* vYears, Variant* vMonths, Variant* vDays,
                             Variant* vHours, Variant* vMinutes, Variant* vSeconds) {
  return catch_at_boundary([&] {
    const std::int64_t sign = iNbSeconds < 0 ? -1 : 1;
    const std::int64_t magnitude = sign * std::int64_t{iNbSeconds};
    const std::array<bool, kSteppedUnits> output_is_null = {vYears->is_null(), vMonths->is_null(), vDays->is_null(),
                                                            vHours->is_null(), vMinutes->is_null()};
    const std::array<std::int64_t, 6> counts = split_seconds(magnitude, current_date(), output_is_null);

    Variant* const outputs[] = {vYears, vMonths, vDays, vHours, vMinutes, vSeconds};
    for (std::size_t unit = 0; unit < counts.size(); ++unit)
      outputs[unit]->target() = Variant::i4(static_cast<std::int32_t>(counts[unit] * sign));
  });
}

HResult NelvoDate::GetRemainTime(const Variant& vDate, Variant* vYears, Variant* vMonths, Variant* vDays,
                                 Variant* vHours, Variant* vMinutes, Variant* vSeconds, Variant* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (!is_date(vDate)) return component::not_a_date(u"GetRemainTime", vDate);
    // Overflows beyond about 68 years either way, before any output is written.
    const std::int32_t seconds = interval_difference(u"s", current_date_time(), to_date(vDate));
    raise_if_failed(
        static_cast<component::_NelvoDate*>(this)->SecondsTo(seconds, vYears, vMonths, vDays, vHours, vMinutes, vSeconds));
    *result = Variant();
    return std::nullopt;
  });
}

HResult NelvoDate::GetElapsedTime(const Variant& vDateBegin, const Variant& vDateEnd, const Variant& vDate,
                                  std::int16_t* result) {
  return catch_at_boundary([&]() -> Refusal {
    constexpr StringView kSource = u"GetTimeElapsed";
    double dates[3];
    const Variant* const arguments[] = {&vDateBegin, &vDateEnd, &vDate};
    for (std::size_t i = 0; i < 3; ++i) {
      if (!is_date(*arguments[i])) return component::not_a_date(kSource, *arguments[i]);
      dates[i] = to_date(*arguments[i]);
    }
    const double begin = time_line_days(dates[0]);
    const double end = time_line_days(dates[1]);
    const double at = time_line_days(dates[2]);
    if (!(begin < end)) return component::component_error(component::kDatesInWrongOrder, kSource, u"vDateBegin must be inferior to vDateEnd");
    if (at <= begin) {
      *result = 0;
      return std::nullopt;
    }
    if (at >= end) {
      *result = 100;
      return std::nullopt;
    }
    const std::int32_t period = interval_difference(u"s", dates[0], dates[1]);
    double share;
    if (period == 0 || (end - begin) * 86400.0 < 1.0) {
      // Counted in whole seconds, a period shorter than a second is 0 or 1 second long: share the
      // exact times instead.
      share = (at - begin) * 100.0 / (end - begin);
    } else {
      share = interval_difference(u"s", dates[0], dates[2]) * 100.0 / period;
    }
    *result = to_int16(Variant::r8(share));
    return std::nullopt;
  });
}

}  // namespace tavrelle::date
