#include "platform/services/variant_operations.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/automation/error.h"
#include "platform/services/case_fold.h"
#include "platform/services/server_locale.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle {
namespace {

// The operand classes of arithmetic, narrowest first; a result takes the wider of its operands'.
// Currency takes whole numbers with it, and gives way to Single and Double (wider() says how).
enum class Num { UI1, I2, I4, Cy, R4, R8, Date };

struct Operand {
  Num kind;
  double value;  // exact for the whole-number kinds
};

double text_as_number(const String& s) {
  const std::optional<double> d = try_parse_number(s, server_locale());
  if (!d) throw AutomationError::type_mismatch();
  return *d;
}

Operand operand_of(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {Num::I2, 0};
    case VarType::Bool: return {Num::I2, v.as_bool() ? -1.0 : 0.0};
    case VarType::UI1: return {Num::UI1, static_cast<double>(v.as_ui1())};
    case VarType::I2: return {Num::I2, static_cast<double>(v.as_i2())};
    case VarType::I4: return {Num::I4, static_cast<double>(v.as_i4())};
    case VarType::R4: return {Num::R4, static_cast<double>(v.as_r4())};
    case VarType::R8: return {Num::R8, v.as_r8()};
    case VarType::Currency: return {Num::Cy, static_cast<double>(v.as_currency()) / 10000.0};
    case VarType::Date: return {Num::Date, v.as_date()};
    case VarType::String: return {Num::R8, text_as_number(v.as_string())};
    default: throw AutomationError::type_mismatch();
  }
}

Num wider(Num a, Num b) {
  if (a == Num::Date || b == Num::Date) return Num::Date;
  // Single with Long needs a Double to hold every Long exactly.
  if ((a == Num::R4 && b == Num::I4) || (a == Num::I4 && b == Num::R4)) return Num::R8;
  // Currency beside a Single or a Double is a Double.
  if ((a == Num::Cy && b == Num::R4) || (a == Num::R4 && b == Num::Cy)) return Num::R8;
  return a > b ? a : b;
}

double round_half_even(double x) {
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return std::round(x);
}

// A whole number in the narrowest type from `kind` up that holds it: Byte, Integer, Long, then Double.
Variant whole_result(Num kind, double value) {
  if (kind == Num::UI1 && value >= 0 && value <= 255) return Variant::ui1(static_cast<std::uint8_t>(value));
  if ((kind == Num::UI1 || kind == Num::I2) && value >= -32768 && value <= 32767) return Variant::i2(static_cast<std::int16_t>(value));
  if (value >= -2147483648.0 && value <= 2147483647.0) return Variant::i4(static_cast<std::int32_t>(value));
  return Variant::r8(value);
}

Variant result_of(Num kind, double value) {
  switch (kind) {
    case Num::UI1:
    case Num::I2:
    case Num::I4: return whole_result(kind, value);
    case Num::R4:
      if (std::fabs(value) <= std::numeric_limits<float>::max()) return Variant::r4(static_cast<float>(value));
      return Variant::r8(value);
    case Num::R8:
      if (!std::isfinite(value)) throw AutomationError::overflow();
      return Variant::r8(value);
    case Num::Cy: {
      // To ten-thousandths, halves to even; the range of a signed 64-bit count.
      const double scaled = round_half_even(value * 10000.0);
      if (!(std::fabs(scaled) < 9.2233720368547758e18)) throw AutomationError::overflow();
      return Variant::currency(static_cast<std::int64_t>(scaled));
    }
    case Num::Date: return Variant::date(value);
  }
  return Variant::r8(value);
}

bool is_text_like(const Variant& v) { return v.is_string() || v.is_empty(); }

// Operands of \ and Mod and of the logical operators: Byte, Integer or Long after rounding.
struct WholeOperand {
  bool is_long;
  bool is_bool;
  std::int64_t value;
  bool is_byte = false;
};

