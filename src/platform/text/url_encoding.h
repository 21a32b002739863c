#pragma once
// The URL encodings of forms (application/x-www-form-urlencoded, as browsers send forms): each
// UTF-8 byte of the text stays when it is an ASCII letter, a digit or one of "*-._", a blank becomes
// "+", and every other byte "%XX" in upper-case hexadecimal. Reading undoes it: "+" is a blank (in
// forms and query strings; a path keeps its "+"), "%XX" a byte, and a "%" without two hexadecimal
// digits after it stays as it is.
//
// Example: form_encode(u"a b&\u00E9*~") == "a+b%26%C3%A9*%7E";
//          percent_decode("x+y%21%zz", Plus::Blank) == "x y!%zz".
#include <string>
#include <string_view>

#include "platform/export.h"
#include "platform/text/unicode.h"

namespace tavrelle {

TAVRELLE_PLATFORM_API std::string form_encode(StringView text);

enum class Plus { Blank, Kept };

// The bytes `text` stands for, appended to `out`.
TAVRELLE_PLATFORM_API void percent_decode(std::string_view text, std::string& out, Plus plus);
TAVRELLE_PLATFORM_API std::string percent_decode(std::string_view text, Plus plus);

}  // namespace tavrelle
