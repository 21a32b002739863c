#include "host/vbscript/library/internal/pattern_dialect.h"

#include <utility>

#include "host/vbscript/errors.h"

namespace tavrelle::vbscript::library {
namespace {

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool is_octal(char16_t c) { return c >= u'0' && c <= u'7'; }
bool is_class_escape(char16_t c) { return StringView(u"dDwWsS").find(c) != StringView::npos; }
// The letters that mean something after a backslash, outside a class and inside one (where \b is the
// backspace and \B means nothing).
bool is_escape_letter(char16_t c) { return StringView(u"bBdDwWsSfnrtvxuc").find(c) != StringView::npos; }
bool is_class_escape_letter(char16_t c) { return c != u'B' && is_escape_letter(c); }

String code_unit(unsigned code) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  return {u'\\', u'u', kDigits[(code >> 12) & 15], kDigits[(code >> 8) & 15], kDigits[(code >> 4) & 15], kDigits[code & 15]};
}

// Capturing groups: every "(" not escaped, not in a class and not followed by "?".
unsigned group_count(StringView p) {
  unsigned groups = 0;
  bool in_class = false;
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] == u'\\') ++i;
    else if (in_class) in_class = p[i] != u']';
    else if (p[i] == u'[') in_class = true;
    else if (p[i] == u'(' && (i + 1 == p.size() || p[i + 1] != u'?')) ++groups;
  }
  return groups;
}

// The length of a {n}, {n,} or {n,m} quantifier at `at`; 0 when the brace is a plain character.
std::size_t braces_length(StringView p, std::size_t at) {
  std::size_t i = at + 1;
  const std::size_t first = i;
  while (i < p.size() && is_digit(p[i])) ++i;
  if (i == first) return 0;
  if (i < p.size() && p[i] == u',') {
    ++i;
    while (i < p.size() && is_digit(p[i])) ++i;
  }
  return i < p.size() && p[i] == u'}' ? i + 1 - at : 0;
}

class Rewriter {
 public:
  explicit Rewriter(StringView p) : p_(p), groups_(group_count(p)) { out_.reserve(p.size() + 8); }

  String run() {
    while (i_ < p_.size()) in_class_ ? class_item() : item();
    return std::move(out_);
  }

 private:
  enum class After { Other, Quantifier, Lazy };

  void item() {
    const char16_t c = p_[i_];
    After next = After::Other;
    switch (c) {
      case u'\\': escape(); break;
      case u'[':
        in_class_ = true;
        out_ += c;
        ++i_;
        if (i_ < p_.size() && p_[i_] == u'^') out_ += p_[i_++];
        break;
      case u'(':
        if (i_ + 1 < p_.size() && p_[i_ + 1] == u'?') {
          if (i_ + 2 >= p_.size() || StringView(u":=!").find(p_[i_ + 2]) == StringView::npos) raise_error(kRegExpSyntax);
          out_.append(p_.substr(i_, 3));
          i_ += 3;
        } else {
          out_ += p_[i_++];
        }
        break;
      case u'*':
      case u'+':
        if (after_ != After::Other) raise_error(kRegExpUnexpectedQuantifier);
        out_ += p_[i_++];
        next = After::Quantifier;
        break;
      case u'?':
        if (after_ == After::Lazy) raise_error(kRegExpUnexpectedQuantifier);
        out_ += p_[i_++];
        next = after_ == After::Quantifier ? After::Lazy : After::Quantifier;
        break;
      case u'{':
        if (const std::size_t n = braces_length(p_, i_)) {
          if (after_ != After::Other) raise_error(kRegExpUnexpectedQuantifier);
          out_.append(p_.substr(i_, n));
          i_ += n;
          next = After::Quantifier;
        } else {
          out_ += u"\\{";
          ++i_;
        }
        break;
      default: out_ += p_[i_++];
    }
    after_ = next;
  }

  // A backslash outside a class, and what follows it.
  void escape() {
    if (i_ + 1 >= p_.size()) {
      out_ += p_[i_++];
      return;
    }
    const char16_t c = p_[i_ + 1];
    i_ += 2;
    if (is_digit(c)) return number_escape(c, true);
    if (c == u'v') {
      out_ += u"\\x0B";
    } else if (c == u'c') {
      if (i_ < p_.size() && is_ascii_letter(p_[i_])) out_ += {u'\\', u'c', p_[i_++]};
      else out_ += u"\\\\c";
    } else if (is_escape_letter(c)) {
      out_ += {u'\\', c};
    } else if (is_ascii_letter(c)) {
      out_ += c;  // no meaning to VBScript: the letter itself
    } else {
      out_ += {u'\\', c};
    }
  }

  // \0, \n (a back-reference when there is such a group), or an octal code, or plain digits.
  void number_escape(char16_t first, bool outside_class) {
    const std::size_t start = i_ - 1;
    if (outside_class && first != u'0') {
      std::size_t end = start;
      unsigned n = 0;
      while (end < p_.size() && is_digit(p_[end]) && n <= groups_) n = n * 10 + (p_[end++] - u'0');
      if (n <= groups_) {
        out_ += u"\\g{" + String(p_.substr(start, end - start)) + u"}";
        i_ = end;
        return;
      }
    }
    if (!is_octal(first)) {
      out_ += first;
      return;
    }
    unsigned code = 0;
    std::size_t end = start;
    while (end < p_.size() && end < start + 3 && is_octal(p_[end]) && code * 8 + (p_[end] - u'0') <= 0377)
      code = code * 8 + (p_[end++] - u'0');
    out_ += code_unit(code);
    i_ = end;
  }

  void class_item() {
    const char16_t c = p_[i_];
    const bool after_class_escape = std::exchange(after_class_escape_, false);
    if (c == u']') {
      in_class_ = false;  // also at once: [] and [^], which PCRE2_ALLOW_EMPTY_CLASS reads as VBScript does
      out_ += p_[i_++];
    } else if (c == u'[') {
      out_ += u"\\[";
      ++i_;
    } else if (c == u'-' && (after_class_escape || next_is_class_escape())) {
      out_ += u"\\-";
      ++i_;
    } else if (c == u'\\' && i_ + 1 < p_.size()) {
      const char16_t e = p_[i_ + 1];
      i_ += 2;
      if (is_digit(e)) {
        number_escape(e, false);
      } else if (e == u'v') {
        out_ += u"\\x0B";
      } else if (is_class_escape(e)) {
        out_ += {u'\\', e};
        after_class_escape_ = true;
      } else if (is_ascii_letter(e) && !is_class_escape_letter(e)) {
        out_ += e;
      } else {
        out_ += {u'\\', e};
      }
    } else {
      out_ += p_[i_++];
    }
  }

  bool next_is_class_escape() const {
    return i_ + 2 < p_.size() && p_[i_ + 1] == u'\\' && is_class_escape(p_[i_ + 2]);
  }

  StringView p_;
  unsigned groups_;
  std::size_t i_ = 0;
  String out_;
  bool in_class_ = false;
  bool after_class_escape_ = false;
  After after_ = After::Other;
};

}  // namespace

String pcre_pattern(StringView pattern) { return Rewriter(pattern).run(); }

}  // namespace tavrelle::vbscript::library
