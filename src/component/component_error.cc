#include "component/component_error.h"

#include "platform/services/variant_conversion.h"

namespace tavrelle::component {

AutomationError component_error(int offset, StringView source, String description) {
  return AutomationError(hresult(0x80040000u + static_cast<unsigned>(offset)), String(source), std::move(description));
}

String describe(const Variant& argument, StringView suffix) {
  String text = to_text(argument);
  text += suffix;
  return text;
}

AutomationError not_a_date(StringView source, const Variant& argument) {
  return component_error(kNotADate, source, describe(argument, u" is not a valid date"));
}

}  // namespace tavrelle::component
