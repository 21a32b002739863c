#pragma once
// Text services. Positions are 1-based and count UTF-16 units. Failures throw AutomationError with
// the invalid-argument error (a negative length, a start before 1, an unknown compare mode).
#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

// Example: left_text(u"Saturday", 3) == u"Sat"; a length beyond the text gives the whole text.
TAVRELLE_PLATFORM_API String left_text(StringView s, int length);
// Example: right_text(u"1994", 2) == u"94"
TAVRELLE_PLATFORM_API String right_text(StringView s, int length);
// From 1-based `start`, `length` units (the rest when negative). A start past the end gives "".
// Example: mid_text(u"06/11/1994", 4, 2) == u"11"
TAVRELLE_PLATFORM_API String mid_text(StringView s, int start, int length = -1);
// Blanks (U+0020) removed at both ends; tabs and other spaces stay.
// Example: trim_text(u"  a b  ") == u"a b"
TAVRELLE_PLATFORM_API String trim_text(StringView s);
// Simple Unicode upper case, one unit for one unit.
// Example: upper_text(u"déc.") == u"DÉC."
TAVRELLE_PLATFORM_API String upper_text(StringView s);
// Simple Unicode lower case, one unit for one unit.
// Example: lower_text(u"DÉC.") == u"déc."
TAVRELLE_PLATFORM_API String lower_text(StringView s);
// Role "find text": the 1-based position of `search` in `text` from `start`, 0 when absent; mode 0
// compares exactly, mode 1 case-blind. Nothing is found in an empty text or from a start past the
// end; otherwise an empty `search` is found at `start`.
// Example: find_text(1, u"Mozilla MSIE 3.0", u"MSIE 3") == 9; find_text(1, u"msie 3", u"MSIE 3") == 0
TAVRELLE_PLATFORM_API int find_text(int start, StringView text, StringView search, int mode = 0);
TAVRELLE_PLATFORM_API int text_length(StringView s);
// Role "character from code": 0-127 ASCII, 128-255 as Windows-1252 maps them. Throws the
// invalid-argument error outside 0-255.
// Example: char_from_code(128) == u"\u20AC" (the euro sign); char_from_code(233) == u"é"
TAVRELLE_PLATFORM_API String char_from_code(int code);
// The other way: the Windows-1252 code of a character, 63 ("?") for one that has none.
// Example: code_from_char(u'\u20AC') == 128; code_from_char(u'\u0100') == 63
TAVRELLE_PLATFORM_API int code_from_char(char16_t c);

}  // namespace tavrelle
