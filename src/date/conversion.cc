// Text to date, date to text by a pattern, weekday and month names, week numbers. All wording comes
// from the date formatter under the server locale; every formatter call counts weeks from Sunday and
// from the week holding 1 January.
#include "component/component_error.h"
#include "date/nelvo_date.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date {
namespace {

constexpr int kSunday = 1;
constexpr int kWeekOfFirstJanuary = 1;

String format(const Variant& value, StringView pattern) {
  return format_date(value, pattern, kSunday, kWeekOfFirstJanuary);
}

// The member's input check: a date value, or text that the date parser reads.
Refusal refuse_unless_date(const Variant& vDate, StringView member) {
  if (!is_date(vDate)) return component::not_a_date(member, vDate);
  return std::nullopt;
}

}  // namespace

HResult NelvoDate::StrToDateTime(String* sDate, double* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (Refusal refusal = refuse_unless_date(Variant::string(*sDate), u"StrToDateTime")) return refusal;
    *result = parse_date(*sDate);
    return std::nullopt;
  });
}

HResult NelvoDate::FormatDateTime(Variant* vDate, String* sFormat, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (Refusal refusal = refuse_unless_date(*vDate, u"FormatDateTime")) return refusal;
    *result = format(*vDate, *sFormat);
    return std::nullopt;
  });
}

HResult NelvoDate::GetDayNameFromDate(Variant* vDate, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (Refusal refusal = refuse_unless_date(*vDate, u"GetDayNameFromDate")) return refusal;
    *result = format(*vDate, u"dddd");
    return std::nullopt;
  });
}

HResult NelvoDate::GetDayNameFromNumber(std::int16_t* iNDay, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (*iNDay < 1 || *iNDay > 7) {
      return component::component_error(component::kOutOfRange, u"GetDayNameFromNumber", u"index must be between [1-7]");
    }
    // Of the seven days from today exactly one has the asked weekday; its name is the locale's.
    // The seven days must all be dates: near the end of the date range the call fails.
    const double today = current_date();
    add_interval(u"d", 7, today);
    const int ahead = (*iNDay - weekday_number(today, kSunday) + 7) % 7;
    *result = format(Variant::date(add_interval(u"d", ahead, today)), u"dddd");
    return std::nullopt;
  });
}

HResult NelvoDate::GetMonthNameFromDate(Variant* vDate, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (Refusal refusal = refuse_unless_date(*vDate, u"GetMonthNameFromDate")) return refusal;
    *result = format(*vDate, u"mmmm");
    return std::nullopt;
  });
}

HResult NelvoDate::GetMonthNameFromNumber(std::int16_t* iMonth, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (*iMonth < 1 || *iMonth > 12) {
      return component::component_error(component::kOutOfRange, u"GetMonthNameFromNumber",
                            component::describe(Variant::i2(*iMonth), u" is not a valid month number [1-12]"));
    }
    std::int16_t year = to_int16(Variant::i4(year_of(Variant::date(current_date()))));
    *result = format(Variant::date(make_date(year, *iMonth, 1)), u"mmmm");
    return std::nullopt;
  });
}

HResult NelvoDate::GetWeekNumber(Variant* vDate, std::int16_t* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (Refusal refusal = refuse_unless_date(*vDate, u"GetWeekNumber")) return refusal;
    *result = to_int16(Variant::string(format(*vDate, u"ww")));
    return std::nullopt;
  });
}

}  // namespace tavrelle::date
