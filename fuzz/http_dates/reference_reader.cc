#include "reference_reader.h"

#include <optional>

#include "component/component_error.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::fuzzing {
namespace {

constexpr StringView kMonths[] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                  u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
constexpr StringView kNumbers[] = {u"01", u"02", u"03", u"04", u"05", u"06", u"07", u"08", u"09", u"10", u"11", u"12"};

int find_last(StringView text, StringView search) {
  int last = 0;
  int found = find_text(1, text, search, 1);
  for (int count = 0; found > 0 && count < 20; ++count) {
    last = found;
    found = find_text(found + 1, text, search, 1);
  }
  return to_int16(Variant::i4(last));
}

String replace_all(String text, StringView search, StringView replacement) {
  for (int at = find_text(1, text, search, 0); at > 0; at = find_text(1, text, search, 0))
    text = left_text(text, at - 1) + String(replacement) +
           right_text(text, text_length(text) - text_length(search) - at + 1);
  return text;
}

String month_names_to_numbers(String& text) {
  text = upper_text(text);
  String result = text;
  for (int i = 0; i < 12; ++i) result = replace_all(result, kMonths[i], kNumbers[i]);
  return result;
}

AutomationError refusal(const String& text, StringView suffix) {
  return component::component_error(component::kBadHttpDate, u"GMTToDateTime", text + String(suffix));
}

// The component joins a day and a time of day without the trip through text, which loses day zero
// and the century of a two-digit-year short date; the reference does the same.
std::optional<double> joined(double day, double time) {
  if (!(time >= 0 && time < 1)) return std::nullopt;
  return day >= 0 ? day + time : day - time;
}

}  // namespace

double reference_gmt_to_date_time(String& text) {
  text = trim_text(upper_text(text));
  if (text.empty()) return 0;
  const String input = text;
  if (const int p = find_last(text, u";"); p > 0) text = left_text(text, p);

  if (find_text(1, text, u",", 1) > 0) {
    if (const int g = find_text(1, text, u"GMT", 1); g > 0) text = left_text(text, g - 2);
    if (const int c = find_last(text, u","); c > 0) text = mid_text(text, c + 2);
    std::optional<double> date, time;
    if (const int s = find_last(text, u" "); s > 0) {
      time = parse_date(mid_text(text, s + 1));
      text = left_text(text, s - 1);
      text = replace_all(text, u"-", u"/");
      text = replace_all(text, u" ", u"/");
      text = month_names_to_numbers(text);
      if (!is_date(Variant::string(text))) throw refusal(input, u" is not a valid date");
      date = make_date(to_int16(Variant::string(mid_text(text, 7))), to_int16(Variant::string(mid_text(text, 4, 2))),
                       to_int16(Variant::string(left_text(text, 2))));
    }
    if (date && time)
      if (auto j = joined(*date, *time)) return *j;
    return to_date(Variant::string((date ? date_to_text(*date) : String()) + u" " + (time ? date_to_text(*time) : String())));
  }

  text = trim_text(mid_text(text, 4));
  int month = 0;
  for (int i = 0; i < 12; ++i)
    if (left_text(text, 3) == kMonths[i]) {
      month = i + 1;
      break;
    }
  if (month == 0) throw refusal(text, u" is not a valid GMT format");
  text = trim_text(mid_text(text, 4));
  if (!is_numeric(Variant::string(left_text(text, 2)))) throw refusal(text, u" is not a valid GMT format");
  const std::int16_t day = to_int16(Variant::string(left_text(text, 2)));
  text = trim_text(mid_text(text, 3));
  const String time = left_text(text, 8);
  text = trim_text(mid_text(text, 9));
  const String check = text_of(Variant::i2(day)) + u"/" + text_of(Variant::i2(static_cast<std::int16_t>(month))) + u"/" +
                       left_text(text, 4) + u" " + time;
  if (!is_date(Variant::string(check))) throw refusal(input, u" is not a valid date");
  const double date = make_date(to_int16(Variant::string(left_text(text, 4))), static_cast<std::int16_t>(month), day);
  if (is_date(Variant::string(time)))
    if (auto j = joined(date, parse_date(time))) return *j;
  return to_date(Variant::string(format_date(Variant::date(date), u"Short Date", 1, 1) + u" " + time));
}

String reference_date_time_to_gmt(const Variant& date, StringView layout) {
  static constexpr StringView kDays[] = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
  static constexpr StringView kAbbreviations[] = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
  const String day(kDays[to_int16(Variant::string(format_date(date, u"w"))) - 1]);
  const String month(kAbbreviations[to_int16(Variant::string(format_date(date, u"m"))) - 1]);
  if (layout == u"RFC1123")
    return day.substr(0, 3) + u", " + format_date(date, u"dd") + u" " + month + u" " + format_date(date, u"yyyy hh:mm:ss") + u" GMT";
  if (layout == u"RFC850")
    return day + u", " + format_date(date, u"dd") + u"-" + month + u"-" + format_date(date, u"yy hh:mm:ss") + u" GMT";
  return day.substr(0, 3) + u" " + month + u" " + format_date(date, u"d hh:mm:ss yyyy");
}

}  // namespace tavrelle::fuzzing
