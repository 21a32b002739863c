// Interim versions of the date and variant services, enough for the runtime to link and coerce;
// replaced file by file by the real services.
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/server_locale.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle {

// --- clock
namespace {
class SystemClock final : public Clock {
 public:
  double now() const override {
    auto tp = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(tp);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    DateTimeParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms)};
    return *date_from_parts(p);
  }
};
thread_local const Clock* t_clock = nullptr;
thread_local const Locale* t_locale = nullptr;
}  // namespace

const Clock& system_clock() {
  static SystemClock c;
  return c;
}
ScopedClock::ScopedClock(const Clock& clock) : previous_(t_clock) { t_clock = &clock; }
ScopedClock::~ScopedClock() { t_clock = previous_; }
const Clock& server_clock() { return t_clock ? *t_clock : system_clock(); }
double current_date_time() { return server_clock().now(); }
double current_date() { return std::floor(current_date_time()); }

// --- locale
const Locale& Locale::built_in_en_us() {
  static const Locale l = [] {
    Locale x;
    x.name = "en-US";
    x.day_names = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    x.day_abbreviations = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    x.month_names = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                     u"July",    u"August",   u"September", u"October", u"November", u"December"};
    x.month_abbreviations = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    return x;
  }();
  return l;
}
Locale Locale::from_posix(const std::string&) { return built_in_en_us(); }
const Locale& process_locale() { return Locale::built_in_en_us(); }
ScopedLocale::ScopedLocale(const Locale& l) : previous_(t_locale) { t_locale = &l; }
ScopedLocale::~ScopedLocale() { t_locale = previous_; }
const Locale& server_locale() { return t_locale ? *t_locale : process_locale(); }

// --- automation date (days from civil)
namespace {
constexpr long days_from_civil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long>(doe) - 719468;
}
constexpr long kDayZero = days_from_civil(1899, 12, 30);
}  // namespace

std::optional<double> date_from_parts(const DateTimeParts& p) {
  if (p.year < 100 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > 31) return std::nullopt;
  double days = static_cast<double>(days_from_civil(p.year, p.month, p.day) - kDayZero);
  double time = (p.hour * 3600.0 + p.minute * 60.0 + p.second + p.millisecond / 1000.0) / 86400.0;
  return days >= 0 ? days + time : days - time;
}

std::optional<DateTimeParts> parts_from_date(double date) {
  if (!(date >= kMinAutomationDate && date < kMaxAutomationDate + 1)) return std::nullopt;
  double whole = std::trunc(date);
  double frac = std::fabs(date - whole);
  long long ms = std::llround(frac * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    whole += date >= 0 ? 1 : -1;
  }
  long z = static_cast<long>(whole) + kDayZero + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long y = static_cast<long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  DateTimeParts p;
  p.year = static_cast<int>(y + (m <= 2));
  p.month = static_cast<int>(m);
  p.day = static_cast<int>(d);
  p.hour = static_cast<int>(ms / 3600000);
  p.minute = static_cast<int>(ms / 60000 % 60);
  p.second = static_cast<int>(ms / 1000 % 60);
  p.millisecond = static_cast<int>(ms % 1000);
  return p;
}

int day_of_week(double date) {
  long d = static_cast<long>(std::trunc(date));
  return static_cast<int>(((d % 7) + 7 + 6) % 7);  // day zero was a Saturday
}

// --- parser: M/D/Y[ h:mm[:ss]] and Y-M-D only
std::optional<double> try_parse_date(StringView text, const Locale&, int) {
  std::string s = utf8(text);
  int a = 0, b = 0, c = 0, h = 0, mi = 0, se = 0;
  char s1 = 0, s2 = 0;
  int n = std::sscanf(s.c_str(), " %d%c%d%c%d %d:%d:%d", &a, &s1, &b, &s2, &c, &h, &mi, &se);
  if (n < 5 || s1 != s2) return std::nullopt;
  DateTimeParts p;
  if (a > 31) p = {a, b, c, h, mi, se, 0};
  else p = {c < 100 ? (c < 50 ? 2000 + c : 1900 + c) : c, a, b, h, mi, se, 0};
  return date_from_parts(p);
}
double parse_date(StringView text) {
  auto d = try_parse_date(text, server_locale(), 2000);
  if (!d) throw AutomationError::type_mismatch();
  return *d;
}

// --- formatter: minimal
String format_date_value(double date, StringView, const Locale&, int, int) { return date_to_text(date); }
String format_date(const Variant& v, StringView pattern, int f, int w) {
  return format_date_value(to_date(v), pattern, server_locale(), f, w);
}

// --- arithmetic: minimal
double add_interval(StringView, double count, double date) { return date + count; }
std::int32_t interval_difference(StringView, double from, double to, int, int) {
  return static_cast<std::int32_t>(std::floor(to) - std::floor(from));
}
double make_date(std::int16_t y, std::int16_t m, std::int16_t d) {
  auto r = date_from_parts({y, m, d});
  if (!r) throw AutomationError::invalid_argument();
  return *r;
}
int weekday_number(double date, int first) {
  if (first < 0 || first > 7) throw AutomationError::invalid_argument();
  if (first == 0) first = 1;
  return (day_of_week(date) - (first - 1) + 7) % 7 + 1;
}
namespace {
DateTimeParts parts_of(const Variant& v) {
  auto p = parts_from_date(to_date(v));
  if (!p) throw AutomationError::invalid_argument();
  return *p;
}
}  // namespace
int year_of(const Variant& v) { return parts_of(v).year; }
int month_of(const Variant& v) { return parts_of(v).month; }
int day_of(const Variant& v) { return parts_of(v).day; }
int hour_of(const Variant& v) { return parts_of(v).hour; }
int minute_of(const Variant& v) { return parts_of(v).minute; }
int second_of(const Variant& v) { return parts_of(v).second; }

