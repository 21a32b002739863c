#pragma once
// The component error: the one failure report of NelvoDate's members. Its number is 0x80040000 plus
// an offset, its source the member's name, its description usually the offending argument joined
// with a fixed suffix by the concatenation rule (an Empty or Null argument adds nothing). A member
// returns the refusals of its own argument checks to its boundary (Refusal); what fails deeper, in
// a reader of the member or in a service, is thrown.
#include "platform/automation/error.h"

namespace tavrelle::component {

inline constexpr int kNotADate = 1;          // also a bad keyword or format name
inline constexpr int kBadHttpDate = 2;
inline constexpr int kOutOfRange = 3;
inline constexpr int kDatesInWrongOrder = 10;

AutomationError component_error(int offset, StringView source, String description);

// `argument` as text (the concatenation rule) followed by `suffix`.
String describe(const Variant& argument, StringView suffix);

// The usual refusal: component_error(kNotADate, source, describe(argument, u" is not a valid date")).
AutomationError not_a_date(StringView source, const Variant& argument);

}  // namespace tavrelle::component
