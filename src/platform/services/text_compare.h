#pragma once
// Text comparison and search from the end. Modes as in find_text: 0 compares unit by unit (binary),
// 1 case-blind (text). Failures throw AutomationError with the invalid-argument error (an unknown
// mode, a start of 0 or below -1).
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

// -1, 0 or 1 as `a` sorts before, with or after `b`; binary mode orders by UTF-16 unit, text mode
// by the lower-cased units.
// Example: compare_text(u"abc", u"ABC", 0) == 1; compare_text(u"abc", u"ABC", 1) == 0
TAVRELLE_PLATFORM_API int compare_text(StringView a, StringView b, int mode = 0);

// The 1-based position of the last `search` in `text` that ends at or before 1-based `start` (-1:
// the end of the text); 0 when absent or when `start` lies past the end. An empty `search` is found
// at `start` (the text's length for -1).
// Example: find_text_reverse(u"a,b,c", u",", -1) == 4; find_text_reverse(u"a,b,c", u",", 3) == 2
TAVRELLE_PLATFORM_API int find_text_reverse(StringView text, StringView search, int start = -1, int mode = 0);

}  // namespace tavrelle
