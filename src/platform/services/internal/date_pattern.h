#pragma once
// The one grammar of date patterns. Two dialects share it:
// - the format language of page scripts (VarFormat): letters case-blind, "m" read as minutes after
//   an hour or before seconds, "/" and ":" the locale's separators, "\x" and "..." literals;
// - the regional-settings notation of locale patterns ("M/d/yyyy", "h:mm:ss tt"): case tells the
//   month (M) from the minute (m) and the 24-hour clock (H) from the 12-hour one (h); '...' literals
//   and '' for an apostrophe; separators are written out.
// walk_pattern cuts a pattern into tokens and hands each to a handler; the formatter and its checks
// are handlers.
#include <cstdint>

#include "platform/automation/variant.h"

namespace tavrelle::pattern {

enum class Dialect { Format, Locale };

enum class Field : std::uint8_t {
  Literal,        // `text` copied as is
  DateSeparator,  // "/" of the format language
  TimeSeparator,  // ":" of the format language
  GeneralDate,    // c
  Day,            // d, dd (width 1, 2)
  DayAbbreviation,
  DayName,
  ShortDate,      // ddddd
  LongDate,       // dddddd
  WeekdayNumber,  // w
  WeekOfYear,     // ww
  Month,          // m, mm / M, MM
  MonthAbbreviation,
  MonthName,
  Quarter,    // q
  DayOfYear,  // y of the format language
  Year,       // yy (width 2), yyyy (width 4); y of the locale notation (width 1)
  Hour,       // h, hh; `clock` says 12 or 24 hours
  Minute,     // n, nn, or m, mm read as minutes
  Second,     // s, ss
  LongTime,   // ttttt
  AmPm,       // AM/PM, am/pm, A/P, a/p: `text` is the pattern's own "AM/PM", printed half by half
  LocaleAmPm, // AMPM, tt: the locale's designators; t (width 1) their first letter
};

enum class Clock : std::uint8_t { Auto, Twelve, TwentyFour };

struct Token {
  Field field;
  int width = 1;
  Clock clock = Clock::Auto;
  StringView text;  // the literal, or the AM/PM pair
};

namespace detail {

constexpr Token make(Field f, int width = 1, Clock clock = Clock::Auto, StringView text = {}) {
  return Token{f, width, clock, text};
}

inline char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

inline std::size_t run_length(StringView p, std::size_t i, char16_t letter, bool case_blind) {
  std::size_t n = 0;
  while (i + n < p.size() && (case_blind ? lower(p[i + n]) == letter : p[i + n] == letter)) ++n;
  return n;
}

inline bool starts_with_case_blind(StringView p, std::size_t i, StringView word) {
  if (p.size() - i < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (lower(p[i + k]) != word[k]) return false;
  return true;
}

// Cuts the next token at `i` (advancing it). Month-or-minute is left as Field::Month with
// `clock` = Clock::Auto for the caller to resolve; a plain token otherwise.
inline Token next_token(StringView p, std::size_t& i, Dialect dialect) {
  const char16_t c = p[i];
  const bool format = dialect == Dialect::Format;
  const char16_t l = format ? lower(c) : c;
  // Greedy runs: the longest token the run starts with, the rest of the run cut again.
  const auto take = [&](std::size_t n) { i += n; };
  const auto run = [&](char16_t letter) { return run_length(p, i, letter, format); };

  if (format) {
    if (c == u'"') {
      const std::size_t close = p.find(u'"', i + 1);
      const std::size_t end = close == StringView::npos ? p.size() : close;
      Token t = make(Field::Literal, 1, Clock::Auto, p.substr(i + 1, end - i - 1));
      i = close == StringView::npos ? p.size() : close + 1;
      return t;
    }
    if (c == u'\\') {
      if (i + 1 >= p.size()) {
        take(1);
        return {Field::Literal, 1, Clock::Auto, {}};
      }
      take(2);
      return {Field::Literal, 1, Clock::Auto, p.substr(i - 1, 1)};
    }
    if (c == u'/') return take(1), make(Field::DateSeparator);
    if (c == u':') return take(1), make(Field::TimeSeparator);
    if (l == u'a') {
      if (starts_with_case_blind(p, i, u"am/pm")) return take(5), make(Field::AmPm, 1, Clock::Auto, p.substr(i - 5, 5));
      if (starts_with_case_blind(p, i, u"a/p")) return take(3), make(Field::AmPm, 1, Clock::Auto, p.substr(i - 3, 3));
      if (starts_with_case_blind(p, i, u"ampm")) return take(4), make(Field::LocaleAmPm, 2);
    }
    if (l == u'c') return take(1), make(Field::GeneralDate);
    if (l == u'w') {
      const std::size_t n = run(u'w');
      if (n >= 2) return take(2), make(Field::WeekOfYear);
      return take(1), make(Field::WeekdayNumber);
    }
    if (l == u'q') return take(1), make(Field::Quarter);
    if (l == u'n') {
      const std::size_t n = run(u'n') >= 2 ? 2 : 1;
      return take(n), make(Field::Minute, static_cast<int>(n));
    }
    if (l == u'y') {
      const std::size_t n = run(u'y');
      if (n >= 4) return take(4), make(Field::Year, 4);
      if (n >= 2) return take(2), make(Field::Year, 2);
      return take(1), make(Field::DayOfYear);
    }
    if (l == u't' && run(u't') >= 5) return take(5), make(Field::LongTime);
    if (l == u'd') {
      const std::size_t n = run(u'd');
      if (n >= 6) return take(6), make(Field::LongDate);
      if (n == 5) return take(5), make(Field::ShortDate);
      if (n == 4) return take(4), make(Field::DayName);
      if (n == 3) return take(3), make(Field::DayAbbreviation);
      return take(n), make(Field::Day, static_cast<int>(n));
    }
    if (l == u'm') {
      const std::size_t n = run(u'm');
      if (n >= 4) return take(4), make(Field::MonthName);
      if (n == 3) return take(3), make(Field::MonthAbbreviation);
      return take(n), make(Field::Month, static_cast<int>(n));  // month or minute
    }
    if (l == u'h') {
      const std::size_t n = run(u'h') >= 2 ? 2 : 1;
      return take(n), make(Field::Hour, static_cast<int>(n));
    }
    if (l == u's') {
      const std::size_t n = run(u's') >= 2 ? 2 : 1;
      return take(n), make(Field::Second, static_cast<int>(n));
    }
    return take(1), make(Field::Literal, 1, Clock::Auto, p.substr(i - 1, 1));
  }

  // The locale notation.
  if (c == u'\'') {
    if (i + 1 < p.size() && p[i + 1] == u'\'') return take(2), make(Field::Literal, 1, Clock::Auto, p.substr(i - 1, 1));
    const std::size_t close = p.find(u'\'', i + 1);
    const std::size_t end = close == StringView::npos ? p.size() : close;
    Token t = make(Field::Literal, 1, Clock::Auto, p.substr(i + 1, end - i - 1));
    i = close == StringView::npos ? p.size() : close + 1;
    return t;
  }
  const std::size_t n = run(c);
  switch (c) {
    case u'd':
      if (n >= 4) return take(n), make(Field::DayName);
      if (n == 3) return take(3), make(Field::DayAbbreviation);
      return take(n), make(Field::Day, static_cast<int>(n));
    case u'M':
      if (n >= 4) return take(n), make(Field::MonthName);
      if (n == 3) return take(3), make(Field::MonthAbbreviation);
      return take(n), make(Field::Month, static_cast<int>(n), Clock::TwentyFour);  // never minutes
    case u'y':
      if (n >= 3) return take(n), make(Field::Year, 4);
      return take(n), make(Field::Year, static_cast<int>(n));
    case u'g': return take(n), make(Field::Literal);  // era: none in the Gregorian calendar
    case u'h':
    case u'H': {
      const std::size_t w = n >= 2 ? 2 : 1;
      return take(w), make(Field::Hour, static_cast<int>(w), c == u'h' ? Clock::Twelve : Clock::TwentyFour);
    }
    case u'm': {
      const std::size_t w = n >= 2 ? 2 : 1;
      return take(w), make(Field::Minute, static_cast<int>(w));
    }
    case u's': {
      const std::size_t w = n >= 2 ? 2 : 1;
      return take(w), make(Field::Second, static_cast<int>(w));
    }
    case u't': {
      const std::size_t w = n >= 2 ? 2 : 1;
      return take(w), make(Field::LocaleAmPm, static_cast<int>(w));
    }
    default: return take(1), make(Field::Literal, 1, Clock::Auto, p.substr(i - 1, 1));
  }
}

inline bool is_literal(Field f) {
  return f == Field::Literal || f == Field::DateSeparator || f == Field::TimeSeparator;
}

}  // namespace detail

// True when the pattern writes AM/PM, which turns its hours to the 12-hour clock.
inline bool has_am_pm(StringView p, Dialect dialect) {
  for (std::size_t i = 0; i < p.size();) {
    const Token t = detail::next_token(p, i, dialect);
    if (t.field == Field::AmPm || t.field == Field::LocaleAmPm) return true;
  }
  return false;
}

// Walks `p` and calls `on_token(const Token&)` for each token, in order. In the format language an
// "m" or "mm" is read as minutes when the nearest field before it is an hour or the nearest after it
// a second; Hour tokens carry the clock (12 hours when the pattern writes AM/PM).
template <class Handler>
void walk_pattern(StringView p, Dialect dialect, Handler&& on_token) {
  const bool format = dialect == Dialect::Format;
  const Clock hours = format ? (has_am_pm(p, dialect) ? Clock::Twelve : Clock::TwentyFour) : Clock::Auto;
  Field previous = Field::Literal;
  for (std::size_t i = 0; i < p.size();) {
    Token t = detail::next_token(p, i, dialect);
    if (format && t.field == Field::Hour) t.clock = hours;
    if (format && t.field == Field::Month) {
      bool minutes = previous == Field::Hour;
      if (!minutes) {
        for (std::size_t j = i; j < p.size();) {
          const Token ahead = detail::next_token(p, j, dialect);
          if (detail::is_literal(ahead.field)) continue;
          minutes = ahead.field == Field::Second;
          break;
        }
      }
      if (minutes) t.field = Field::Minute;
    }
    if (!detail::is_literal(t.field)) previous = t.field;
    on_token(t);
  }
}

}  // namespace tavrelle::pattern
