// Text functions: lengths and pieces, search and replace, case and blanks, characters and their
// codes, hexadecimal and octal, URL-style escapes. Positions are 1-based and count UTF-16 units.
//
// Null: Len, Left, Right, Mid, InStr, UCase, LCase, the trims, String, StrComp, Hex, Oct, Escape and
// Unescape answer Null for a Null text (counts and positions are checked first: Right(Null, -1) is
// error 5); Null where a count, a position or a code is needed raises 94, and so does a Null text in
// InStrRev, Replace, StrReverse, Space, Asc and Chr.
#include <algorithm>
#include <string>

#include "host/vbscript/library/internal/arguments.h"
#include "host/vbscript/library/internal/groups.h"
#include "platform/services/text.h"
#include "platform/services/text_compare.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::library {
namespace {

std::int32_t count_arg(const Args& a, std::size_t i) {
  const std::int32_t n = a.integer(i);
  if (n < 0) raise_error(kInvalidCall);
  return n;
}

// Space and String make texts of any length a page asks for: past 2^27 units (256 MiB) the answer is
// "Out of string space" rather than an allocation the page's memory limit would refuse anyway.
constexpr std::int32_t kMaxMadeText = 1 << 27;
constexpr int kOutOfStringSpace = 14;

std::size_t made_length(const Args& a, std::size_t i) {
  const std::int32_t n = count_arg(a, i);
  if (n > kMaxMadeText) raise_error(kOutOfStringSpace);
  return static_cast<std::size_t>(n);
}

Variant text_result(String s) { return Variant::string(std::move(s)); }

Variant len(CallContext&, std::span<Variant> args) {
  Args a(args);
  if (a.is_null(0)) return Variant::null();
  return Variant::i4(static_cast<std::int32_t>(TextArg(a, 0).size()));
}

Variant len_b(CallContext&, std::span<Variant> args) {
  Args a(args);
  if (a.is_null(0)) return Variant::null();
  return Variant::i4(static_cast<std::int32_t>(TextArg(a, 0).size() * 2));
}

Variant left(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t n = count_arg(a, 1);
  if (a.is_null(0)) return Variant::null();
  return text_result(left_text(TextArg(a, 0).view(), n));
}

Variant right(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t n = count_arg(a, 1);
  if (a.is_null(0)) return Variant::null();
  return text_result(right_text(TextArg(a, 0).view(), n));
}

Variant mid(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t start = a.integer(1);
  const std::int32_t length = a.has(2) ? count_arg(a, 2) : -1;
  if (start < 1) raise_error(kInvalidCall);
  if (a.is_null(0)) return Variant::null();
  return text_result(mid_text(TextArg(a, 0).view(), start, length));
}

// The byte forms count two bytes to a unit; odd byte counts are rounded down to whole units.
Variant left_b(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t n = a.integer(1);
  if (a.is_null(0)) return Variant::null();
  return text_result(left_text(TextArg(a, 0).view(), n < 0 ? n : n / 2));
}

Variant right_b(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t n = a.integer(1);
  if (a.is_null(0)) return Variant::null();
  return text_result(right_text(TextArg(a, 0).view(), n < 0 ? n : n / 2));
}

Variant mid_b(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t start = a.integer(1);
  const std::int32_t length = a.has(2) ? count_arg(a, 2) / 2 : -1;
  if (a.is_null(0)) return Variant::null();
  if (start < 1) raise_error(kInvalidCall);
  return text_result(mid_text(TextArg(a, 0).view(), (start - 1) / 2 + 1, length));
}

// InStr(text, search) or InStr(start, text, search[, compare]).
Variant in_str(CallContext&, std::span<Variant> args) {
  Args a(args);
  const bool with_start = a.size() >= 3;
  const std::size_t t = with_start ? 1 : 0;
  const std::int32_t start = with_start ? a.integer(0) : 1;
  const int mode = compare_mode(a, 3);
  if (start < 1) raise_error(kInvalidCall);
  if (a.is_null(t) || a.is_null(t + 1)) return Variant::null();
  const TextArg text(a, t);
  const TextArg search(a, t + 1);
  return Variant::i4(find_text(start, text.view(), search.view(), mode));
}

Variant in_str_b(CallContext& c, std::span<Variant> args) {
  Variant at = in_str(c, args);
  if (at.is_null() || at.as_i4() == 0) return at;
  return Variant::i4(at.as_i4() * 2 - 1);
}

Variant in_str_rev(CallContext&, std::span<Variant> args) {
  Args a(args);
  const std::int32_t start = a.integer_or(2, -1);
  const int mode = compare_mode(a, 3);
  return Variant::i4(find_text_reverse(a.text(0), a.text(1), start, mode));
}

// Replace(text, find, with[, start[, count[, compare]]]): the result begins at `start`, as VBScript
// returns it; a count of -1 replaces every occurrence.
Variant replace(CallContext&, std::span<Variant> args) {
  Args a(args);
  const TextArg text_arg(a, 0);
  const TextArg find_arg(a, 1);
  const TextArg with_arg(a, 2);
  const StringView text = text_arg.view();
  const StringView find = find_arg.view();
  const StringView with = with_arg.view();
  const std::int32_t start = a.integer_or(3, 1);
  const std::int32_t count = a.integer_or(4, -1);
  const int mode = compare_mode(a, 5);
  if (start < 1 || count < -1) raise_error(kInvalidCall);
  if (static_cast<std::size_t>(start) > text.size()) return text_result(u"");
  const StringView rest = text.substr(static_cast<std::size_t>(start - 1));
  if (find.empty() || count == 0) return text_result(String(rest));
  String out;
  out.reserve(rest.size());
  std::size_t from = 0;
  for (std::int32_t done = 0; count == -1 || done < count; ++done) {
    const int at = find_text(static_cast<int>(from) + 1, rest, find, mode);
    if (at == 0) break;
    out.append(rest.substr(from, static_cast<std::size_t>(at - 1) - from));
    out += with;
    from = static_cast<std::size_t>(at - 1) + find.size();
    if (from >= rest.size()) break;
  }
  out.append(rest.substr(std::min(from, rest.size())));
  return text_result(std::move(out));
}

template <String (*Map)(StringView)>
Variant mapped(CallContext&, std::span<Variant> args) {
  Args a(args);
  if (a.is_null(0)) return Variant::null();
  return text_result(Map(TextArg(a, 0).view()));
}

String left_trimmed(StringView s) { return String(s.substr(std::min(s.find_first_not_of(u' '), s.size()))); }
String right_trimmed(StringView s) {
  const std::size_t last = s.find_last_not_of(u' ');
  return String(s.substr(0, last == StringView::npos ? 0 : last + 1));
}
String reversed(StringView s) { return String(s.rbegin(), s.rend()); }

Variant str_reverse(CallContext&, std::span<Variant> args) {
  Args a(args);
  return text_result(reversed(a.text(0)));
}

Variant space(CallContext&, std::span<Variant> args) {
  Args a(args);
  return text_result(String(made_length(a, 0), u' '));
}

// String(count, character): a character code (0-255 in the code page, higher codes modulo 256) or
// the first character of a text.
Variant string_of(CallContext&, std::span<Variant> args) {
  Args a(args);
  if (a.is_null(0) || a.is_null(1)) return Variant::null();
  const std::size_t n = made_length(a, 0);
  const Variant ch = a.value(1);
  char16_t unit;
  if (ch.is_string()) {
    if (ch.as_string().empty()) raise_error(kInvalidCall);
    unit = ch.as_string()[0];
  } else {
    unit = char_from_code(to_int32(ch) & 0xFF)[0];
  }
  return text_result(String(n, unit));
}

Variant str_comp(CallContext&, std::span<Variant> args) {
  Args a(args);
  const int mode = compare_mode(a, 2);
  if (a.is_null(0) || a.is_null(1)) return Variant::null();
  return Variant::i2(static_cast<std::int16_t>(compare_text(a.text(0), a.text(1), mode)));
}

char16_t first_unit(const Args& a) {
  const String s = a.text(0);
  if (s.empty()) raise_error(kInvalidCall);
  return s[0];
}

Variant asc(CallContext&, std::span<Variant> args) {
  return Variant::i2(static_cast<std::int16_t>(code_from_char(first_unit(Args(args)))));
}
Variant asc_b(CallContext&, std::span<Variant> args) {
  return Variant::i2(static_cast<std::int16_t>(first_unit(Args(args)) & 0xFF));
}
Variant asc_w(CallContext&, std::span<Variant> args) {
  return Variant::i2(static_cast<std::int16_t>(first_unit(Args(args))));
}

Variant chr(CallContext&, std::span<Variant> args) { return text_result(char_from_code(Args(args).integer(0))); }

Variant chr_b(CallContext&, std::span<Variant> args) {
  const std::int32_t code = Args(args).integer(0);
  if (code < 0 || code > 255) raise_error(kInvalidCall);
  return text_result(String(1, static_cast<char16_t>(code)));
}

Variant chr_w(CallContext&, std::span<Variant> args) {
  const std::int32_t code = Args(args).integer(0);
  if (code < -32768 || code > 65535) raise_error(kInvalidCall);
  return text_result(String(1, static_cast<char16_t>(code & 0xFFFF)));
}

// Hex and Oct of a whole number; negative numbers as their 16-bit (Integer) or 32-bit form.
template <int Bits>
Variant radix_text(CallContext&, std::span<Variant> args) {
  Args a(args);
  if (a.is_null(0)) return Variant::null();
  const Variant v = a.value(0);
  const std::int32_t n = a.integer(0);
  const bool sixteen = (v.type() == VarType::I2 || v.type() == VarType::Bool || v.is_empty()) && n >= -32768;
  std::uint32_t bits = sixteen && n < 0 ? static_cast<std::uint16_t>(n) : static_cast<std::uint32_t>(n);
  const std::uint32_t mask = (1u << Bits) - 1;
  String out;
  do {
    out += u"0123456789ABCDEF"[bits & mask];
    bits >>= Bits;
  } while (bits != 0);
  return text_result(reversed(out));
}

// Escape: letters, digits and @*_+-./ stay; other units below 256 become %XX, the rest %uXXXX.
bool stays_unescaped(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         StringView(u"@*_+-./").find(c) != StringView::npos;
}

String escaped(StringView s) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  String out;
  out.reserve(s.size());
  for (char16_t c : s) {
    if (stays_unescaped(c)) {
      out += c;
    } else if (c < 0x100) {
      out += {u'%', kDigits[c >> 4], kDigits[c & 15]};
    } else {
      out += {u'%', u'u', kDigits[c >> 12], kDigits[(c >> 8) & 15], kDigits[(c >> 4) & 15], kDigits[c & 15]};
    }
  }
  return out;
}

