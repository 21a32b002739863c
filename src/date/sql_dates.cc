// DateTimeToSQL, GetSQLComp: date literals and comparison clauses for SQL statements.
#include <charconv>

#include "component/component_error.h"
#include "date/nelvo_date.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date {
namespace {

struct Comparison {
  StringView keyword;
  StringView lower_prefix;  // the comparison of the first date
  StringView upper_prefix;  // of the second date; empty for a one-date comparison
};

// Tried in this order; the between forms name the lower bound's operator before the "<".
constexpr Comparison kComparisons[] = {
    {u"=", u"='#", u""},         {u"<", u"<'#", u""},       {u"<=", u"<='#", u""},
    {u">", u">'#", u""},         {u">=", u">='#", u""},     {u"<>", u"<>'#", u""},
    {u"><", u">'#", u"<'#"},     {u">=<", u">='#", u"<'#"}, {u"><=", u">'#", u"<='#"},
    {u">=<=", u">='#", u"<='#"},
};

// The optional second date is absent when it is the empty text; Empty counts as the empty text.
bool is_empty_text(const Variant& v) { return v.is_empty() || (v.is_string() && v.as_string().empty()); }

void append_decimal(String& text, int n) {
  char digits[12];
  const char* const end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(static_cast<const char*>(digits), end);
}

// M/D/YYYY H:N:S with unpadded numbers and these separators whatever the locale, read from the
// argument as it arrived.
String sql_date_text(const Variant& date) {
  const DateTimeParts p = date_parts_of(date);
  const int fields[] = {p.month, p.day, p.year, p.hour, p.minute, p.second};
  constexpr char16_t kSeparators[] = {u'/', u'/', u' ', u':', u':'};
  String text;
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) text += kSeparators[i - 1];
    append_decimal(text, fields[i]);
  }
  return text;
}

}  // namespace

HResult NelvoDate::DateTimeToSQL(Variant* vDate, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (!is_date(*vDate)) return component::not_a_date(u"DateTimeToSQL", *vDate);
    *result = u"#" + format_date(*vDate, u"mm/dd/yyyy hh:mm:ss", 1, 1) + u"#";
    return std::nullopt;
  });
}

HResult NelvoDate::GetSQLComp(String* sField, String* sExpr, Variant* vDate1, Variant* vDate2, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    constexpr StringView kSource = u"GetSQLComp";
    if (!is_date(*vDate1)) return component::not_a_date(kSource, *vDate1);
    // Checked for every operator, also for those that take one date.
    if (!is_date(*vDate2) && !is_empty_text(*vDate2) && !vDate2->is_null()) return component::not_a_date(kSource, *vDate2);

    const Comparison* comparison = nullptr;
    for (const Comparison& c : kComparisons)
      if (c.keyword == *sExpr) {
        comparison = &c;
        break;
      }
    if (!comparison) return component::component_error(component::kNotADate, kSource, *sExpr + u" is not a valid keyword");

    String clause = *sField + String(comparison->lower_prefix) + sql_date_text(*vDate1) + u"#'";
    if (!comparison->upper_prefix.empty()) {
      // Null is no second date either: a range with an empty bound would be no valid SQL.
      if (is_empty_text(*vDate2) || vDate2->is_null())
        return component::component_error(component::kNotADate, kSource, u"You must specify 2 dates when using " + *sExpr);
      clause += u" AND " + *sField + String(comparison->upper_prefix) + sql_date_text(*vDate2) + u"#'";
    }
    *result = std::move(clause);
    return std::nullopt;
  });
}

}  // namespace tavrelle::date
