// DateTimeToGMT, GMTToDateTime: dates in the three layouts of HTTP headers (RFC 1123, RFC 850,
// asctime), written and read. Neither converts between zones: the fields written are the fields of
// the date given, and the date read carries the fields of the text.
#include <algorithm>
#include <array>
#include <optional>

#include "component/component_error.h"
#include "date/http_date_text.h"
#include "date/nelvo_date.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/server_locale.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::component {
namespace {

// Fixed English names, whatever the server locale.
constexpr std::array<StringView, 7> kDayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
constexpr std::array<StringView, 12> kMonthAbbreviations = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                              u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
constexpr StringView kMonthNamesRead[] = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                          u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
constexpr StringView kMonthNumbersWritten[] = {u"01", u"02", u"03", u"04", u"05", u"06",
                                               u"07", u"08", u"09", u"10", u"11", u"12"};

constexpr StringView kSource = u"GMTToDateTime";

// The whole-number conversion of a field of the text. Plain digits, the usual case, are read here;
// everything else goes to the conversion service, which decides what it means and how it fails.
bool is_plain_number(StringView field) {
  return !field.empty() && field.size() <= 4 &&
         std::all_of(field.begin(), field.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::int16_t whole_number(StringView field) {
  if (!is_plain_number(field)) return to_int16(Variant::string(String(field)));
  std::int16_t value = 0;
  for (char16_t c : field) value = static_cast<std::int16_t>(value * 10 + (c - u'0'));
  return value;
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
  return component_error(kBadHttpDate, kSource, text + u" is not a valid GMT format");
}
AutomationError not_a_gmt_date(const String& input) {
  return component_error(kBadHttpDate, kSource, input + u" is not a valid date");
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
    time = parse_date(mid_text(text, blank + 1));
    text = left_text(text, blank - 1);
    text = ReplaceAll(std::move(text), u"-", u"/");
    text = ReplaceAll(std::move(text), u" ", u"/");
    text = MonthNamesToNumbers(text);
    if (!is_date(Variant::string(text))) throw not_a_gmt_date(input);
    const std::int16_t year = whole_number(mid_text(text, 7));
    const std::int16_t month = whole_number(mid_text(text, 4, 2));
    const std::int16_t day = whole_number(left_text(text, 2));
    date = make_date(year, month, day);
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
  const String check = decimal_text(day) + u"/" + decimal_text(month) + u"/" + year_text + u" " + time;
  if (!is_date(Variant::string(check))) throw not_a_gmt_date(input);

  const double date = make_date(whole_number(year_text), static_cast<std::int16_t>(month), day);
  if (const std::optional<double> time_of_day = try_parse_date(time, server_locale(), year_of(Variant::date(current_date()))))
    if (std::optional<double> joined = join_day_and_time(date, *time_of_day)) return *joined;
  return to_date(Variant::string(format_date(Variant::date(date), u"Short Date", 1, 1) + u" " + time));
}

}  // namespace

namespace http_date_text {

std::int16_t FindLastPos(int start, StringView text, StringView search, int mode) {
  constexpr int kMostOccurrences = 20;
  // Without letters the case-blind search finds what the exact one finds, only slower.
  const bool has_letters = std::any_of(search.begin(), search.end(), [](char16_t c) {
    return c >= 0x80 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
  if (!has_letters) mode = 0;
  int last = 0;
  int found = find_text(start, text, search, mode);
  for (int count = 0; found > 0 && count < kMostOccurrences; ++count) {
    last = found;
    found = find_text(found + 1, text, search, mode);
  }
  return to_int16(Variant::i4(last));
}

String ReplaceAll(String text, StringView search, StringView replacement) {
  // Each search starts again from the beginning of the text; the text before the last occurrence
  // held none, so the search resumes where a new one could begin, just before the replacement.
  int from = 1;
  for (int at = find_text(from, text, search, 0); at > 0; at = find_text(from, text, search, 0)) {
    text.replace(static_cast<std::size_t>(at - 1), search.size(), replacement);
    from = std::max(1, at - text_length(search) + 1);
  }
  return text;
}

String MonthNamesToNumbers(String& text) {
  // Upper-casing ASCII text without small letters changes nothing.
  const bool upper_already =
      std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80 || (c >= u'a' && c <= u'z'); });
  if (!upper_already) text = upper_text(text);
  String numbered = text;
  for (std::size_t i = 0; i < 12; ++i) numbered = ReplaceAll(std::move(numbered), kMonthNamesRead[i], kMonthNumbersWritten[i]);
  return numbered;
}

}  // namespace http_date_text

HResult NelvoDate::DateTimeToGMT(Variant* vDate, String* sFormat, String* result) {
  return catch_at_boundary([&] {
    if (!is_date(*vDate)) throw not_a_date(u"DateTimeToGMT", *vDate);
    *sFormat = upper_text(*sFormat);

    auto field = [&](StringView pattern) { return format_date(*vDate, pattern, 1, 1); };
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
      throw component_error(kNotADate, u"DateTimeToGMT", *sFormat + u" is not a valid GMT format");
    }
    *result = std::move(text);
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

    *result = find_text(1, text, u",", 1) > 0 ? read_comma_layout(text, input) : read_asctime_layout(text, input);
  });
}

}  // namespace tavrelle::component
