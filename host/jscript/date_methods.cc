// Dates as classic JScript wrote and read them, and getYear as it counted years. Texts are read by
// date_parse.cc; they are written:
//   toString            Sat Jan 5 14:03:09 UTC+0100 2002   (the local time and its offset; "UTC"
//                                                          alone at offset zero)
//   toDateString        Sat Jan 5 2002
//   toTimeString        14:03:09 UTC+0100
//   toUTCString         Sat, 5 Jan 2002 13:03:09 UTC       (toGMTString is the same function)
//   toLocaleString      the server locale's long date and long time ("Saturday, January 5, 2002
//   toLocaleDateString  2:03:09 PM" in en-US), through the platform's date formatter
//   toLocaleTimeString
// An invalid Date reads "NaN"; one outside the years 100 to 9999 keeps the engine's own text.
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "host/jscript/date_parse.h"
#include "host/jscript/jscript_library.h"
#include "host/jscript/script_binding.h"
#include "host/jscript/value_conversion.h"
#include "platform/services/automation_date.h"
#include "platform/services/date_formatter.h"

// The script's local-time offset (jscript_engine.cc), in seconds, at a time value.
duk_int_t tavrelle_script_local_offset(duk_double_t utc_ms);

// The engine's hook for date texts, asked before its ISO reader: pushes the time value and returns 1,
// or pushes nothing and returns 0 (the engine then tries its ISO form, else gives NaN).
duk_bool_t tavrelle_script_parse_date(void* ctx, const char* text) {
  const std::optional<double> t = tavrelle::jscript::parse_date_text(text);
  if (!t) return 0;
  duk_push_number(static_cast<duk_context*>(ctx), *t);
  return 1;
}

namespace tavrelle::jscript {

namespace {

// 1 January 1970 on the automation date's line of milliseconds (day zero is 30 December 1899).
constexpr std::int64_t kUnixEpochMs = 25569LL * 86'400'000LL;

constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class DateText { Full, Date, Time, Utc, Locale, LocaleDate, LocaleTime };

struct TextMethod {
  const char* name;
  DateText text;
};
constexpr TextMethod kTextMethods[] = {
    {"toString", DateText::Full},          {"toDateString", DateText::Date},
    {"toTimeString", DateText::Time},      {"toUTCString", DateText::Utc},
    {"toGMTString", DateText::Utc},        {"toLocaleString", DateText::Locale},
    {"toLocaleDateString", DateText::LocaleDate}, {"toLocaleTimeString", DateText::LocaleTime},
};

// Stash key of the engine's own method `name`, kept for dates outside the years 100 to 9999.
std::string engine_method_key(const char* name) { return std::string("tavrelle.Date.") + name; }

// The time value of `this`, which must be a Date.
double this_time(duk_context* ctx) {
  duk_push_this(ctx);
  if (!is_instance(ctx, -1, heap_state(ctx).date)) raise_type_error(ctx, "Date expected");
  const double t = duk_to_number(ctx, -1);
  duk_pop(ctx);
  return t;
}

// The automation date of time value `t` shifted by `offset` seconds, if it lies in the years 100 to
// 9999 to the second.
std::optional<double> date_at(double t, int offset) {
  const double date = date_from_linear_milliseconds(static_cast<std::int64_t>(t) + std::int64_t{offset} * 1000 + kUnixEpochMs);
  if (!is_valid_date(date) || !parts_from_date(date, TimeResolution::Second)) return std::nullopt;
  return date;
}

std::string zone_text(int offset) {
  if (offset == 0) return "UTC";
  const int minutes = (offset < 0 ? -offset : offset) / 60;
  char zone[16];
  std::snprintf(zone, sizeof zone, "UTC%c%02d%02d", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return zone;
}

std::string text_of(double date, DateText kind, int offset) {
  const DateTimeParts p = *parts_from_date(date, TimeResolution::Second);
  const char* day = kDays[day_of_week(date)];
  const char* month = kMonths[p.month - 1];
  char text[80];
  switch (kind) {
    case DateText::Full:
      std::snprintf(text, sizeof text, "%s %s %d %02d:%02d:%02d %s %d", day, month, p.day, p.hour, p.minute, p.second,
                    zone_text(offset).c_str(), p.year);
      break;
    case DateText::Date: std::snprintf(text, sizeof text, "%s %s %d %d", day, month, p.day, p.year); break;
    case DateText::Time:
      std::snprintf(text, sizeof text, "%02d:%02d:%02d %s", p.hour, p.minute, p.second, zone_text(offset).c_str());
      break;
    case DateText::Utc:
      std::snprintf(text, sizeof text, "%s, %d %s %d %02d:%02d:%02d UTC", day, p.day, month, p.year, p.hour, p.minute,
                    p.second);
      break;
    default: return {};
  }
  return text;
}

duk_ret_t date_text(duk_context* ctx) {
  const TextMethod& m = kTextMethods[duk_get_current_magic(ctx)];
  const double t = this_time(ctx);
  if (std::isnan(t)) {
    duk_push_string(ctx, "NaN");
    return 1;
  }
  const int offset = m.text == DateText::Utc ? 0 : tavrelle_script_local_offset(t);
  const std::optional<double> date = date_at(t, offset);
  if (!date) {
    call_engine_method(ctx, engine_method_key(m.name).c_str());
    return 1;
  }
  if (m.text == DateText::Locale || m.text == DateText::LocaleDate || m.text == DateText::LocaleTime) {
    const String text = m.text == DateText::Locale       ? format_date(Variant::date(*date), u"Long Date") + u" " +
                                                               format_date(Variant::date(*date), u"Long Time")
                        : m.text == DateText::LocaleDate ? format_date(Variant::date(*date), u"Long Date")
                                                         : format_date(Variant::date(*date), u"Long Time");
    push_string16(ctx, text);
    return 1;
  }
  const std::string text = text_of(*date, m.text, offset);
  duk_push_lstring(ctx, text.data(), text.size());
  return 1;
}

// getYear: the year less 1900 for the years 1900 to 1999, the full year for any other.
duk_ret_t get_year(duk_context* ctx) {
  const double t = this_time(ctx);
  if (std::isnan(t)) {
    duk_push_nan(ctx);
    return 1;
  }
  call_engine_method(ctx, engine_method_key("getFullYear").c_str());
  const double year = duk_get_number(ctx, -1);
  duk_push_number(ctx, year >= 1900 && year <= 1999 ? year - 1900 : year);
  return 1;
}

}  // namespace

void install_date_methods(duk_context* ctx) {
  duk_get_global_string(ctx, "Date");
  duk_get_prop_string(ctx, -1, "prototype");
  int index = 0;
  for (const TextMethod& m : kTextMethods) {
    keep_engine_method(ctx, -1, m.name, engine_method_key(m.name).c_str());
    put_method(ctx, -1, m.name, date_text, 0, index++);
  }
  keep_engine_method(ctx, -1, "getFullYear", engine_method_key("getFullYear").c_str());
  put_method(ctx, -1, "getYear", get_year, 0);
  duk_pop_2(ctx);
}

}  // namespace tavrelle::jscript
