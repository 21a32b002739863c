#include "platform/services/date_part.h"

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/case_fold.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/internal/civil.h"

namespace tavrelle {

int date_part(StringView code, double date, int first_day_of_week, int first_week_of_year) {
  if (first_day_of_week < 0 || first_day_of_week > 7 || first_week_of_year < 0 || first_week_of_year > 3)
    throw AutomationError::invalid_argument();
  const std::optional<DateTimeParts> p = parts_from_date(date, TimeResolution::Second);
  if (!p) throw AutomationError::invalid_argument();
  const auto is = [&](StringView c) { return text::equal_case_blind(code, c); };
  if (is(u"yyyy")) return p->year;
  if (is(u"q")) return (p->month - 1) / 3 + 1;
  if (is(u"m")) return p->month;
  if (is(u"y")) return static_cast<int>(civil::day_number(p->year, p->month, p->day) - civil::day_number(p->year, 1, 1)) + 1;
  if (is(u"d")) return p->day;
  if (is(u"w")) return weekday_number(date, first_day_of_week);
  if (is(u"ww")) return week_of_year(date, first_day_of_week, first_week_of_year);
  if (is(u"h")) return p->hour;
  if (is(u"n")) return p->minute;
  if (is(u"s")) return p->second;
  throw AutomationError::invalid_argument();
}

}  // namespace tavrelle
