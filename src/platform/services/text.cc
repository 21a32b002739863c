#include "platform/services/text.h"

#include <locale.h>
#include <wctype.h>

#include "platform/automation/error.h"
#include "platform/services/case_fold.h"

namespace tavrelle {
namespace text {
namespace {

// The C.UTF-8 locale carries the Unicode case tables whatever the process's own locale is.
locale_t unicode_ctype() {
  static const locale_t handle = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", nullptr);
  }();
  return handle;
}

bool is_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Keeps the mapping inside the unit's own plane and one to one.
char16_t checked(char16_t original, wint_t mapped) {
  return mapped > 0 && mapped <= 0xFFFF && !is_surrogate(static_cast<char16_t>(mapped)) ? static_cast<char16_t>(mapped)
                                                                                         : original;
}

}  // namespace

char16_t to_lower_slow(char16_t c) {
  if (is_surrogate(c)) return c;
  const locale_t l = unicode_ctype();
  if (!l) return c >= 0xC0 && c <= 0xDE && c != 0xD7 ? static_cast<char16_t>(c + 32) : c;
  return checked(c, towlower_l(c, l));
}

char16_t to_upper_slow(char16_t c) {
  if (is_surrogate(c)) return c;
  const locale_t l = unicode_ctype();
  if (!l) return c >= 0xE0 && c <= 0xFE && c != 0xF7 ? static_cast<char16_t>(c - 32) : c;
  return checked(c, towupper_l(c, l));
}

bool is_letter_slow(char16_t c) {
  if (is_surrogate(c)) return false;
  const locale_t l = unicode_ctype();
  if (!l) return c >= 0xC0 && c != 0xD7 && c != 0xF7;
  return iswalpha_l(c, l) != 0;
}

}  // namespace text

namespace {

std::size_t checked_length(int length) {
  if (length < 0) throw AutomationError::invalid_argument();
  return static_cast<std::size_t>(length);
}

// Windows-1252 in 0x80-0x9F; the five unassigned bytes map to the control codes of the same number.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

String left_text(StringView s, int length) { return String(s.substr(0, checked_length(length))); }

String right_text(StringView s, int length) {
  const std::size_t n = std::min(s.size(), checked_length(length));
  return String(s.substr(s.size() - n));
}

String mid_text(StringView s, int start, int length) {
  if (start < 1) throw AutomationError::invalid_argument();
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= s.size()) return {};
  return String(s.substr(from, length < 0 ? StringView::npos : static_cast<std::size_t>(length)));
}

String trim_text(StringView s) {
  const std::size_t first = s.find_first_not_of(u' ');
  if (first == StringView::npos) return {};
  const std::size_t last = s.find_last_not_of(u' ');
  return String(s.substr(first, last - first + 1));
}

String upper_text(StringView s) {
  String out(s);
  for (char16_t& c : out) c = text::to_upper(c);
  return out;
}

String lower_text(StringView s) {
  String out(s);
  for (char16_t& c : out) c = text::to_lower(c);
  return out;
}

int find_text(int start, StringView text, StringView search, int mode) {
  if (start < 1 || mode < 0 || mode > 1) throw AutomationError::invalid_argument();
  const auto from = static_cast<std::size_t>(start - 1);
  if (from >= text.size()) return 0;
  if (search.empty()) return start;
  if (mode == 0) {
    const std::size_t at = text.find(search, from);
    return at == StringView::npos ? 0 : static_cast<int>(at) + 1;
  }
  for (std::size_t at = from; at + search.size() <= text.size(); ++at)
    if (text::equal_case_blind(text.substr(at, search.size()), search)) return static_cast<int>(at) + 1;
  return 0;
}

int text_length(StringView s) { return static_cast<int>(s.size()); }

String char_from_code(int code) {
  if (code < 0 || code > 255) throw AutomationError::invalid_argument();
  const char16_t c = code >= 0x80 && code < 0xA0 ? kWindows1252High[code - 0x80] : static_cast<char16_t>(code);
  return String(1, c);
}

int code_from_char(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i)
    if (kWindows1252High[i] == c) return 0x80 + i;
  return u'?';
}

}  // namespace tavrelle
