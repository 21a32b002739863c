// DateTimeToGMT, GMTToDateTime: dates in the three layouts of HTTP headers (RFC 1123, RFC 850,
// asctime), written and read. Neither converts between zones: the fields written are the fields of
// the date given, and the date read carries the fields of the text.
#include <algorithm>
#include <array>
#include <optional>

#include "component/component_error.h"
#include "date/http_date_text.h"
#include "date/http_date_writer.h"
#include "date/nelvo_date.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/server_locale.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date {
namespace {

using http_date_text::kMonthNamesRead;

constexpr StringView kSource = u"GMTToDateTime";

bool is_plain_number(StringView field) {
  return !field.empty() && field.size() <= 4 &&
         std::all_of(field.begin(), field.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

// The whole-number conversion of a field of the text. Plain digits, the usual case, are read here;
// everything else goes to the conversion service, which decides what it means and how it fails.
std::int16_t whole_number(StringView field) {
  if (!is_plain_number(field)) return to_int16(Variant::string(String(field)));
  std::int16_t value = 0;
  for (char16_t c : field) value = static_cast<std::int16_t>(value * 10 + (c - u'0'));
  return value;
}

// The fields of a time written the way every sender writes it, "HH:MM:SS" within the day, else
// empty. The date parser reads such a time as exactly these fields on day zero.
std::optional<DateTimeParts> plain_time(StringView text) {
  if (text.size() != 8 || text[2] != u':' || text[5] != u':') return std::nullopt;
  int fields[3];
  for (int i = 0; i < 3; ++i) {
    const char16_t tens = text[i * 3], units = text[i * 3 + 1];
    if (tens < u'0' || tens > u'9' || units < u'0' || units > u'9') return std::nullopt;
    fields[i] = (tens - u'0') * 10 + (units - u'0');
  }
  if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) return std::nullopt;
  return DateTimeParts{1899, 12, 30, fields[0], fields[1], fields[2], 0};
}

// Day, month and a four-digit year that make a real date. The date parser accepts such a date
// written as day, month and year between "/" under every locale (a test holds it to that), so the
// is-date test of the rebuilt text can be answered without it.
bool is_plain_date(int year, int month, int day) {
  return year >= 1000 && date_from_parts({year, month, day, 0, 0, 0, 0}).has_value();
}

// The day that DD/MM/YYYY or DD/MM/YY, as the comma layouts give it, names when it is a real date:
// then it passes the is-date test and make date keeps its fields. Empty otherwise.
std::optional<double> plain_day(StringView text) {
  if ((text.size() != 10 && text.size() != 8) || text[2] != u'/' || text[5] != u'/') return std::nullopt;
  const StringView day_text = text.substr(0, 2), month_text = text.substr(3, 2), year_text = text.substr(6);
  if (!is_plain_number(day_text) || !is_plain_number(month_text) || !is_plain_number(year_text)) return std::nullopt;
  const int day = whole_number(day_text), month = whole_number(month_text), year = whole_number(year_text);
  if (year_text.size() == 4)
    return is_plain_date(year, month, day) ? date_from_parts({year, month, day, 0, 0, 0, 0}) : std::nullopt;
  // Two digits: make date reads the year in its window; a day it had to roll over is no real date.
  if (month < 1 || month > 12 || day < 1) return std::nullopt;
  const double expanded = make_date(static_cast<std::int16_t>(year), static_cast<std::int16_t>(month), static_cast<std::int16_t>(day));
  const std::optional<DateTimeParts> fields = parts_from_date(expanded);
  if (!fields || fields->month != month || fields->day != day) return std::nullopt;
  return expanded;
}

// A small whole number as decimal text.
String decimal_text(int value) {
  if (value < 0 || value > 9999) return text_of(Variant::i4(value));
  String text;
  for (int unit = value >= 1000 ? 1000 : value >= 100 ? 100 : value >= 10 ? 10 : 1; unit > 0; unit /= 10)
    text += static_cast<char16_t>(u'0' + value / unit % 10);
  return text;
}

AutomationError not_a_gmt_format(const String& text) {
  return component::component_error(component::kBadHttpDate, kSource, text + u" is not a valid GMT format");
}
AutomationError not_a_gmt_date(const String& input) {
  return component::component_error(component::kBadHttpDate, kSource, input + u" is not a valid date");
}

// The day of `day` at the time of day `time`, which is what reading the texts of both joined by a
// blank gives, without the trip through text. That trip loses day zero (whose text is the time
// alone) and, under a short date with a two-digit year, the century. Empty when `time` is no time
// of day alone; the caller then takes the trip through text.
std::optional<double> join_day_and_time(double day, double time) {
  if (!(time >= 0 && time < 1)) return std::nullopt;
  return day >= 0 ? day + time : day - time;
}

// RFC 1123 and RFC 850: "SUN, 06 NOV 1994 08:49:37 GMT", "SUNDAY, 06-NOV-94 08:49:37 GMT". `text` is
// reworked in place down to the day, month and year as DD/MM/YYYY or DD/MM/YY.
double read_comma_layout(String& text, const String& input) {
  using namespace http_date_text;
  // The text is upper case already, so the exact search finds what the case-blind one would.
  const int gmt = find_text(1, text, u"GMT", 0);
  if (gmt > 0) text = left_text(text, gmt - 2);
  const int comma = FindLastPos(1, text, u",", 1);
  if (comma > 0) text = mid_text(text, comma + 2);

  // With no blank before the time both stay empty, and reading the blank alone fails below.
  std::optional<double> date;
  std::optional<double> time;
  const int blank = FindLastPos(1, text, u" ", 1);
  if (blank > 0) {
    const String time_text = mid_text(text, blank + 1);
    const std::optional<DateTimeParts> time_fields = plain_time(time_text);
    time = time_fields ? *date_from_parts(*time_fields) : parse_date(time_text);
    text = left_text(text, blank - 1);
    text = ReplaceAll(std::move(text), u"-", u"/");
    text = ReplaceAll(std::move(text), u" ", u"/");
    text = MonthNamesToNumbers(text);
    date = plain_day(text);
    if (!date) {
      if (!is_date(Variant::string(text))) throw not_a_gmt_date(input);
      date = make_date(whole_number(mid_text(text, 7)), whole_number(mid_text(text, 4, 2)), whole_number(left_text(text, 2)));
    }
  }
  if (date && time)
    if (std::optional<double> joined = join_day_and_time(*date, *time)) return *joined;
  const String joined = (date ? date_to_text(*date) : String()) + u" " + (time ? date_to_text(*time) : String());
  return to_date(Variant::string(joined));
}

// asctime: "SUN NOV  6 08:49:37 1994". `text` is reworked in place down to the year.
double read_asctime_layout(String& text, const String& input) {
  text = trim_text(mid_text(text, 4));  // the weekday
  int month = 0;
  const String month_name = left_text(text, 3);
  for (int i = 0; i < 12 && month == 0; ++i)
    if (month_name == kMonthNamesRead[i]) month = i + 1;
  if (month == 0) throw not_a_gmt_format(text);
  text = trim_text(mid_text(text, 4));

  const String day_text = left_text(text, 2);
  if (!is_plain_number(day_text) && !is_numeric(Variant::string(day_text))) throw not_a_gmt_format(text);
  const std::int16_t day = whole_number(day_text);
  text = trim_text(mid_text(text, 3));

  const String time = left_text(text, 8);
  text = trim_text(mid_text(text, 9));

  const String year_text = left_text(text, 4);
  if (const std::optional<DateTimeParts> time_fields = plain_time(time);
      time_fields && year_text.size() == 4 && is_plain_number(year_text)) {
    // A real day at a plain time passes the check below; the result is these fields.
    DateTimeParts fields = *time_fields;
    fields.year = whole_number(year_text);
    fields.month = month;
    fields.day = day;
    if (is_plain_date(fields.year, fields.month, fields.day)) return *date_from_parts(fields);
  }
  const String check = decimal_text(day) + u"/" + decimal_text(month) + u"/" + year_text + u" " + time;
  if (!is_date(Variant::string(check))) throw not_a_gmt_date(input);

  const double date = make_date(whole_number(year_text), static_cast<std::int16_t>(month), day);
  if (const std::optional<double> time_of_day = try_parse_date(time, server_locale(), year_of(Variant::date(current_date()))))
    if (std::optional<double> joined = join_day_and_time(date, *time_of_day)) return *joined;
  return to_date(Variant::string(format_date(Variant::date(date), u"Short Date", 1, 1) + u" " + time));
}

}  // namespace


HResult NelvoDate::DateTimeToGMT(Variant* vDate, String* sFormat, String* result) {
  return catch_at_boundary([&]() -> Refusal {
    if (!is_date(*vDate)) return component::not_a_date(u"DateTimeToGMT", *vDate);
    if (!http_date_text::is_upper_ascii(*sFormat)) *sFormat = upper_text(*sFormat);

    const double date = to_date(*vDate);  // a text is read once, not for every field
    const std::optional<DateTimeParts> fields = parts_from_date(date, TimeResolution::Second);
    if (fields && server_locale().time_separator.size() <= kLongestTimeSeparator) {
      std::optional<String> text = write_http_date(*fields, *sFormat, server_locale().time_separator);
      if (!text) return component::component_error(component::kNotADate, u"DateTimeToGMT", *sFormat + u" is not a valid GMT format");
      *result = std::move(*text);
      return std::nullopt;
    }

    // Only a date the formatter refuses comes here, and the formatter raises its error.
    auto field = [&](StringView pattern) { return format_date_value(date, pattern, server_locale(), 1, 1); };
    const StringView day_name = kDayNames.at(to_int16(Variant::string(field(u"w"))) - 1);
    const StringView month = kMonthAbbreviations.at(to_int16(Variant::string(field(u"m"))) - 1);

    String text;
    if (*sFormat == u"RFC1123") {
      text = String(day_name.substr(0, 3)) + u", " + field(u"dd") + u" " + String(month) + u" " +
             field(u"yyyy hh:mm:ss") + u" GMT";
    } else if (*sFormat == u"RFC850") {
      text = String(day_name) + u", " + field(u"dd") + u"-" + String(month) + u"-" + field(u"yy hh:mm:ss") + u" GMT";
    } else if (*sFormat == u"ASCTIME") {
      text = String(day_name.substr(0, 3)) + u" " + String(month) + u" " + field(u"d hh:mm:ss yyyy");
    } else {
      return component::component_error(component::kNotADate, u"DateTimeToGMT", *sFormat + u" is not a valid GMT format");
    }
    *result = std::move(text);
    return std::nullopt;
  });
}

HResult NelvoDate::GMTToDateTime(String* sDate, double* result) {
  return catch_at_boundary([&] {
    String& text = *sDate;
    text = trim_text(upper_text(text));
    if (text.empty()) {
      *result = 0;
      return;
    }
    const String input = text;
    // Header parameters after the last ";" go; the ";" stays.
    const int semicolon = http_date_text::FindLastPos(1, text, u";", 1);
    if (semicolon > 0) text = left_text(text, semicolon);

    // A comma has no case: the exact search finds what the case-blind one would.
    *result = find_text(1, text, u",", 0) > 0 ? read_comma_layout(text, input) : read_asctime_layout(text, input);
  });
}

}  // namespace tavrelle::date
