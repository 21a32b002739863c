#pragma once
// Operators on variants, as page scripts compute them: arithmetic with its result types, the
// concatenation, comparison and the logical (bitwise) operators.
//
// Rules shared by all of them:
// - Null in an operand gives Null (the concatenation treats it as empty text; And, Or and Imp give
//   a known result where the other operand decides it).
// - Empty counts as the Integer 0 (as "" beside text); a Boolean as the Integer -1 or 0; text reads
//   as a number under the server locale (type mismatch when it does not).
// - Whole-number results take the wider type of the two operands and are promoted on overflow:
//   Integer (I2) to Long (I4) to Double (R8).
// - Objects are not operands: the caller passes an object's default value. An object, or a value of a
//   type without arithmetic, is a type mismatch.
// Errors are thrown as AutomationError: type mismatch, overflow, DISP_E_DIVBYZERO.
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

// a + b: two texts concatenate; a date with a number gives a date.
// Example: add_values(Variant::i2(32767), Variant::i2(1)) is i4 32768; add_values(u"1"_v, u"2"_v) is u"12"
TAVRELLE_PLATFORM_API Variant add_values(const Variant& a, const Variant& b);
// a - b; a date minus a number is a date, two dates give their difference in days (Double).
TAVRELLE_PLATFORM_API Variant subtract_values(const Variant& a, const Variant& b);
// Example: multiply_values(Variant::i4(65536), Variant::i4(65536)) is r8 4294967296
TAVRELLE_PLATFORM_API Variant multiply_values(const Variant& a, const Variant& b);
// a / b, always a Double. 0 / 0 is the overflow error, x / 0 DISP_E_DIVBYZERO.
// Example: divide_values(Variant::i2(7), Variant::i2(2)) is r8 3.5
TAVRELLE_PLATFORM_API Variant divide_values(const Variant& a, const Variant& b);
// a \ b and a Mod b: both operands rounded to whole numbers first (halves to even), Long at most.
// Example: int_divide_values(Variant::r8(7.5), Variant::i2(2)) is i4 4; modulo_values(-7, 3) is -1
TAVRELLE_PLATFORM_API Variant int_divide_values(const Variant& a, const Variant& b);
TAVRELLE_PLATFORM_API Variant modulo_values(const Variant& a, const Variant& b);
// a ^ b, a Double. A result that is not a number is the invalid-argument error.
TAVRELLE_PLATFORM_API Variant power_values(const Variant& a, const Variant& b);
// -a. Example: negate_value(Variant::i2(-32768)) is i4 32768
TAVRELLE_PLATFORM_API Variant negate_value(const Variant& a);
// a & b: both as text (to_text); Null only when both are Null.
TAVRELLE_PLATFORM_API Variant concat_values(const Variant& a, const Variant& b);

enum class CompareMode { Binary, Text };
enum class Comparison { Less, Equal, Greater, Null };
// How the operands of a comparison meet when one is text and the other a number. Between two
// values a number is less than any text; when the number was written in the script as a constant,
// the text is read as a number instead (`Request("n") = 2`).
enum class NumberBesideText { NumberIsLess, ReadTextAsNumber };
// Compares two values: numbers (with Booleans, dates, Empty as 0) by value, texts by code units
// (Binary) or case-blind (Text), Empty beside text as "". Null when either is Null.
// Example: compare_values(u"a"_v, u"B"_v, CompareMode::Binary) == Comparison::Greater
TAVRELLE_PLATFORM_API Comparison compare_values(const Variant& a, const Variant& b,
                                                CompareMode mode = CompareMode::Binary,
                                                NumberBesideText rule = NumberBesideText::NumberIsLess);

// Not, And, Or, Xor, Eqv, Imp: two Booleans give a Boolean; otherwise bitwise on whole numbers,
// Integer when both fit Integer types, else Long.
// Example: and_values(Variant::i2(12), Variant::i2(10)) is i2 8; or_values(Variant::null(), true) is true
TAVRELLE_PLATFORM_API Variant not_value(const Variant& a);
TAVRELLE_PLATFORM_API Variant and_values(const Variant& a, const Variant& b);
TAVRELLE_PLATFORM_API Variant or_values(const Variant& a, const Variant& b);
TAVRELLE_PLATFORM_API Variant xor_values(const Variant& a, const Variant& b);
TAVRELLE_PLATFORM_API Variant eqv_values(const Variant& a, const Variant& b);
TAVRELLE_PLATFORM_API Variant imp_values(const Variant& a, const Variant& b);

// The truth of a value for If and While: Booleans and numbers (non-zero is true), text "True",
// "False" or a number; Empty and Null are false (If Null takes the Else branch). Other text and
// objects are a type mismatch.
TAVRELLE_PLATFORM_API bool truth_of(const Variant& v);

}  // namespace tavrelle
