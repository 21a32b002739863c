#pragma once
// Text procedures of the HTTP date reader, private to NelvoDate (declared here for its tests).
#include <array>
#include <cstdint>

#include "platform/automation/dispatch.h"

namespace tavrelle::date::http_date_text {

// Month names as the reader finds them (upper case) and the numbers it writes for them.
inline constexpr std::array<StringView, 12> kMonthNamesRead = {u"JAN", u"FEB", u"MAR", u"APR", u"MAY", u"JUN",
                                                               u"JUL", u"AUG", u"SEP", u"OCT", u"NOV", u"DEC"};
inline constexpr std::array<StringView, 12> kMonthNumbersWritten = {u"01", u"02", u"03", u"04", u"05", u"06",
                                                                    u"07", u"08", u"09", u"10", u"11", u"12"};

// The position of the last occurrence of `search` in `text` from `start` (find text, `mode` 0 exact,
// 1 case-blind), counting at most 20 occurrences: with more, the 20th. 0 when there is none.
// Example: FindLastPos(1, u"a;b;c", u";", 1) is 4.
std::int16_t FindLastPos(int start, StringView text, StringView search, int mode);

// `text` with every exact occurrence of `search` replaced, searching again from the start after each
// replacement; `replacement` must not contain `search`. Example: ReplaceAll(u"06-NOV-94", u"-", u"/")
// is u"06/NOV/94".
String ReplaceAll(String text, StringView search, StringView replacement);

// Upper-cases `text` in place and returns it with the English month abbreviations replaced by their
// two-digit numbers. Example: u"06/nov/94" becomes u"06/NOV/94" and gives u"06/11/94".
String MonthNamesToNumbers(String& text);

// True when upper-casing `text` would change nothing because it is ASCII without small letters.
bool is_upper_ascii(StringView text);

}  // namespace tavrelle::date::http_date_text
