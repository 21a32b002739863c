#include "platform/services/variant_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/case_fold.h"
#include "platform/services/clock.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"

namespace tavrelle {
namespace {

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x202F || c == 0x3000; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

StringView trim_blanks(StringView s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

bool take_prefix(StringView& s, StringView prefix) {
  if (prefix.empty() || !s.starts_with(prefix)) return false;
  s.remove_prefix(prefix.size());
  return true;
}

bool is_radix_number(StringView s) {
  return s.size() > 2 && s[0] == u'&' && (text::to_upper(s[1]) == u'H' || text::to_upper(s[1]) == u'O');
}

// "&H1F", "&O17": whole numbers in base 16 or 8.
std::optional<double> parse_radix(StringView s) {
  const int base = text::to_upper(s[1]) == u'H' ? 16 : 8;
  s.remove_prefix(2);
  if (s.empty() || s.size() > 16) return std::nullopt;
  double value = 0;
  for (char16_t c : s) {
    const char16_t u = text::to_upper(c);
    const int digit = is_digit(u) ? u - u'0' : (u >= u'A' && u <= u'F') ? u - u'A' + 10 : 99;
    if (digit >= base) return std::nullopt;
    value = value * base + digit;
  }
  return value;
}

// A day count as a date: the overflow error outside the years 100-9999.
double checked_day_count(double d) {
  if (!is_valid_date(d)) throw AutomationError::overflow();
  return d;
}

double round_half_even(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

template <class Int>
Int to_whole(const Variant& v) {
  // Hexadecimal and octal text gives the bits of the whole number: "&HFFFF" is -1 as an Integer and
  // 65535 as a Long, as the literal &HFFFF is -1.
  if (v.is_string()) {
    const StringView s = trim_blanks(v.as_string());
    const std::optional<double> bits = is_radix_number(s) ? parse_radix(s) : std::nullopt;
    using Bits = std::make_unsigned_t<Int>;
    if (bits && *bits > std::numeric_limits<Int>::max() && *bits <= std::numeric_limits<Bits>::max())
      return static_cast<Int>(static_cast<Bits>(*bits));
  }
  const double d = round_half_even(to_double(v));
  if (!(d >= std::numeric_limits<Int>::min() && d <= std::numeric_limits<Int>::max())) throw AutomationError::overflow();
  return static_cast<Int>(d);
}

String format_number(double value, const char* spec) {
  if (value == 0) value = 0;  // no "-0"
  char buf[40];
  const int n = std::snprintf(buf, sizeof buf, spec, value);
  String out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (buf[i] == '.') out += server_locale().decimal_separator;
    else out += static_cast<char16_t>(buf[i]);
  }
  return out;
}

// An object's default value (its member DISPID_VALUE read as a property), for conversions that need a
// single value, as automation's type change reads it. No object, no default member or a default that
// is an object again is a type mismatch; an error the member raises passes on.
Variant default_value(const Variant& v) {
  IDispatch* obj = v.as_object();
  if (!obj) throw AutomationError::type_mismatch();
  Variant result;
  ExceptionInfo excep;
  const HResult hr = obj->Invoke(DISPID_VALUE, kPropertyGet, {}, &result, &excep, nullptr);
  if (hr == DISP_E_EXCEPTION) throw AutomationError(excep.scode, excep.source, excep.description);
  if (failed(hr) || result.is_object()) throw AutomationError::type_mismatch();
  return result;
}

int current_year() {
  const std::optional<DateTimeParts> p = parts_from_date(current_date_time());
  return p ? p->year : 2000;
}

// A decimal number's text (blanks trimmed) rewritten as plain ASCII for from_chars, which reads no
// locale: "-1234.5e3". Empty when the text is no number.
std::optional<std::string> plain_number(StringView s, const Locale& locale) {
  bool negative = false;
  if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
    negative = true;
    s = trim_blanks(s.substr(1, s.size() - 2));
  }
  // The locale's currency symbol (LC_MONETARY) once, before or after the number, on either side of
  // a sign: "$1,234.50", "-$5", "$-5", "($5)", "1 234,50 €".
  const StringView currency = locale.currency_symbol;
  bool currency_seen = false;
  const auto take_currency = [&] {
    if (currency_seen || currency.empty()) return;
    if (s.starts_with(currency)) s = trim_blanks(s.substr(currency.size()));
    else if (s.ends_with(currency)) s = trim_blanks(s.substr(0, s.size() - currency.size()));
    else return;
    currency_seen = true;
  };
  take_currency();
  if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
    negative ^= s.front() == u'-';
    s = trim_blanks(s.substr(1));
  } else if (!s.empty() && (s.back() == u'-' || s.back() == u'+')) {
    negative ^= s.back() == u'-';
    s = trim_blanks(s.substr(0, s.size() - 1));
  }
  take_currency();