// --- conversions
bool is_date(const Variant& v) {
  if (v.type() == VarType::Date) return true;
  if (v.is_string()) return try_parse_date(v.as_string(), server_locale(), 2000).has_value();
  return false;
}
double to_date(const Variant& v) {
  switch (v.type()) {
    case VarType::Date: return v.as_date();
    case VarType::String: return parse_date(v.as_string());
    case VarType::Empty: return 0;
    default: return to_double(v);
  }
}
String date_to_text(double date) {
  auto p = parts_from_date(date);
  if (!p) throw AutomationError::overflow();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%d/%d/%d %d:%02d:%02d", p->month, p->day, p->year, p->hour, p->minute, p->second);
  return utf16(buf);
}
String number_to_text(double value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return utf16(std::string(buf, r.ptr));
}
String to_text(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return {};
    default: return text_of(v);
  }
}
String text_of(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {};
    case VarType::String: return v.as_string();
    case VarType::Date: return date_to_text(v.as_date());
    case VarType::Bool: return v.as_bool() ? u"True" : u"False";
    case VarType::I2: return number_to_text(v.as_i2());
    case VarType::I4: return number_to_text(v.as_i4());
    case VarType::R4: return number_to_text(v.as_r4());
    case VarType::R8: return number_to_text(v.as_r8());
    default: throw AutomationError::type_mismatch();
  }
}
double to_double(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::I2: return v.as_i2();
    case VarType::I4: return v.as_i4();
    case VarType::R4: return v.as_r4();
    case VarType::R8:
    case VarType::Date: return v.as_r8();
    case VarType::Bool: return v.as_bool() ? -1 : 0;
    case VarType::String: {
      std::string s = utf8(v.as_string());
      double d = 0;
      auto r = std::from_chars(s.data(), s.data() + s.size(), d);
      if (r.ec != std::errc() || r.ptr != s.data() + s.size()) throw AutomationError::type_mismatch();
      return d;
    }
    default: throw AutomationError::type_mismatch();
  }
}
namespace {
template <class I>
I to_whole(const Variant& v) {
  double d = std::nearbyint(to_double(v));
  if (!(d >= std::numeric_limits<I>::min() && d <= std::numeric_limits<I>::max())) throw AutomationError::overflow();
  return static_cast<I>(d);
}
}  // namespace
std::int16_t to_int16(const Variant& v) { return to_whole<std::int16_t>(v); }
std::int32_t to_int32(const Variant& v) { return to_whole<std::int32_t>(v); }
double integer_part(double value) { return std::floor(value); }
bool is_null(const Variant& v) { return v.is_null(); }
bool is_numeric(const Variant& v) {
  if (v.is_number()) return true;
  if (!v.is_string()) return false;
  try {
    to_double(v);
    return true;
  } catch (const AutomationError&) {
    return false;
  }
}
Variant change_type(const Variant& v, VarType to) {
  switch (to) {
    case VarType::Variant: return v.value();
    case VarType::Empty: return {};
    case VarType::Null: return Variant::null();
    case VarType::I2: return Variant::i2(to_int16(v));
    case VarType::I4: return Variant::i4(to_int32(v));
    case VarType::R4: return Variant::r4(static_cast<float>(to_double(v)));
    case VarType::R8: return Variant::r8(to_double(v));
    case VarType::Date: return Variant::date(to_date(v));
    case VarType::String:
      if (v.is_null()) throw AutomationError::type_mismatch();
      return Variant::string(text_of(v));
    case VarType::Bool:
      if (v.is_string()) {
        if (v.as_string() == u"True") return Variant::boolean(true);
        if (v.as_string() == u"False") return Variant::boolean(false);
      }
      return Variant::boolean(to_double(v) != 0);
    case VarType::Dispatch:
      if (v.is_object()) return v.value();
      if (v.is_empty()) return Variant::object(nullptr);
      throw AutomationError::type_mismatch();
  }
  throw AutomationError::type_mismatch();
}

// --- text
String left_text(StringView s, int n) { return String(s.substr(0, n < 0 ? 0 : static_cast<std::size_t>(n))); }
String right_text(StringView s, int n) {
  std::size_t k = n < 0 ? 0 : std::min<std::size_t>(s.size(), static_cast<std::size_t>(n));
  return String(s.substr(s.size() - k));
}
String mid_text(StringView s, int start, int length) {
  if (start < 1) throw AutomationError::invalid_argument();
  std::size_t b = static_cast<std::size_t>(start - 1);
  if (b >= s.size()) return {};
  return String(s.substr(b, length < 0 ? StringView::npos : static_cast<std::size_t>(length)));
}
String trim_text(StringView s) {
  std::size_t b = s.find_first_not_of(u' ');
  if (b == StringView::npos) return {};
  std::size_t e = s.find_last_not_of(u' ');
  return String(s.substr(b, e - b + 1));
}
String upper_text(StringView s) {
  String r(s);
  for (auto& c : r)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return r;
}
int find_text(int start, StringView text, StringView search, int mode) {
  if (start < 1) throw AutomationError::invalid_argument();
  String t = mode ? upper_text(text) : String(text);
  String q = mode ? upper_text(search) : String(search);
  if (static_cast<std::size_t>(start - 1) > t.size()) return 0;
  auto p = t.find(q, static_cast<std::size_t>(start - 1));
  return p == String::npos ? 0 : static_cast<int>(p) + 1;
}
int text_length(StringView s) { return static_cast<int>(s.size()); }
String char_from_code(int code) {
  if (code < 0 || code > 255) throw AutomationError::invalid_argument();
  return String(1, static_cast<char16_t>(code));
}

}  // namespace tavrelle
