#pragma once
// Case mapping of single UTF-16 units, one to one (so lengths and positions stay put), by the
// Unicode simple case mappings. Surrogates map to themselves.
#include "platform/automation/variant.h"

namespace tavrelle::text {

char16_t to_lower(char16_t c);
char16_t to_upper(char16_t c);

// Case-blind equality of two texts.
bool equal_case_blind(StringView a, StringView b);

}  // namespace tavrelle::text

namespace tavrelle::text {

// A letter of any script (the date parser's word characters).
bool is_letter(char16_t c);

}  // namespace tavrelle::text