  // Built up as plain ASCII for from_chars, which reads no locale.
  std::string ascii;
  ascii.reserve(s.size() + 1);
  if (negative) ascii += '-';
  const StringView decimal = locale.decimal_separator;
  StringView group = locale.thousands_separator;
  if (group == decimal) group = {};
  const bool group_is_space = group.size() == 1 && is_blank(group[0]);
  bool digits = false;
  while (!s.empty()) {
    if (is_digit(s.front())) {
      ascii += static_cast<char>(s.front());
      digits = true;
      s.remove_prefix(1);
    } else if (digits && (take_prefix(s, group) || (group_is_space && is_blank(s.front()) && (s.remove_prefix(1), true)))) {
      if (s.empty() || !is_digit(s.front())) return std::nullopt;
    } else {
      break;
    }
  }
  if (take_prefix(s, decimal)) {
    ascii += '.';
    while (!s.empty() && is_digit(s.front())) {
      ascii += static_cast<char>(s.front());
      digits = true;
      s.remove_prefix(1);
    }
  }
  if (!digits) return std::nullopt;
  if (!s.empty() && (text::to_upper(s.front()) == u'E' || text::to_upper(s.front()) == u'D')) {
    ascii += 'e';
    s.remove_prefix(1);
    if (!s.empty() && (s.front() == u'-' || s.front() == u'+')) {
      ascii += static_cast<char>(s.front());
      s.remove_prefix(1);
    }
    if (s.empty() || !is_digit(s.front())) return std::nullopt;
    while (!s.empty() && is_digit(s.front())) {
      ascii += static_cast<char>(s.front());
      s.remove_prefix(1);
    }
  }
  if (!s.empty()) return std::nullopt;
  return ascii;
}

std::optional<double> read_plain_number(const std::string& ascii) {
  double value = 0;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  if (r.ec != std::errc() || r.ptr != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Currency holds the amount times 10,000 in 64 bits: -922,337,203,685,477.5808 to
// 922,337,203,685,477.5807.
constexpr std::int64_t kCurrencyScale = 10'000;

std::int64_t currency_of_double(double d) {
  const double scaled = d * kCurrencyScale;
  // 2^63 itself is out of range; every double below it is a whole number that fits.
  if (!(scaled >= -0x1p63 && scaled < 0x1p63)) throw AutomationError::overflow();
  return static_cast<std::int64_t>(round_half_even(scaled));
}

// Plain decimal text ("-12.34565", no exponent) read exactly: the fifth decimal and beyond round to
// the nearest ten-thousandth, halves to even.
std::int64_t currency_of_decimal(std::string_view ascii) {
  const bool negative = !ascii.empty() && ascii.front() == '-';
  if (negative) ascii.remove_prefix(1);
  const std::size_t point = std::min(ascii.find('.'), ascii.size());
  constexpr unsigned __int128 kLimit = static_cast<unsigned __int128>(1) << 64;  // far past the range
  unsigned __int128 scaled = 0;
  auto push_digit = [&](char c) {
    scaled = scaled * 10 + static_cast<unsigned>(c - '0');
    if (scaled >= kLimit) throw AutomationError::overflow();
  };
  for (std::size_t i = 0; i < point; ++i) push_digit(ascii[i]);
  const std::string_view fraction = point < ascii.size() ? ascii.substr(point + 1) : std::string_view();
  for (std::size_t i = 0; i < 4; ++i) push_digit(i < fraction.size() ? fraction[i] : '0');
  if (fraction.size() > 4) {
    const char next = fraction[4];
    const bool past_half = fraction.find_first_not_of('0', 5) != std::string_view::npos;
    if (next > '5' || (next == '5' && (past_half || scaled % 2 == 1))) ++scaled;
  }
  const unsigned __int128 max =
      static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  if (scaled > max) throw AutomationError::overflow();
  const auto magnitude = static_cast<std::uint64_t>(scaled);
  return static_cast<std::int64_t>(negative ? 0 - magnitude : magnitude);
}

std::int64_t currency_of_text(StringView text) {
  const StringView s = trim_blanks(text);
  if (!is_radix_number(s)) {
    const std::optional<std::string> ascii = plain_number(s, server_locale());
    if (!ascii) throw AutomationError::type_mismatch();
    if (ascii->find('e') == std::string::npos) return currency_of_decimal(*ascii);
  }
  const std::optional<double> d = try_parse_number(s, server_locale());
  if (!d) throw AutomationError::type_mismatch();
  return currency_of_double(*d);
}

// The amount with the locale's decimal separator and no trailing zeros: "1.5", "-0.0001", "100".
String currency_to_text(std::int64_t scaled) {
  const bool negative = scaled < 0;
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  const std::string whole = std::to_string(magnitude / kCurrencyScale);
  std::string fraction = std::to_string(magnitude % kCurrencyScale + kCurrencyScale).substr(1);  // four digits
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  String out = negative ? u"-" : u"";
  for (char c : whole) out += static_cast<char16_t>(c);
  if (!fraction.empty()) {
    out += server_locale().decimal_separator;
    for (char c : fraction) out += static_cast<char16_t>(c);
  }
  return out;
}

}  // namespace

std::optional<double> try_parse_number(StringView text, const Locale& locale) {
  const StringView s = trim_blanks(text);
  if (is_radix_number(s)) return parse_radix(s);
  const std::optional<std::string> ascii = plain_number(s, locale);
  return ascii ? read_plain_number(*ascii) : std::nullopt;
}

bool is_date(const Variant& v) {
  if (v.type() == VarType::Date) return true;
  if (v.type() != VarType::String) return false;
  return try_parse_date(v.as_string(), server_locale(), current_year()).has_value();
}

double to_date(const Variant& v) {
  switch (v.type()) {
    case VarType::Date: return v.as_date();
    case VarType::String: return parse_date(v.as_string());
    case VarType::Empty: return 0;
    case VarType::Bool: return v.as_bool() ? -1 : 0;
    case VarType::UI1:
    case VarType::I2:
    case VarType::I4:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency: return checked_day_count(to_double(v));
    case VarType::Dispatch: return to_date(default_value(v));
    default: throw AutomationError::type_mismatch();
  }
}

String date_to_text(double date) { return format_date_value(date, u"General Date", server_locale()); }

String number_to_text(double value) { return format_number(value, "%.15G"); }

String to_text(const Variant& v) {
  if (v.is_empty() || v.is_null()) return {};
  return text_of(v);
}

String text_of(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {};
    case VarType::String: return v.as_string();
    case VarType::Date: return date_to_text(v.as_date());
    case VarType::Bool: return v.as_bool() ? u"True" : u"False";
    case VarType::UI1: return number_to_text(v.as_ui1());
    case VarType::I2: return number_to_text(v.as_i2());
    case VarType::I4: return number_to_text(v.as_i4());
    case VarType::R4: return format_number(v.as_r4(), "%.7G");
    case VarType::R8: return number_to_text(v.as_r8());
    case VarType::Currency: return currency_to_text(v.as_currency());
    case VarType::Dispatch: return text_of(default_value(v));
    default: throw AutomationError::type_mismatch();
  }
}

double to_double(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return 0;
    case VarType::UI1: return v.as_ui1();
    case VarType::I2: return v.as_i2();
    case VarType::I4: return v.as_i4();
    case VarType::R4: return v.as_r4();
    case VarType::R8: return v.as_r8();
    case VarType::Currency: return static_cast<double>(v.as_currency()) / kCurrencyScale;
    case VarType::Date: return v.as_date();
    case VarType::Bool: return v.as_bool() ? -1 : 0;
    case VarType::String: {
      const std::optional<double> d = try_parse_number(v.as_string(), server_locale());
      if (!d) throw AutomationError::type_mismatch();
      return *d;
    }
    case VarType::Dispatch: return to_double(default_value(v));
    default: throw AutomationError::type_mismatch();
  }
}

