#pragma once
// UTF-8 and UTF-16, the one codec of the runtime and the host: messages, files, the command line,
// request text and response bodies. Invalid input never fails: a malformed UTF-8 sequence, an
// overlong form, an encoded surrogate or a value past U+10FFFF reads as U+FFFD, and so does a lone
// surrogate written out (three bytes, EF BF BD).
//
// Example: utf8(u"d\u00E9j\u00E0") == "d\xC3\xA9j\xC3\xA0"; utf16("\xFF") == u"\uFFFD";
//          utf8(String(1, 0xD800)) == "\xEF\xBF\xBD".
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace tavrelle {

using String = std::u16string;
using StringView = std::u16string_view;

TAVRELLE_PLATFORM_API String utf16(std::string_view utf8);
TAVRELLE_PLATFORM_API std::string utf8(StringView utf16);
// utf8(s) added to the end of `out`, without a text of its own in between (a response body).
TAVRELLE_PLATFORM_API void append_utf8(std::string& out, StringView utf16);

// The number of bytes utf8(s) has.
TAVRELLE_PLATFORM_API std::size_t utf8_size(StringView s);

// The form a script engine keeps text in: each UTF-16 unit as its own UTF-8 sequence, so that lone
// surrogates survive the round trip (a pair is two three-byte sequences). Reading also takes
// four-byte sequences, as an engine makes for text it is given in UTF-8.
TAVRELLE_PLATFORM_API std::string unit_utf8(StringView utf16);
TAVRELLE_PLATFORM_API String utf16_of_units(std::string_view bytes);

}  // namespace tavrelle
