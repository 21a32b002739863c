#include "host/cli/values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "host/cli/cli.h"
#include "platform/automation/error.h"
#include "platform/automation/type_info.h"
#include "platform/services/automation_date.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::cli {
namespace {

[[noreturn]] void bad(std::string_view arg, const char* expected) {
  throw UsageError("cannot read argument '" + std::string(arg) + "': expected " + expected);
}

template <class Int>
Int parse_integer(std::string_view arg, std::string_view digits, const char* expected) {
  Int value{};
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) bad(arg, expected);
  return value;
}

double parse_double(std::string_view arg, std::string_view digits) {
  double value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
    bad(arg, "a decimal number such as r8:2.5");
  return value;
}

// Exactly `n` decimal digits at `pos`.
bool read_digits(std::string_view s, std::size_t pos, std::size_t n, int* out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (std::size_t i = pos; i < pos + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  *out = v;
  return true;
}

double parse_date(std::string_view arg, std::string_view s) {
  constexpr const char* kExpected = "date:YYYY-MM-DD or date:YYYY-MM-DDTHH:MM:SS";
  DateTimeParts p;
  bool ok = (s.size() == 10 || s.size() == 19) && read_digits(s, 0, 4, &p.year) && s[4] == '-' &&
            read_digits(s, 5, 2, &p.month) && s[7] == '-' && read_digits(s, 8, 2, &p.day);
  if (ok && s.size() == 19)
    ok = s[10] == 'T' && read_digits(s, 11, 2, &p.hour) && s[13] == ':' && read_digits(s, 14, 2, &p.minute) &&
         s[16] == ':' && read_digits(s, 17, 2, &p.second);
  if (!ok) bad(arg, kExpected);
  // A day past the month's end would roll into the next month: only dates that read back the same pass.
  std::optional<double> date = date_from_parts(p);
  if (!date || parts_from_date(*date) != p) bad(arg, "a real date between the years 100 and 9999");
  return *date;
}

}  // namespace

Variant parse_argument(std::string_view text) {
  auto rest = [&](std::string_view prefix) { return text.substr(prefix.size()); };
  if (text == "null") return Variant::null();
  if (text == "empty") return Variant();
  if (text.starts_with("str:")) return Variant::string(utf16(rest("str:")));
  if (text.starts_with("i2:")) return Variant::i2(parse_integer<std::int16_t>(text, rest("i2:"), "an integer from -32768 to 32767"));
  if (text.starts_with("i4:"))
    return Variant::i4(parse_integer<std::int32_t>(text, rest("i4:"), "an integer from -2147483648 to 2147483647"));
  if (text.starts_with("r8:")) return Variant::r8(parse_double(text, rest("r8:")));
  if (text.starts_with("bool:")) {
    if (rest("bool:") == "true") return Variant::boolean(true);
    if (rest("bool:") == "false") return Variant::boolean(false);
    bad(text, "bool:true or bool:false");
  }
  if (text.starts_with("date:")) return Variant::date(parse_date(text, rest("date:")));
  return Variant::string(utf16(text));
}

std::string date_text(double date) {
  std::optional<DateTimeParts> p = parts_from_date(date);
  char buf[40];
  if (!p) {
    std::snprintf(buf, sizeof buf, "%.17g", date);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p->year, p->month, p->day, p->hour, p->minute,
                p->second);
  std::string r = buf;
  if (p->millisecond != 0) {
    std::snprintf(buf, sizeof buf, ".%03d", p->millisecond);
    r += buf;
  }
  return r;
}

nlohmann::ordered_json json_of(const Variant& v) {
  nlohmann::ordered_json value;
  auto number = [](double d) { return std::isfinite(d) ? nlohmann::ordered_json(d) : nlohmann::ordered_json(nullptr); };
  switch (v.type()) {
    case VarType::UI1: value = v.as_ui1(); break;
    case VarType::I2: value = v.as_i2(); break;
    case VarType::I4: value = v.as_i4(); break;
    case VarType::R4: {
      // The shortest text that reads back as this single, so that 0.1f shows as 0.1.
      char buf[32];
      double shortest = v.as_r4();
      if (auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v.as_r4()); ec == std::errc())
        std::from_chars(buf, end, shortest);
      value = number(shortest);
      break;
    }
    case VarType::R8: value = number(v.as_r8()); break;
    case VarType::Bool: value = v.as_bool(); break;
    case VarType::Date: value = date_text(v.as_date()); break;
    case VarType::String: value = utf8(v.as_string()); break;
    case VarType::Dispatch: {
      const InterfaceDesc* desc = nullptr;
      if (IDispatch* obj = v.as_object(); obj && succeeded(obj->GetTypeInfo(0, &desc)) && desc)
        value = std::string(desc->name);
      break;
    }
    default: break;  // Empty and Null carry no value
  }
  return {{"type", var_type_name(v.type())}, {"value", value}};
}

std::string plain_text(const Variant& v) {
  if (v.is_object()) return v.as_object() ? "[object]" : "[no object]";
  return utf8(to_text(v));
}

}  // namespace tavrelle::host::cli