std::int16_t to_int16(const Variant& v) { return to_whole<std::int16_t>(v); }
std::int32_t to_int32(const Variant& v) { return to_whole<std::int32_t>(v); }

std::int64_t to_currency(const Variant& v) {
  switch (v.type()) {
    case VarType::Currency: return v.as_currency();
    case VarType::UI1: return std::int64_t{v.as_ui1()} * kCurrencyScale;
    case VarType::I2: return std::int64_t{v.as_i2()} * kCurrencyScale;
    case VarType::I4: return std::int64_t{v.as_i4()} * kCurrencyScale;
    case VarType::String: return currency_of_text(v.as_string());
    default: return currency_of_double(to_double(v));
  }
}

double integer_part(double value) { return std::floor(value); }

bool is_null(const Variant& v) { return v.is_null(); }

bool is_numeric(const Variant& v) {
  if (v.is_number()) return true;
  return v.is_string() && try_parse_number(v.as_string(), server_locale()).has_value();
}

std::optional<bool> boolean_text(StringView text) {
  const StringView s = trim_blanks(text);
  if (text::equal_case_blind(s, u"True") || text::equal_case_blind(s, u"#TRUE#")) return true;
  if (text::equal_case_blind(s, u"False") || text::equal_case_blind(s, u"#FALSE#")) return false;
  return std::nullopt;
}

