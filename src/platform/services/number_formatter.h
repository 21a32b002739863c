#pragma once
// Role "number formatter": numbers, money and percentages written with the locale's separators and
// grouping, as the regional settings write them.
//
// Rounding: the value is first read to 15 significant decimal digits (so 1.005 is 1.005, not the
// binary 1.00499...), then rounded half away from zero at the wanted digit: 2.5 with no digits is "3",
// -0.125 with two is "-0.13". A result that rounds to zero carries no sign.
// A digit count below -1 or above 99 gives the invalid-argument error.
#include "platform/automation/variant.h"
#include "platform/export.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// A three-way choice where "use the default" takes the locale's (or the format's) convention.
enum class Tristate : int { UseDefault = -2, True = -1, False = 0 };

struct TAVRELLE_PLATFORM_API NumberStyle {
  int digits = -1;                                // after the decimal separator; -1: the locale's
  Tristate leading_digit = Tristate::UseDefault;  // "0.5" rather than ".5" (default: yes)
  Tristate parentheses = Tristate::UseDefault;    // "(5)" rather than "-5" (default: no; money: the locale's)
  Tristate grouping = Tristate::UseDefault;       // "1,234" rather than "1234" (default: yes)
};

// Example (en-US): format_number_text(-1234.5, {2, UseDefault, True}, en_us) == u"(1,234.50)"
//          (fr-FR): format_number_text(1234.5, {}, fr) == u"1 234,50" (the locale's group separator)
TAVRELLE_PLATFORM_API String format_number_text(double value, const NumberStyle& style, const Locale& locale);
// The locale's currency symbol, its place and spacing, its digits and its way of writing negatives.
// Example (en-US): format_currency_text(-5, {}, en_us) == u"($5.00)"; (fr-FR) u"-5,00 €"
TAVRELLE_PLATFORM_API String format_currency_text(double value, const NumberStyle& style, const Locale& locale);
// The value times 100 with "%", inside the parentheses of a negative.
// Example: format_percent_text(0.1234, {}, en_us) == u"12.34%"; format_percent_text(-0.5, {0, UseDefault, True}, en_us) == u"(50%)"
TAVRELLE_PLATFORM_API String format_percent_text(double value, const NumberStyle& style, const Locale& locale);

}  // namespace tavrelle