WholeOperand whole_operand_of(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty: return {false, false, 0};
    case VarType::Bool: return {false, true, v.as_bool() ? -1 : 0};
    case VarType::UI1: return {false, false, v.as_ui1(), true};
    case VarType::I2: return {false, false, v.as_i2()};
    case VarType::I4: return {true, false, v.as_i4()};
    case VarType::String:
      // Text that is no number but "True", "False", "#TRUE#" or "#FALSE#" is that Boolean: Not "#FALSE#"
      // is True.
      if (!try_parse_number(v.as_string(), server_locale()))
        if (const std::optional<bool> b = boolean_text(v.as_string())) return {false, true, *b ? -1 : 0};
      break;
    default: break;
  }
  const double d = round_half_even(operand_of(v).value);
  if (!(d >= -2147483648.0 && d <= 2147483647.0)) throw AutomationError::overflow();
  return {true, false, static_cast<std::int64_t>(d)};
}

Variant whole_of(const WholeOperand& a, const WholeOperand& b, std::int64_t value) {
  const Num kind = a.is_long || b.is_long ? Num::I4 : (a.is_byte && b.is_byte ? Num::UI1 : Num::I2);
  return whole_result(kind, static_cast<double>(value));
}

// Bitwise result of a logical operator: a Boolean when both are, a Byte when both are (Not CByte(1)
// is 254), else Integer or Long.
Variant logical_result(const WholeOperand& a, const WholeOperand& b, std::int64_t bits) {
  if (a.is_bool && b.is_bool) return Variant::boolean(bits != 0);
  if (a.is_byte && b.is_byte) return Variant::ui1(static_cast<std::uint8_t>(bits & 0xFF));
  if (a.is_long || b.is_long) return Variant::i4(static_cast<std::int32_t>(bits));
  return Variant::i2(static_cast<std::int16_t>(bits));
}

int compare_texts(StringView a, StringView b, CompareMode mode) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    char16_t x = a[i];
    char16_t y = b[i];
    if (mode == CompareMode::Text) {
      x = text::to_upper(x);
      y = text::to_upper(y);
    }
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

Comparison order(double a, double b) {
  return a < b ? Comparison::Less : (a > b ? Comparison::Greater : Comparison::Equal);
}
Comparison order(int c) { return c < 0 ? Comparison::Less : (c > 0 ? Comparison::Greater : Comparison::Equal); }

}  // namespace

Variant add_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  if (is_text_like(a) && is_text_like(b) && (a.is_string() || b.is_string())) {
    return Variant::string(a.is_string() && b.is_string() ? a.as_string() + b.as_string()
                                                          : (a.is_string() ? a.as_string() : b.as_string()));
  }
  const Operand x = operand_of(a);
  const Operand y = operand_of(b);
  return result_of(wider(x.kind, y.kind), x.value + y.value);
}

Variant subtract_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const Operand x = operand_of(a);
  const Operand y = operand_of(b);
  if (x.kind == Num::Date && y.kind == Num::Date) return Variant::r8(x.value - y.value);
  return result_of(wider(x.kind, y.kind), x.value - y.value);
}

Variant multiply_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const Operand x = operand_of(a);
  const Operand y = operand_of(b);
  Num kind = wider(x.kind, y.kind);
  if (kind == Num::Date) kind = Num::R8;
  return result_of(kind, x.value * y.value);
}

Variant divide_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const Operand x = operand_of(a);
  const Operand y = operand_of(b);
  if (y.value == 0) {
    if (x.value == 0) throw AutomationError::overflow();
    throw AutomationError(DISP_E_DIVBYZERO);
  }
  return result_of(Num::R8, x.value / y.value);
}

Variant int_divide_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  if (y.value == 0) throw AutomationError(DISP_E_DIVBYZERO);
  const std::int64_t q = x.value / y.value;  // truncates toward zero
  if (q > std::numeric_limits<std::int32_t>::max()) throw AutomationError::overflow();
  return whole_of(x, y, q);
}

Variant modulo_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  if (y.value == 0) throw AutomationError(DISP_E_DIVBYZERO);
  return whole_of(x, y, x.value % y.value);  // the sign of the dividend
}