Variant change_type(const Variant& v, VarType to) {
  if (to == VarType::Variant) return v.value();
  const bool to_array = (static_cast<std::uint16_t>(to) & static_cast<std::uint16_t>(VarType::Array)) != 0;
  if (v.is_array() || to_array) {
    if (v.is_array() && to_array) return v.value();
    throw AutomationError::type_mismatch();
  }
  if (v.is_null()) throw AutomationError::type_mismatch();
  if (v.is_object() && to != VarType::Dispatch) return change_type(default_value(v), to);
  switch (to) {
    case VarType::Empty: return {};
    case VarType::Null: return Variant::null();
    case VarType::UI1:
      if (v.type() == VarType::Bool) return Variant::ui1(v.as_bool() ? 255 : 0);  // True is all bits set
      return Variant::ui1(to_whole<std::uint8_t>(v));
    case VarType::I2: return Variant::i2(to_int16(v));
    case VarType::I4: return Variant::i4(to_int32(v));
    case VarType::R4: {
      const double d = to_double(v);
      if (std::fabs(d) > std::numeric_limits<float>::max()) throw AutomationError::overflow();
      return Variant::r4(static_cast<float>(d));
    }
    case VarType::R8: return Variant::r8(to_double(v));
    case VarType::Currency: return Variant::currency(to_currency(v));
    case VarType::Date: return Variant::date(to_date(v));
    case VarType::String: return Variant::string(text_of(v));
    case VarType::Bool:
      if (v.is_string())
        if (const std::optional<bool> b = boolean_text(v.as_string())) return Variant::boolean(*b);
      return Variant::boolean(to_double(v) != 0);
    case VarType::Dispatch:
      if (v.is_object()) return v.value();
      if (v.is_empty()) return Variant::object(nullptr);
      throw AutomationError::type_mismatch();
    case VarType::Variant:
    case VarType::Array:
    case VarType::ArrayOfVariant: break;
  }
  throw AutomationError::type_mismatch();
}

}  // namespace tavrelle
