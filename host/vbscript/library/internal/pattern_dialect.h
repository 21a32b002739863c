#pragma once
// RegExp patterns as VBScript reads them, rewritten for PCRE2 (compiled with PCRE2_ALT_BSUX, which
// already reads \xhh, \uhhhh and a lone \x or \u as VBScript does).
//
// Where the two dialects part, the pattern is rewritten to mean what it means to VBScript:
// - an escaped letter VBScript gives no meaning (\A, \e, \i, \z, \Q, \p, ...) is the letter itself;
// - \v is the vertical tab, not a class of vertical blanks;
// - \n with n no greater than the pattern's number of groups is a back-reference; a larger number is
//   an octal character code when it is one (\2 with one group is character 2), else the digits;
// - in a class, "-" next to \d, \w or \s (or their negations) and "[" are plain characters;
// - groups are (...), (?:...), (?=...) and (?!...) only: any other "(?" is syntax error 5017, and a
//   quantifier followed by "+" is 5018 "Unexpected quantifier".
// Everything else passes as written; PCRE2 reports what is left wrong with it.
#include "platform/automation/variant.h"

namespace tavrelle::vbscript::library {

// Example: pcre_pattern(u"\\A(a)\\2") == u"A(a)\\u0002"
String pcre_pattern(StringView pattern);

}  // namespace tavrelle::vbscript::library
