#pragma once
// Text services. Positions are 1-based and count UTF-16 units.
#include "platform/automation/variant.h"

namespace tavrelle {

String left_text(StringView s, int length);
String right_text(StringView s, int length);
// From 1-based `start`, `length` units (the rest when negative).
String mid_text(StringView s, int start, int length = -1);
// Blanks (U+0020) removed at both ends.
String trim_text(StringView s);
String upper_text(StringView s);
// Role "find text": the 1-based position of `search` in `text` from `start`, 0 when absent; mode 0
// compares exactly, mode 1 case-blind. An empty `search` is found at `start`.
int find_text(int start, StringView text, StringView search, int mode = 0);
int text_length(StringView s);
// Role "character from code": 0-127 ASCII, 128-255 as Windows-1252 maps them. Throws the
// invalid-argument error outside 0-255.
String char_from_code(int code);

}  // namespace tavrelle
