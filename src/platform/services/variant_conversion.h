#pragma once
// Conversion roles on variants: is-date test, date conversion, date to text and concatenation, text
// conversion, whole-number conversion, integer part, null and numeric tests; and the coercion the
// invoker applies to arguments (the VariantChangeType behaviour).
#include <cstdint>

#include "platform/automation/variant.h"

namespace tavrelle {

// True for a date value and for text that the date parser accepts; false for numbers and the rest.
bool is_date(const Variant& v);
// A date value as is, a number as a day count, text through the date parser; else type mismatch.
double to_date(const Variant& v);

// The short date, a blank and the long time; the date alone at midnight; the time alone on day zero.
String date_to_text(double date);
// One piece of a concatenation: Empty and Null give the empty text, a date its date to text,
// numbers and Booleans as automation writes them.
String to_text(const Variant& v);

// Text conversion (Null is an error, unlike to_text).
String text_of(const Variant& v);
// A number as automation writes it: shortest round-trip digits, the locale's decimal separator.
String number_to_text(double value);

// Whole-number conversions: halves to even, the overflow error out of range, type mismatch for text
// that is no number.
std::int16_t to_int16(const Variant& v);
std::int32_t to_int32(const Variant& v);
double to_double(const Variant& v);

// Integer part: the largest whole number not above the value (floor).
double integer_part(double value);

bool is_null(const Variant& v);
// True for numbers, and for text that reads as a number.
bool is_numeric(const Variant& v);

// Coerces a value to a declared type. Throws the type-mismatch or overflow error.
Variant change_type(const Variant& v, VarType to);

}  // namespace tavrelle
