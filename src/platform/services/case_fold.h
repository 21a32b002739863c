#pragma once
// Case mapping of single UTF-16 units, one to one (so lengths and positions stay put), by the
// Unicode simple case mappings; and the letters of any script. Surrogates map to themselves and are
// no letters. ASCII takes a fast path inline.
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle::text {

TAVRELLE_PLATFORM_API char16_t to_lower_slow(char16_t c);
TAVRELLE_PLATFORM_API char16_t to_upper_slow(char16_t c);
TAVRELLE_PLATFORM_API bool is_letter_slow(char16_t c);

inline char16_t to_lower(char16_t c) {
  if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
  return to_lower_slow(c);
}

inline char16_t to_upper(char16_t c) {
  if (c < 0x80) return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
  return to_upper_slow(c);
}

inline bool is_letter(char16_t c) {
  if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  return is_letter_slow(c);
}

// Case-blind equality of two texts.
inline bool equal_case_blind(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && to_lower(a[i]) != to_lower(b[i])) return false;
  return true;
}

}  // namespace tavrelle::text
