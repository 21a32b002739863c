#pragma once
// Conversion roles on variants: is-date test, date conversion, date to text and concatenation, text
// conversion, whole-number conversion, integer part, null and numeric tests; and the coercion the
// invoker applies to arguments (the VariantChangeType behaviour).
//
// An object stands for its default value (the member DISPID_VALUE) where a single value is needed.
//
// Errors: Null where a value is needed, an array where a single value is needed and text that does
// not read as the wanted type give the type-mismatch error; a number too large for the wanted type the
// overflow error (a day count outside the years 100-9999 too).
#include <cstdint>
#include <optional>

#include "platform/automation/variant.h"
#include "platform/export.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// True for a date value and for text that the date parser accepts; false for numbers and the rest.
// Example: is_date(u"1/5/2002"_v) == true; is_date(Variant::i4(37000)) == false
TAVRELLE_PLATFORM_API bool is_date(const Variant& v);
// A date value as is, a number as a day count, text through the date parser, Empty as day zero,
// a Boolean as -1 or 0; else type mismatch.
// Example: to_date(Variant::r8(37261.5)) == 37261.5; to_date(u"x"_v) throws type mismatch
TAVRELLE_PLATFORM_API double to_date(const Variant& v);

// The short date, a blank and the long time; the date alone at midnight; the time alone on day zero.
// Example (en-US): date_to_text(37330.58552) == u"3/15/2002 2:03:09 PM"; date_to_text(37330) == u"3/15/2002"
TAVRELLE_PLATFORM_API String date_to_text(double date);
// One piece of a concatenation: Empty and Null give the empty text, a date its date to text,
// numbers and Booleans as automation writes them.
// Example: to_text(Variant::null()) == u""; to_text(Variant::r8(1.5)) == u"1.5" (en-US), u"1,5" (fr-FR)
TAVRELLE_PLATFORM_API String to_text(const Variant& v);

// Text conversion (Null is an error, unlike to_text).
TAVRELLE_PLATFORM_API String text_of(const Variant& v);
// A number as automation writes it: up to 15 significant digits, exponent form from 1E+15 and
// below 1E-04 ("1E-05"), the locale's decimal separator.
// Example: number_to_text(37000) == u"37000"; number_to_text(0.1 + 0.2) == u"0.3"
TAVRELLE_PLATFORM_API String number_to_text(double value);

// Text read as a number under `locale`: blanks around, a leading or trailing sign or parentheses,
// the locale's currency symbol before or after the number, thousands separators in the whole part,
// the decimal separator, an exponent (E or D), or a hexadecimal (&H) or octal (&O) whole number.
// Empty when the text is no number.
// Example: try_parse_number(u" 1,234.5 ", en_us) == 1234.5; try_parse_number(u"1,5", fr) == 1.5;
//          try_parse_number(u"($1,234.50)", en_us) == -1234.5
TAVRELLE_PLATFORM_API std::optional<double> try_parse_number(StringView text, const Locale& locale);

// Whole-number conversions: halves to even, the overflow error out of range, type mismatch for text
// that is no number and for Null.
// Example: to_int16(Variant::r8(12.5)) == 12; to_int16(Variant::r8(37.5)) == 38; to_int16(u"54"_v) == 54
TAVRELLE_PLATFORM_API std::int16_t to_int16(const Variant& v);
TAVRELLE_PLATFORM_API std::int32_t to_int32(const Variant& v);
TAVRELLE_PLATFORM_API double to_double(const Variant& v);
// The currency amount times 10,000: rounded to four decimals, halves to even; text is read exactly
// (no detour through a double), so its fifth decimal decides the rounding.
// Example: to_currency(u"1.23445"_v) == 12344; to_currency(u"1.23455"_v) == 12346;
// to_currency(Variant::i4(3)) == 30000; to_currency(Variant::r8(1e15)) throws overflow
TAVRELLE_PLATFORM_API std::int64_t to_currency(const Variant& v);

// Integer part: the largest whole number not above the value (floor).
// Example: integer_part(-1.5) == -2
TAVRELLE_PLATFORM_API double integer_part(double value);

TAVRELLE_PLATFORM_API bool is_null(const Variant& v);
// Text that names a Boolean, as automation reads it: "True" or "False" in any case, or the
// "#TRUE#" and "#FALSE#" that automation writes for Booleans in files; blanks around are ignored.
// Example: boolean_text(u" true") == true; boolean_text(u"#FALSE#") == false; boolean_text(u"yes") is empty
TAVRELLE_PLATFORM_API std::optional<bool> boolean_text(StringView text);
// True for numbers, and for text that reads as a number.
// Example: is_numeric(u"06"_v) == true; is_numeric(u" 6"_v) == true; is_numeric(u"6a"_v) == false
TAVRELLE_PLATFORM_API bool is_numeric(const Variant& v);

// Coerces a value to a declared type. Throws the type-mismatch or overflow error. An array converts
// only to an array type (and to Variant), and nothing else converts to one. Currency writes as text
// with its own digits ("1.5", "-0.0001") and reads back exactly.
// Example: change_type(u"5"_v, VarType::I2) is i2 5; change_type(Variant::null(), VarType::I4) throws;
// change_type(Variant::currency(25000), VarType::I2) is i2 2
TAVRELLE_PLATFORM_API Variant change_type(const Variant& v, VarType to);

}  // namespace tavrelle