Variant power_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const double x = operand_of(a).value;
  const double y = operand_of(b).value;
  if (x == 0 && y < 0) throw AutomationError(DISP_E_DIVBYZERO);
  const double r = std::pow(x, y);
  if (std::isnan(r)) throw AutomationError::invalid_argument();
  if (!std::isfinite(r)) throw AutomationError::overflow();
  return Variant::r8(r);
}

Variant negate_value(const Variant& a) {
  if (a.is_null()) return Variant::null();
  const Operand x = operand_of(a);
  return result_of(x.kind == Num::UI1 ? Num::I2 : x.kind, -x.value);  // a Byte has no sign: -CByte(1) is Integer
}

Variant concat_values(const Variant& a, const Variant& b) {
  if (a.is_null() && b.is_null()) return Variant::null();
  if (a.is_string() && b.is_string()) return Variant::string(a.as_string() + b.as_string());
  return Variant::string(to_text(a) + to_text(b));
}

Comparison compare_values(const Variant& a, const Variant& b, CompareMode mode, NumberBesideText rule) {
  if (a.is_null() || b.is_null()) return Comparison::Null;
  const bool a_text = a.is_string();
  const bool b_text = b.is_string();
  if (a_text && b_text) return order(compare_texts(a.as_string(), b.as_string(), mode));
  if (a_text && b.is_empty()) return order(compare_texts(a.as_string(), u"", mode));
  if (b_text && a.is_empty()) return order(compare_texts(u"", b.as_string(), mode));
  if (a_text || b_text) {
    const Operand number = operand_of(a_text ? b : a);  // type mismatch for an object or other type
    if (rule == NumberBesideText::NumberIsLess) return a_text ? Comparison::Greater : Comparison::Less;
    const double text_number = text_as_number(a_text ? a.as_string() : b.as_string());
    return a_text ? order(text_number, number.value) : order(number.value, text_number);
  }
  return order(operand_of(a).value, operand_of(b).value);
}

Variant not_value(const Variant& a) {
  if (a.is_null()) return Variant::null();
  const WholeOperand x = whole_operand_of(a);
  return logical_result(x, x, ~x.value);
}

Variant and_values(const Variant& a, const Variant& b) {
  if (a.is_null() && b.is_null()) return Variant::null();
  if (a.is_null() || b.is_null()) {
    const Variant& known = a.is_null() ? b : a;
    const WholeOperand x = whole_operand_of(known);
    return x.value == 0 ? logical_result(x, x, 0) : Variant::null();
  }
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  return logical_result(x, y, x.value & y.value);
}

Variant or_values(const Variant& a, const Variant& b) {
  if (a.is_null() && b.is_null()) return Variant::null();
  if (a.is_null() || b.is_null()) {
    const Variant& known = a.is_null() ? b : a;
    const WholeOperand x = whole_operand_of(known);
    return x.value == -1 ? logical_result(x, x, -1) : Variant::null();
  }
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  return logical_result(x, y, x.value | y.value);
}

Variant xor_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  return logical_result(x, y, x.value ^ y.value);
}

Variant eqv_values(const Variant& a, const Variant& b) {
  if (a.is_null() || b.is_null()) return Variant::null();
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  return logical_result(x, y, ~(x.value ^ y.value));
}

Variant imp_values(const Variant& a, const Variant& b) {
  if (a.is_null() && b.is_null()) return Variant::null();
  if (a.is_null()) {
    const WholeOperand y = whole_operand_of(b);
    return y.value == -1 ? logical_result(y, y, -1) : Variant::null();
  }
  if (b.is_null()) {
    const WholeOperand x = whole_operand_of(a);
    return x.value == 0 ? logical_result(x, x, -1) : Variant::null();
  }
  const WholeOperand x = whole_operand_of(a);
  const WholeOperand y = whole_operand_of(b);
  return logical_result(x, y, ~x.value | y.value);
}

bool truth_of(const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return false;
    case VarType::Bool: return v.as_bool();
    case VarType::String: {
      if (const std::optional<bool> b = boolean_text(v.as_string())) return *b;
      return text_as_number(v.as_string()) != 0;
    }
    default: return operand_of(v).value != 0;
  }
}

}  // namespace tavrelle
