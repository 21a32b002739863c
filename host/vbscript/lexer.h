#pragma once
// Tokens of VBScript source. Names and keywords are one kind (keywords are recognised by the parser,
// since after a '.' any keyword is a member name); a line end and ':' both end a statement; `_` at
// the end of a line joins it to the next; comments (' and Rem) are dropped.
#include <cstdint>
#include <vector>

#include "platform/automation/variant.h"

namespace tavrelle::vbscript {

enum class Tok : std::uint8_t {
  Name,        // text: the name as written
  Number,      // value: an Integer, Long or Double
  String,      // value
  Date,        // value: a date literal read by the date parser
  EndOfStatement,
  EndOfSource,
  // Operators and punctuation.
  LParen, RParen, Comma, Dot, Plus, Minus, Star, Slash, Backslash, Caret, Ampersand,
  Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual,
  // Page text: U+0001 and a literal's index writes that literal; U+0002 starts a statement that
  // writes the value of the expression after it (<%= %>), U+0003 ends it. These characters do not
  // occur in source a page author writes, so no page name can collide with them.
  WriteLiteral, WriteValue,
};

struct Token {
  Tok kind = Tok::EndOfSource;
  int line;
  int column = 0;  // where the token starts on its line, from 0
  // A '.' or a name right after a blank, or first on its line: `.Name` inside With starts a member
  // of the With object, where `a.b` does not.
  bool space_before = false;
  bool line_end = false;  // EndOfStatement: a line end rather than ':'
  String text;
  Variant value;
};

// A syntax error found while reading tokens or parsing: its number (CompileError), line and, when
// known, the column (from 0) of the token where it was found.
struct SyntaxError {
  int code;
  int line;
  int column = -1;
};

// Splits `source` into tokens. The first line is `first_line`. Throws SyntaxError (unterminated
// string, invalid character or number, a date literal that is no date).
std::vector<Token> tokenize(StringView source, int first_line = 1);

}  // namespace tavrelle::vbscript
