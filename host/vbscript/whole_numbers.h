#pragma once
// Arithmetic and comparison of two Integers or Longs without the general operand conversion: the
// counters, sums and indexes of most pages. The results are the platform's own (variant_operations.h):
// Integer when both operands are and the value fits, else Long, else Double; anything else is left to
// the platform, as is every other operand type.
#include <cstdint>
#include <optional>

#include "host/vbscript/syntax_tree.h"
#include "platform/automation/variant.h"

namespace tavrelle::vbscript {

struct WholePair {
  std::int64_t a;
  std::int64_t b;
  bool is_long;  // either one is a Long
};

// Both operands as whole numbers, when both are Integer or Long.
inline std::optional<WholePair> whole_pair(const Variant& a, const Variant& b) {
  const VarType ta = a.type();
  const VarType tb = b.type();
  if ((ta != VarType::I2 && ta != VarType::I4) || (tb != VarType::I2 && tb != VarType::I4)) return std::nullopt;
  return WholePair{ta == VarType::I2 ? a.as_i2() : a.as_i4(), tb == VarType::I2 ? b.as_i2() : b.as_i4(),
                   ta == VarType::I4 || tb == VarType::I4};
}

// The narrowest of Integer (when neither operand was a Long), Long and Double that holds `value`.
inline Variant whole_number(std::int64_t value, bool is_long) {
  if (!is_long && value >= -32768 && value <= 32767) return Variant::i2(static_cast<std::int16_t>(value));
  if (value >= -2147483648LL && value <= 2147483647LL) return Variant::i4(static_cast<std::int32_t>(value));
  return Variant::r8(static_cast<double>(value));  // rounds as the product of two doubles would
}

// `a op b` for +, -, *, \ and Mod; Empty (which none of them gives) for other operators and operand
// types, and where the platform raises an error (a zero divisor, \ past a Long).
inline Variant whole_arithmetic(Op op, const Variant& a, const Variant& b) {
  const std::optional<WholePair> p = whole_pair(a, b);
  if (!p) return Variant();
  switch (op) {
    case Op::Add: return whole_number(p->a + p->b, p->is_long);
    case Op::Sub: return whole_number(p->a - p->b, p->is_long);
    case Op::Mul: return whole_number(p->a * p->b, p->is_long);  // |a * b| <= 2^62
    case Op::Mod:
      if (p->b == 0) return Variant();
      return whole_number(p->a % p->b, p->is_long);  // the sign of the dividend
    case Op::IntDiv:
      if (p->b == 0 || p->a / p->b > 2147483647LL) return Variant();
      return whole_number(p->a / p->b, p->is_long);  // truncated toward zero
    default: return Variant();
  }
}

// Adds `step` to a counter in place when both are whole numbers and the sum keeps the counter's
// type; false (the counter untouched) otherwise.
inline bool step_in_place(Variant& counter, const Variant& step) {
  const std::optional<WholePair> p = whole_pair(counter, step);
  if (!p) return false;
  const std::int64_t sum = p->a + p->b;
  if (counter.type() == VarType::I2) {
    if (p->is_long || sum < -32768 || sum > 32767) return false;
    *counter.i2_storage() = static_cast<std::int16_t>(sum);
    return true;
  }
  if (sum < -2147483648LL || sum > 2147483647LL) return false;
  *counter.i4_storage() = static_cast<std::int32_t>(sum);
  return true;
}

// Appends the text of a whole number: its decimal digits, with '-' before a negative one, as the
// platform's number text writes an Integer or a Long in every locale.
// Example: append_whole_number(s, -305) appends u"-305".
inline void append_whole_number(String& out, std::int32_t value) {
  char16_t digits[11];
  std::size_t n = 0;
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  do {
    digits[n++] = static_cast<char16_t>(u'0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) out += u'-';
  while (n > 0) out += digits[--n];
}

}  // namespace tavrelle::vbscript
