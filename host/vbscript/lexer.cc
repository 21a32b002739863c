#include "host/vbscript/lexer.h"

#include <cmath>
#include <optional>

#include "host/vbscript/errors.h"
#include "platform/services/case_fold.h"
#include "platform/services/date_parser.h"

namespace tavrelle::vbscript {
namespace {

bool is_name_start(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x80 && text::is_letter(c)); }
bool is_name_char(char16_t c) { return is_name_start(c) || (c >= u'0' && c <= u'9') || c == u'_'; }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x00A0 || c == u'\f' || c == u'\v'; }

// A whole number literal is an Integer when it fits, else a Long, else a Double.
Variant whole_number(double v) {
  if (v <= 32767) return Variant::i2(static_cast<std::int16_t>(v));
  if (v <= 2147483647.0) return Variant::i4(static_cast<std::int32_t>(v));
  return Variant::r8(v);
}

class Lexer {
 public:
  Lexer(StringView s, int line) : s_(s), line_(line) {}

  std::vector<Token> run() {
    bool space = true;
    while (i_ < s_.size()) {
      token_start_ = i_;  // a line end or page mark stands where it is found
      const char16_t c = s_[i_];
      if (is_blank(c)) {
        ++i_;
        space = true;
        continue;
      }
      if (c == u'\r' || c == u'\n') {
        end_line();
        space = true;
        continue;
      }
      if (c == u'\'') {
        skip_comment();
        continue;
      }
      if (c == u'_' && continuation()) continue;
      // Page pieces stand on lines of their own, as far as statements go: `<% If a Then %>text`
      // is a block If.
      if (c == 0x0001) {
        std::size_t j = ++i_;
        int index = 0;
        while (j < s_.size() && is_digit(s_[j])) {
          if (index > 99999999) fail(kInvalidCharacter);  // no page has that many pieces of text
          index = index * 10 + (s_[j++] - u'0');
        }
        i_ = j;
        push(Tok::EndOfStatement, true).line_end = true;
        push(Tok::WriteLiteral, true).value = Variant::i4(index);
        push(Tok::EndOfStatement, true).line_end = true;
        continue;
      }
      if (c == 0x0002 || c == 0x0003) {
        ++i_;
        push(Tok::EndOfStatement, true).line_end = true;
        if (c == 0x0002) push(Tok::WriteValue, true);
        continue;
      }
      const std::size_t start = i_;
      if (c == u':') {
        ++i_;
        push(Tok::EndOfStatement, space);
      } else if (is_name_start(c)) {
        while (i_ < s_.size() && is_name_char(s_[i_])) ++i_;
        StringView name = s_.substr(start, i_ - start);
        if (text::equal_case_blind(name, u"Rem") && (i_ >= s_.size() || !is_name_char(s_[i_]))) {
          skip_comment();
          continue;
        }
        if (name.size() > 255) fail(kIdentifierTooLong);
        push(Tok::Name, space).text = String(name);
      } else if (c == u'[') {
        // [any name] escapes a name.
        const std::size_t close = s_.find(u']', i_);
        if (close == StringView::npos) fail(kExpectedCloseBracket);
        push(Tok::Name, space).text = String(s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
      } else if (is_digit(c) || (c == u'.' && i_ + 1 < s_.size() && is_digit(s_[i_ + 1]))) {
        push(Tok::Number, space).value = number();
      } else if (c == u'&' && starts_radix_number()) {
        push(Tok::Number, space).value = radix_number();
      } else if (c == u'"') {
        push(Tok::String, space).value = Variant::string(string_literal());
      } else if (c == u'#') {
        push(Tok::Date, space).value = date_literal();
      } else {
        push(punctuation(), space);
      }
      space = false;
    }
    push(Tok::EndOfStatement, true).line_end = true;
    push(Tok::EndOfSource, true);
    return std::move(tokens_);
  }

 private:
  [[noreturn]] void fail(int code) { throw SyntaxError{code, line_, column_of(token_start_)}; }

  int column_of(std::size_t at) const { return at >= line_start_ ? static_cast<int>(at - line_start_) : 0; }

  Token& push(Tok kind, bool space) {
    Token& t = tokens_.emplace_back();
    t.kind = kind;
    t.line = line_;
    t.column = column_of(token_start_);
    t.space_before = space;
    return t;
  }

  void end_line() {
    if (s_[i_] == u'\r' && i_ + 1 < s_.size() && s_[i_ + 1] == u'\n') ++i_;
    ++i_;
    push(Tok::EndOfStatement, true).line_end = true;
    ++line_;
    line_start_ = i_;
  }

  void skip_comment() {
    while (i_ < s_.size() && s_[i_] != u'\r' && s_[i_] != u'\n') ++i_;
  }

  // `_` followed by blanks and a line end joins the lines.
  bool continuation() {
    std::size_t j = i_ + 1;
    if (j < s_.size() && is_name_char(s_[j])) return false;
    while (j < s_.size() && is_blank(s_[j])) ++j;
    if (j < s_.size() && s_[j] != u'\r' && s_[j] != u'\n') return false;
    if (j < s_.size() && s_[j] == u'\r' && j + 1 < s_.size() && s_[j + 1] == u'\n') ++j;
    i_ = j + 1;
    ++line_;
    line_start_ = i_;
    return true;
  }

  Variant number() {
    const std::size_t start = i_;
    bool whole = true;
    while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    if (i_ < s_.size() && s_[i_] == u'.') {
      whole = false;
      ++i_;
      while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
    }
    if (i_ < s_.size() && text::to_upper(s_[i_]) == u'E') {
      std::size_t j = i_ + 1;
      if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-')) ++j;
      if (j < s_.size() && is_digit(s_[j])) {
        whole = false;
        i_ = j;
        while (i_ < s_.size() && is_digit(s_[i_])) ++i_;
      }
    }
    if (i_ < s_.size() && is_name_start(s_[i_])) fail(kExpectedEndOfStatement);
    std::string ascii;
    for (std::size_t k = start; k < i_; ++k) ascii += static_cast<char>(s_[k]);
    const double v = std::strtod(ascii.c_str(), nullptr);
    if (!std::isfinite(v)) fail(kInvalidNumber);
    return whole ? whole_number(v) : Variant::r8(v);
  }

  // `&H` or `&O` and a digit of that base; `"x" &hi` joins "x" and the variable hi.
  bool starts_radix_number() const {
    if (i_ + 2 >= s_.size()) return false;
    const char16_t r = text::to_upper(s_[i_ + 1]);
    const char16_t d = text::to_upper(s_[i_ + 2]);
    if (r == u'H') return is_digit(d) || (d >= u'A' && d <= u'F');
    return r == u'O' && d >= u'0' && d <= u'7';
  }

  // &H1F, &O17, with an optional trailing &. Up to four hex digits read as a signed 16-bit value
  // (&HFFFF is -1), more, or the trailing &, as a signed 32-bit one (&HFFFF& is 65535, &HFFFFFFFF&
  // is -1). The literal is an Integer when its value fits one, else a Long: &H10& is the Integer 16.
  Variant radix_number() {
    int base = text::to_upper(s_[i_ + 1]) == u'H' ? 16 : 8;
    i_ += 2;
    std::uint64_t v = 0;
    int digits = 0;
    while (i_ < s_.size()) {
      const char16_t u = text::to_upper(s_[i_]);
      const int d = is_digit(u) ? u - u'0' : (u >= u'A' && u <= u'F') ? u - u'A' + 10 : 99;
      if (d >= base) break;
      if (v <= 0xFFFFFFFFull) v = v * base + d;  // past 32 bits it only has to stay too large
      ++digits;
      ++i_;
    }
    if (digits == 0 || v > 0xFFFFFFFFull) fail(kInvalidNumber);
    bool long_suffix = false;
    if (i_ < s_.size() && s_[i_] == u'&') {
      long_suffix = true;
      ++i_;
    }
    const std::int32_t value = v <= 0xFFFF && !long_suffix ? static_cast<std::int16_t>(static_cast<std::uint16_t>(v))
                                                           : static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    if (value >= -32768 && value <= 32767) return Variant::i2(static_cast<std::int16_t>(value));
    return Variant::i4(value);
  }

  String string_literal() {
    String out;
    ++i_;
    for (;;) {
      if (i_ >= s_.size() || s_[i_] == u'\r' || s_[i_] == u'\n') fail(kUnterminatedString);
      if (s_[i_] == u'"') {
        if (i_ + 1 < s_.size() && s_[i_ + 1] == u'"') {
          out += u'"';
          i_ += 2;
          continue;
        }
        ++i_;
        return out;
      }
      out += s_[i_++];
    }
  }

  Variant date_literal() {
    const std::size_t close = s_.find(u'#', i_ + 1);
    const std::size_t eol = s_.find_first_of(u"\r\n", i_ + 1);
    if (close == StringView::npos || (eol != StringView::npos && eol < close)) fail(kSyntaxError);
    const StringView body = s_.substr(i_ + 1, close - i_ - 1);
    i_ = close + 1;
    // Date literals are written month first whatever the server locale.
    const std::optional<double> d = try_parse_date(body, Locale::built_in_en_us(), 2000);
    if (!d) fail(kSyntaxError);
    return Variant::date(*d);
  }

  Tok punctuation() {
    const char16_t c = s_[i_++];
    const char16_t next = i_ < s_.size() ? s_[i_] : 0;
    switch (c) {
      case u'(': return Tok::LParen;
      case u')': return Tok::RParen;
      case u',': return Tok::Comma;
      case u'.': return Tok::Dot;
      case u'+': return Tok::Plus;
      case u'-': return Tok::Minus;
      case u'*': return Tok::Star;
      case u'/': return Tok::Slash;
      case u'\\': return Tok::Backslash;
      case u'^': return Tok::Caret;
      case u'&': return Tok::Ampersand;
      // `=>`, `=<` and `><` are the same operators as `>=`, `<=` and `<>`.
      case u'=':
        if (next == u'>') return ++i_, Tok::GreaterEqual;
        if (next == u'<') return ++i_, Tok::LessEqual;
        return Tok::Equal;
      case u'<':
        if (next == u'>') return ++i_, Tok::NotEqual;
        if (next == u'=') return ++i_, Tok::LessEqual;
        return Tok::Less;
      case u'>':
        if (next == u'=') return ++i_, Tok::GreaterEqual;
        if (next == u'<') return ++i_, Tok::NotEqual;
        return Tok::Greater;
      default: fail(kInvalidCharacter);
    }
  }

  StringView s_;
  std::size_t i_ = 0;
  int line_;
  std::size_t line_start_ = 0;   // where the current line begins
  std::size_t token_start_ = 0;  // where the token being read begins
  std::vector<Token> tokens_;
};

}  // namespace

std::vector<Token> tokenize(StringView source, int first_line) { return Lexer(source, first_line).run(); }

}  // namespace tavrelle::vbscript
