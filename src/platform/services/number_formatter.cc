#include "platform/services/number_formatter.h"

#include <cmath>
#include <string>

#include "platform/automation/error.h"
#include "platform/services/internal/decimal_digits.h"

namespace tavrelle {
namespace {

bool chosen(Tristate t, bool fallback) { return t == Tristate::UseDefault ? fallback : t == Tristate::True; }

int checked_digits(int digits, int fallback) {
  if (digits < -1 || digits > 99) throw AutomationError::invalid_argument();
  return digits == -1 ? fallback : digits;
}

// The amount without sign: grouped whole part, decimal separator and fraction.
struct Amount {
  String text;
  bool negative = false;
};

Amount amount(double value, int digits, const NumberStyle& style, const Locale& locale) {
  const decimal::Digits d = decimal::digits_of(value, digits, decimal::HalfRule::AwayFromZero);
  Amount a;
  const bool zero = d.whole == "0" && d.fraction.find_first_not_of('0') == std::string::npos;
  a.negative = value < 0 && !zero;
  const bool group = chosen(style.grouping, true) && locale.grouping > 0;
  if (d.whole != "0" || chosen(style.leading_digit, true)) {
    for (std::size_t i = 0; i < d.whole.size(); ++i) {
      const std::size_t left = d.whole.size() - i;
      if (group && i > 0 && left % static_cast<std::size_t>(locale.grouping) == 0) a.text += locale.thousands_separator;
      a.text += static_cast<char16_t>(d.whole[i]);
    }
  }
  if (!d.fraction.empty()) {
    a.text += locale.decimal_separator;
    for (char c : d.fraction) a.text += static_cast<char16_t>(c);
  }
  return a;
}

String signed_text(Amount a, bool parentheses) {
  if (!a.negative) return std::move(a.text);
  return parentheses ? u"(" + a.text + u")" : u"-" + a.text;
}

}  // namespace

String format_number_text(double value, const NumberStyle& style, const Locale& locale) {
  const int digits = checked_digits(style.digits, locale.number_digits);
  return signed_text(amount(value, digits, style, locale), chosen(style.parentheses, false));
}

String format_currency_text(double value, const NumberStyle& style, const Locale& locale) {
  const int digits = checked_digits(style.digits, locale.currency_digits);
  Amount a = amount(value, digits, style, locale);
  const String blank = locale.currency_symbol_spaced ? u" " : u"";
  a.text = locale.currency_symbol_first ? locale.currency_symbol + blank + a.text : a.text + blank + locale.currency_symbol;
  return signed_text(std::move(a), chosen(style.parentheses, locale.negative_currency_parentheses));
}

// The sign goes round the whole: "(50%)" and "-50%".
String format_percent_text(double value, const NumberStyle& style, const Locale& locale) {
  const int digits = checked_digits(style.digits, locale.number_digits);
  Amount a = amount(value * 100, digits, style, locale);
  a.text += u'%';
  return signed_text(std::move(a), chosen(style.parentheses, false));
}

}  // namespace tavrelle
