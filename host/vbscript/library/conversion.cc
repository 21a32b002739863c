// Conversions and number parts: CBool, CByte, CCur, CDate, CDbl, CInt, CLng, CSng, CStr, Int, Fix, Round,
// Abs, Sgn. The conversions are the variant services' change of type; Null raises 94 in every C...
// function, and passes through Int, Fix, Round and Abs.
//
// Int, Fix, Abs and Round keep the type of a number (Round keeps a Boolean too) (an Integer stays an Integer unless the result no
// longer fits, then it widens to a Long, a Long to a Double; Currency stays Currency); text is read as a Double, Empty is the
// Integer 0, a Boolean an Integer, a date stays a date.
#include <cmath>
#include <limits>

#include "host/vbscript/library/internal/arguments.h"
#include "host/vbscript/library/internal/groups.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/date_parser.h"
#include "platform/services/number_rounding.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::library {
namespace {

template <VarType To>
Variant convert(CallContext&, std::span<Variant> args) {
  const Variant v = Args(args).value(0);
  require_value(v);
  return change_type(v, To);
}

// A number of the argument's own kind (see the file comment), widened when `x` does not fit.
Variant same_kind(const Variant& v, double x) {
  switch (v.type()) {
    case VarType::UI1:
      if (x >= 0 && x <= 255) return Variant::ui1(static_cast<std::uint8_t>(x));
      [[fallthrough]];
    case VarType::Empty:
    case VarType::Bool:
    case VarType::I2:
      if (x >= std::numeric_limits<std::int16_t>::min() && x <= std::numeric_limits<std::int16_t>::max())
        return Variant::i2(static_cast<std::int16_t>(x));
      [[fallthrough]];
    case VarType::I4:
      if (x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max())
        return Variant::i4(static_cast<std::int32_t>(x));
      return Variant::r8(x);
    case VarType::R4: return Variant::r4(static_cast<float>(x));
    case VarType::Date: return Variant::date(x);
    case VarType::Currency: return change_type(Variant::r8(x), VarType::Currency);
    default: return Variant::r8(x);
  }
}

template <double (*Part)(double)>
Variant number_part(CallContext&, std::span<Variant> args) {
  const Variant v = Args(args).value(0);
  if (v.is_null()) return v;
  return same_kind(v, Part(to_double(v)));
}

double whole_below(double x) { return std::floor(x); }
double whole_toward_zero(double x) { return std::trunc(x); }
double magnitude(double x) { return std::fabs(x); }

// CDate reads text as a date, or failing that as a number of days: CDate("1") is 31 December 1899.
Variant c_date(CallContext&, std::span<Variant> args) {
  const Variant v = Args(args).value(0);
  require_value(v);
  if (!v.is_string()) return change_type(v, VarType::Date);
  const std::optional<DateTimeParts> today = parts_from_date(current_date_time());
  if (const std::optional<double> date = try_parse_date(v.as_string(), server_locale(), today ? today->year : 2000))
    return Variant::date(*date);
  if (const std::optional<double> days = try_parse_number(v.as_string(), server_locale()))
    return change_type(Variant::r8(*days), VarType::Date);
  raise_error(kTypeMismatch);
}

Variant round(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t digits = a.integer_or(1, 0);
  if (digits < 0) raise_error(kInvalidCall);
  const Variant v = a.value(0);
  if (v.is_null() || v.type() == VarType::Bool) return v;
  if (v.type() == VarType::Currency && digits >= 4) return v;
  const double x = round_half_even(to_double(v), digits);
  return v.type() == VarType::String ? Variant::r8(x) : same_kind(v, x);
}

Variant sgn(CallContext&, std::span<Variant> args) {
  const double x = Args(args).number(0);
  return Variant::i2(static_cast<std::int16_t>(x > 0 ? 1 : x < 0 ? -1 : 0));
}

constexpr Builtin kFunctions[] = {
    {u"Abs", 1, 1, guarded<number_part<magnitude>>},
    {u"CBool", 1, 1, guarded<convert<VarType::Bool>>},
    {u"CByte", 1, 1, guarded<convert<VarType::UI1>>},
    {u"CCur", 1, 1, guarded<convert<VarType::Currency>>},
    {u"CDate", 1, 1, guarded<c_date>},
    {u"CDbl", 1, 1, guarded<convert<VarType::R8>>},
    {u"CInt", 1, 1, guarded<convert<VarType::I2>>},
    {u"CLng", 1, 1, guarded<convert<VarType::I4>>},
    {u"CSng", 1, 1, guarded<convert<VarType::R4>>},
    {u"CStr", 1, 1, guarded<convert<VarType::String>>},
    {u"Fix", 1, 1, guarded<number_part<whole_toward_zero>>},
    {u"Int", 1, 1, guarded<number_part<whole_below>>},
    {u"Round", 1, 2, guarded<round>},
    {u"Sgn", 1, 1, guarded<sgn>},
};

}  // namespace

std::span<const Builtin> conversion_functions() { return kFunctions; }

}  // namespace tavrelle::vbscript::library