int hex_digit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The value of `count` hexadecimal digits at `at`, or -1.
int hex_at(StringView s, std::size_t at, std::size_t count) {
  if (at + count > s.size()) return -1;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int d = hex_digit(s[at + i]);
    if (d < 0) return -1;
    value = value * 16 + d;
  }
  return value;
}

// Unescape: %XX and %uXXXX decoded; a % that begins neither stays as it is.
String unescaped(StringView s) {
  String out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'%') {
      if (i + 1 < s.size() && (s[i + 1] == u'u' || s[i + 1] == u'U')) {
        if (const int v = hex_at(s, i + 2, 4); v >= 0) {
          out += static_cast<char16_t>(v);
          i += 5;
          continue;
        }
      } else if (const int v = hex_at(s, i + 1, 2); v >= 0) {
        out += static_cast<char16_t>(v);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

constexpr Builtin kFunctions[] = {
    {u"Asc", 1, 1, guarded<asc>},
    {u"AscB", 1, 1, guarded<asc_b>},
    {u"AscW", 1, 1, guarded<asc_w>},
    {u"Chr", 1, 1, guarded<chr>},
    {u"ChrB", 1, 1, guarded<chr_b>},
    {u"ChrW", 1, 1, guarded<chr_w>},
    {u"Escape", 1, 1, guarded<mapped<escaped>>},
    {u"Hex", 1, 1, guarded<radix_text<4>>},
    {u"InStr", 2, 4, guarded<in_str>},
    {u"InStrB", 2, 4, guarded<in_str_b>},
    {u"InStrRev", 2, 4, guarded<in_str_rev>},
    {u"LCase", 1, 1, guarded<mapped<lower_text>>},
    {u"Left", 2, 2, guarded<left>},
    {u"LeftB", 2, 2, guarded<left_b>},
    {u"Len", 1, 1, guarded<len>},
    {u"LenB", 1, 1, guarded<len_b>},
    {u"LTrim", 1, 1, guarded<mapped<left_trimmed>>},
    {u"Mid", 2, 3, guarded<mid>},
    {u"MidB", 2, 3, guarded<mid_b>},
    {u"Oct", 1, 1, guarded<radix_text<3>>},
    {u"Replace", 3, 6, guarded<replace>},
    {u"Right", 2, 2, guarded<right>},
    {u"RightB", 2, 2, guarded<right_b>},
    {u"RTrim", 1, 1, guarded<mapped<right_trimmed>>},
    {u"Space", 1, 1, guarded<space>},
    {u"StrComp", 2, 3, guarded<str_comp>},
    {u"String", 2, 2, guarded<string_of>},
    {u"StrReverse", 1, 1, guarded<str_reverse>},
    {u"Trim", 1, 1, guarded<mapped<trim_text>>},
    {u"UCase", 1, 1, guarded<mapped<upper_text>>},
    {u"Unescape", 1, 1, guarded<mapped<unescaped>>},
};

}  // namespace

std::span<const Builtin> text_functions() { return kFunctions; }

}  // namespace tavrelle::vbscript::library
