#include "platform/services/date_parser.h"

#include <array>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/case_fold.h"
#include "platform/services/clock.h"
#include "platform/services/internal/civil.h"
#include "platform/services/internal/year_window.h"

namespace tavrelle {
namespace {

// The text is read in three passes, none of which allocates: the tokenizer cuts it into numbers,
// words and separators and names the words; the time, if any, is taken out; what remains is the
// date, whose numbers and month name are matched against the orders the locale allows.
//
// Which locale setting decides each rule that depends on the locale:
// - the date separator (LC_TIME's d_fmt): "/" and "-" always separate the parts of a date, and "."
//   does only where the locale writes its dates with dots (German); elsewhere "." separates the
//   parts of a time, so under en-US "2.5" is 02:05 and "02.01.1970" no date;
// - the time separator (LC_TIME's t_fmt): ":" always, and the locale's own as well; where the
//   locale writes both with "." (Finnish-style), the dotted group beside an AM/PM designator, or
//   else the second of two dotted groups, is the time and the other the date;
// - the order (d_fmt): three numbers are tried in the locale's order, then year first, then with
//   day and month swapped; two numbers as day and month in the locale's order first;
// - the names of months and weekdays and the AM/PM designators (LC_TIME), beside the English ones;
// - the two-digit year window (`two_digit_year_max`, see internal/year_window.h).

enum class Kind : std::uint8_t { Number, Month, Weekday, Am, Pm, DateSeparator, TimeSeparator, Dot, Comma, Blank };

struct Token {
  Token() = default;
  constexpr Token(Kind k, int v, int d) : kind(k), value(static_cast<std::int16_t>(v)), digits(static_cast<std::uint8_t>(d)) {}
  Kind kind;
  std::int16_t value;   // the number (at most four digits), or the month 1-12
  std::uint8_t digits;  // digits of a number
};

// Texts longer than this many tokens are no date; real dates need fewer than twenty.
constexpr std::size_t kMaxTokens = 40;

struct Tokens {
  Token items[kMaxTokens];  // left uninitialised: only the first `size` are read
  std::size_t size = 0;
  bool push(Token t) {
    if (size == kMaxTokens) return false;
    items[size++] = t;
    return true;
  }
};

bool is_blank(char16_t c) {
  if (c <= u' ') return c == u' ' || c == u'\t';
  return c >= 0x00A0 && (c == 0x00A0 || c == 0x202F || c == 0x3000);  // one test for most characters
}
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The first character of a locale separator that is no blank, letter or digit; 0 when none.
char16_t separator_char(StringView s) {
  if (s.size() == 1 && s[0] < 0x80 && s[0] > u' ' && !is_digit(s[0]) && !text::is_letter(s[0])) return s[0];
  for (char16_t c : s)
    if (!is_blank(c) && !is_digit(c) && !text::is_letter(c)) return c;
  return 0;
}

// A name matches a word case-blind; a name's own trailing "." ("janv.") is optional in the text.
bool name_matches(StringView word, StringView name) {
  if (!name.empty() && name.back() == u'.') name.remove_suffix(1);
  return !name.empty() && text::equal_case_blind(word, name);
}

template <std::size_t N>
int find_name(StringView word, const std::array<String, N>& full, const std::array<String, N>& abbreviated) {
  for (std::size_t i = 0; i < N; ++i)
    if (name_matches(word, full[i]) || name_matches(word, abbreviated[i])) return static_cast<int>(i);
  return -1;
}

// Names a word: a month or weekday of the locale, then of English; an AM/PM designator.
std::optional<Token> classify(StringView word, const Locale& locale) {
  const Locale& english = Locale::built_in_en_us();
  for (const Locale* l : {&locale, &english}) {
    if (int m = find_name(word, l->month_names, l->month_abbreviations); m >= 0) return Token{Kind::Month, m + 1, 0};
    if (find_name(word, l->day_names, l->day_abbreviations) >= 0) return Token{Kind::Weekday, 0, 0};
  }
  if (name_matches(word, locale.am) || name_matches(word, u"AM") || name_matches(word, u"A")) return Token{Kind::Am, 0, 0};
  if (name_matches(word, locale.pm) || name_matches(word, u"PM") || name_matches(word, u"P")) return Token{Kind::Pm, 0, 0};
  return std::nullopt;
}

// Whether the tokenizer met a "." that the locale uses in both dates and times.
bool tokenize(StringView s, const Locale& locale, Tokens& out, bool& ambiguous_dots) {
  const char16_t date_sep = separator_char(locale.date_separator);
  char16_t time_sep = separator_char(locale.time_separator);
  const Kind dot = date_sep != u'.' ? Kind::TimeSeparator : time_sep == u'.' ? Kind::Dot : Kind::DateSeparator;
  if (time_sep == u'/' || time_sep == u'-' || time_sep == u'.' || time_sep == date_sep) time_sep = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    const char16_t c = s[i];
    // Digits first, as most characters of a date are, then blanks and separators; the classes do
    // not overlap (the locale's separators are no letters), so the order only serves speed.
    if (const unsigned first = static_cast<unsigned>(c) - u'0'; first <= 9) {
      int value = static_cast<int>(first);
      int digits = 1;
      for (++i; i < s.size(); ++i) {
        const unsigned d = static_cast<unsigned>(s[i]) - u'0';
        if (d > 9) break;
        if (++digits > 4) return false;  // no field of a date has more than four digits
        value = value * 10 + static_cast<int>(d);
      }
      if (!out.push({Kind::Number, value, digits})) return false;
    } else if (is_blank(c)) {
      while (i < s.size() && is_blank(s[i])) ++i;
      if (!out.push({Kind::Blank, 0, 0})) return false;
    } else if (c == u':' || (time_sep && c == time_sep)) {
      ++i;
      if (!out.push({Kind::TimeSeparator, 0, 0})) return false;
    } else if (c == u'.') {
      ++i;
      ambiguous_dots |= dot == Kind::Dot;
      if (!out.push({dot, 0, 0})) return false;
    } else if (c == u'/' || c == u'-' || (date_sep && c == date_sep)) {
      ++i;
      if (!out.push({Kind::DateSeparator, 0, 0})) return false;
    } else if (c == u',') {
      ++i;
      if (!out.push({Kind::Comma, 0, 0})) return false;
    } else if (text::is_letter(c)) {
      const std::size_t start = i;
      while (i < s.size() && text::is_letter(s[i])) ++i;
      const std::optional<Token> t = classify(s.substr(start, i - start), locale);
      if (!t || !out.push(*t)) return false;
      // The period of an abbreviation ("janv.", "Jan.") belongs to the word.
      if ((t->kind == Kind::Month || t->kind == Kind::Weekday) && i < s.size() && s[i] == u'.') ++i;
    } else {
      return false;
    }
  }
  return true;
}

// A range [begin, end) of tokens.
struct Span {
  std::size_t begin = 0, end = 0;
  bool empty() const { return begin == end; }
};

bool is_gap(Kind k) { return k == Kind::Blank || k == Kind::Comma; }

// Where "." is both the date and the time separator: each stretch between gaps that holds dots is
// a date, except the time: the stretch an AM/PM designator ends or follows, else the second of two.
void resolve_dots(Tokens& t) {
  Span dotted[2];
  int count = 0;
  std::size_t time = 2;  // index into dotted; 2 while none is known to be the time
  for (std::size_t b = 0; b < t.size;) {
    std::size_t e = b;
    bool dots = false, designator = false;
    for (; e < t.size && !is_gap(t.items[e].kind); ++e) {
      dots |= t.items[e].kind == Kind::Dot;
      designator |= t.items[e].kind == Kind::Am || t.items[e].kind == Kind::Pm;
    }
    if (dots) {
      if (count == 2) return;  // a third: left as it is, and so no date
      const std::size_t next = e + 1;
      designator |= e < t.size && t.items[e].kind == Kind::Blank && next < t.size &&
                    (t.items[next].kind == Kind::Am || t.items[next].kind == Kind::Pm);
      if (designator && time == 2) time = static_cast<std::size_t>(count);
      dotted[count++] = {b, e};
    }
    b = e;
    while (b < t.size && is_gap(t.items[b].kind)) ++b;
  }
  if (time == 2 && count == 2) time = 1;
  for (int k = 0; k < count; ++k)
    for (std::size_t i = dotted[k].begin; i < dotted[k].end; ++i)
      if (t.items[i].kind == Kind::Dot) t.items[i].kind = static_cast<std::size_t>(k) == time ? Kind::TimeSeparator : Kind::DateSeparator;
}

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};


// Finds the time, if any: hour ":" minute [":" second] [designator], or hour designator. On success
// `time` holds the span it takes (empty when there is none).
bool take_time(const Tokens& t, Span& time, TimeOfDay& out) {
  const auto at = [&](std::size_t i, Kind k) { return i < t.size && t.items[i].kind == k; };
  std::size_t hour = t.size;
  std::size_t end = 0;
  int fields = 0;
  // One pass finds the time separators and the designator.
  std::size_t designator = t.size;
  for (std::size_t i = 0; i < t.size; ++i) {
    const Kind kind = t.items[i].kind;
    if (kind == Kind::Am || kind == Kind::Pm) {
      if (designator != t.size) return false;
      designator = i;
      continue;
    }
    if (kind != Kind::TimeSeparator) continue;
    if (hour != t.size) return false;  // a second time
    if (i == 0 || !at(i - 1, Kind::Number) || !at(i + 1, Kind::Number)) return false;
    hour = i - 1;
    end = i + 2;
    fields = 2;
    if (at(end, Kind::TimeSeparator)) {
      if (!at(end + 1, Kind::Number)) return false;
      end += 2;
      fields = 3;
    }
    i = end - 1;  // skips the time's own numbers and separators, never a designator
  }
  // The designator follows the time or a lone hour, attached or after one blank.
  if (designator != t.size) {
    std::size_t before = designator;
    if (before > 0 && t.items[before - 1].kind == Kind::Blank) --before;
    if (hour == t.size) {  // a lone hour
      if (before == 0 || !at(before - 1, Kind::Number)) return false;
      hour = before - 1;
      end = before;
      fields = 1;
    } else if (before != end) {
      return false;
    }
  }
  if (hour == t.size) return true;
  for (int f = 0; f < fields; ++f)
    if (t.items[hour + 2 * f].digits > 2) return false;
  out.hour = t.items[hour].value;
  out.minute = fields > 1 ? t.items[hour + 2].value : 0;
  out.second = fields > 2 ? t.items[hour + 4].value : 0;
  if (designator != t.size) {
    // An hour past 12 is already on the 24-hour clock: the designator is read and ignored.
    if (out.hour <= 12) {
      if (out.hour == 12) out.hour = 0;
      if (t.items[designator].kind == Kind::Pm) out.hour += 12;
    }
    end = designator + 1;
  }
  if (out.hour > 23 || out.minute > 59 || out.second > 59) return false;
  // The time stands apart from the date: at an end of the text or after a blank or comma.
  if (hour > 0 && !is_gap(t.items[hour - 1].kind)) return false;
  if (end < t.size && !is_gap(t.items[end].kind)) return false;
  time = {hour, end};
  return true;
}

struct DateFields {
  Token numbers[3];
  int count = 0;
  int month_name = 0;  // 1-12 when the date names its month
};

// Reads the date tokens: numbers and at most one month name, weekdays dropped. Between two
// elements stand blanks and at most one separator; a comma only in a date with a month name or of
// three numbers ("6,1,2002" is a date, "1,5" a number).
bool collect_date(const Tokens& t, Span span, DateFields& out) {
  bool element_seen = false;
  int separators = 0;  // non-blank separators since the last element
  bool comma = false;
  bool has_name = false;
  for (std::size_t i = span.begin; i < span.end; ++i) {
    if (t.items[i].kind == Kind::Month) has_name = true;
  }
  for (std::size_t i = span.begin; i < span.end; ++i) {
    const Token& tok = t.items[i];
    switch (tok.kind) {
      case Kind::Blank: break;
      case Kind::Weekday:
        // A weekday and the comma after it are dropped.
        while (i + 1 < span.end && is_gap(t.items[i + 1].kind)) ++i;
        break;
      case Kind::DateSeparator:
      case Kind::Comma:
        if (!element_seen || ++separators > 1) return false;
        comma |= tok.kind == Kind::Comma;
        break;
      case Kind::Number:
      case Kind::Month:
        if (element_seen && separators == 0 && t.items[i - 1].kind == Kind::Number && tok.kind == Kind::Number)
          return false;
        if (tok.kind == Kind::Month) {
          if (out.month_name) return false;
          out.month_name = tok.value;
        } else {
          if (out.count == 3) return false;
          out.numbers[out.count++] = tok;
        }
        element_seen = true;
        separators = 0;
        break;
      default: return false;
    }
  }
  if (separators > 0) return false;  // a trailing separator
  if (comma && !has_name && out.count < 3) return false;
  return element_seen;
}


bool fits_day(const Token& n, int year, int month) {
  // Every month has 28 days: the month's length is looked up only for the days after.
  return n.digits <= 2 && n.value >= 1 && (n.value <= 28 || n.value <= civil::days_in_month(year, month));
}
bool fits_month(const Token& n) { return n.digits <= 2 && n.value >= 1 && n.value <= 12; }
bool fits_year(int year) { return year >= 100 && year <= 9999; }

struct Ymd {
  int year, month, day;
};

// What a date without its year, or with two digits of it, is read against.
struct YearContext {
  int current_year;
  int two_digit_year_max;
};

// Tries y, m, d as the year, month and day tokens (nullptr for the day: the 1st; for the year: the
// current year); `out` is written only when they fit. These steps answer by a flag and an output
// rather than an optional: the few bytes of an optional, stored in pieces and read back whole,
// cost a stall of the processor's store forwarding on each call.
bool try_order(const Token* y, const Token* m, const Token* d, YearContext years, Ymd& out) {
  const int year = !y ? years.current_year : y->digits <= 2 ? expand_two_digit_year(y->value, years.two_digit_year_max) : y->value;
  if (!fits_year(year) || !fits_month(*m)) return false;
  if (d && !fits_day(*d, year, m->value)) return false;
  out = Ymd{year, m->value, d ? d->value : 1};
  return true;
}

bool resolve_numeric(const DateFields& f, DateOrder order, YearContext years, Ymd& out) {
  const Token* n = f.numbers;
  if (f.count == 3) {
    // The locale's order, then year first (a first number that cannot be this order's month or day
    // is the year: "14 2 3" is 3 February 2014 under en-US), then day and month swapped ("13/1/2002").
    const auto mdy = [&] { return try_order(&n[2], &n[0], &n[1], years, out); };
    const auto dmy = [&] { return try_order(&n[2], &n[1], &n[0], years, out); };
    const auto ymd = [&] { return try_order(&n[0], &n[1], &n[2], years, out); };
    switch (order) {
      case DateOrder::MonthDayYear: return mdy() || ymd() || dmy();
      case DateOrder::DayMonthYear: return dmy() || ymd() || mdy();
      default: return ymd() || dmy() || mdy();
    }
  }
  if (f.count == 2) {
    const bool day_first = order == DateOrder::DayMonthYear;
    const Token& a = n[0];
    const Token& b = n[1];
    return (day_first ? try_order(nullptr, &b, &a, years, out) : try_order(nullptr, &a, &b, years, out)) ||
           (day_first ? try_order(nullptr, &a, &b, years, out) : try_order(nullptr, &b, &a, years, out)) ||
           try_order(&b, &a, nullptr, years, out) ||  // month and year: 1/1970
           try_order(&a, &b, nullptr, years, out);    // year and month: 2002-01
  }
  return false;
}

bool resolve_named(const DateFields& f, YearContext years, Ymd& out) {
  const Token month{Kind::Number, f.month_name, 1};
  const Token* n = f.numbers;
  if (f.count == 1) {
    return try_order(nullptr, &month, &n[0], years, out) ||  // Jan 5
           try_order(&n[0], &month, nullptr, years, out);    // Jan 2002
  }
  if (f.count == 2) {
    return try_order(&n[1], &month, &n[0], years, out) ||  // Jan 5 2002, 5 Jan 2002
           try_order(&n[0], &month, &n[1], years, out);    // 2002 Jan 5
  }
  return false;
}

// The automation date of fields already checked, as date_from_parts computes it.
double date_value(const Ymd& ymd, const TimeOfDay& tod) {
  const std::int64_t day = civil::day_number_in_range(ymd.year, ymd.month, ymd.day);
  const std::int64_t ms = ((tod.hour * 60 + tod.minute) * 60 + tod.second) * 1000LL;
  const double time = static_cast<double>(ms) / 86'400'000.0;
  return day >= 0 ? static_cast<double>(day) + time : static_cast<double>(day) - time;
}

// The commonest text, numbers only: "1/5/2002", "2002-01-05 14:03", "05.01.2002 14:03:09" (where
// dots separate dates), read in one pass without tokens. It ends in the same order resolution and
// date value as the general passes; any other text, or anything unusual in this shape (a blank at
// either end, five digits, a field out of range), is left to them: Shape::Other.
enum class Shape { Other, NoDate, Date };

Shape read_numeric_shape(StringView s, const Locale& locale, YearContext years, double& out) {
  const char16_t* p = s.data();
  const char16_t* const end = p + s.size();
  // Dots join a date only where the locale writes its dates, and not its times, with them.
  const auto dot_in_dates = [&] {
    return separator_char(locale.date_separator) == u'.' && separator_char(locale.time_separator) != u'.';
  };
  // A number of 1 to `max_digits` digits at p.
  const auto number = [&](int max_digits, Token& out) {
    int value = 0;
    int digits = 0;
    for (; p != end; ++p) {
      const unsigned d = static_cast<unsigned>(*p) - u'0';
      if (d > 9) break;
      if (++digits > max_digits) return false;
      value = value * 10 + static_cast<int>(d);
    }
    out = {Kind::Number, value, digits};
    return digits > 0;
  };
  const auto date_separator = [&] {
    if (p == end || !(*p == u'/' || *p == u'-' || (*p == u'.' && dot_in_dates()))) return false;
    ++p;
    return true;
  };
  DateFields date;
  date.count = 3;
  if (!number(4, date.numbers[0]) || !date_separator() || !number(4, date.numbers[1]) || !date_separator() ||
      !number(4, date.numbers[2]))
    return Shape::Other;
  TimeOfDay tod;
  if (p != end) {
    if (!is_blank(*p)) return Shape::Other;
    while (p != end && is_blank(*p)) ++p;
    Token field[3];
    int fields = 0;
    do {
      if (fields > 0) {
        if (p == end || *p != u':') return Shape::Other;
        ++p;
      }
      if (!number(2, field[fields++])) return Shape::Other;
    } while (p != end && fields < 3);
    if (p != end || fields < 2) return Shape::Other;
    tod = {field[0].value, field[1].value, fields == 3 ? field[2].value : 0};
    if (tod.hour > 23 || tod.minute > 59 || tod.second > 59) return Shape::Other;
  }
  Ymd ymd;
  if (!resolve_numeric(date, locale.date_order, years, ymd)) return Shape::NoDate;
  out = date_value(ymd, tod);
  return Shape::Date;
}

// The general passes, out of line: the numeric shape, read first, then needs neither their stack
// nor their registers.
[[gnu::noinline]] std::optional<double> parse_tokens(StringView text, const Locale& locale, YearContext years) {
  Tokens tokens;
  bool ambiguous_dots = false;
  if (!tokenize(text, locale, tokens, ambiguous_dots)) return std::nullopt;
  if (ambiguous_dots) resolve_dots(tokens);

  Span time;
  TimeOfDay tod;
  if (!take_time(tokens, time, tod)) return std::nullopt;

  // The date stands wholly before or wholly after the time.
  Span before{0, time.empty() ? tokens.size : time.begin};
  Span after{time.empty() ? tokens.size : time.end, tokens.size};
  const auto has_content = [&](Span s) {
    for (std::size_t i = s.begin; i < s.end; ++i)
      if (tokens.items[i].kind != Kind::Blank) return true;
    return false;
  };
  const bool date_before = has_content(before);
  const bool date_after = has_content(after);
  if (date_before && date_after) return std::nullopt;
  if (!date_before && !date_after) {
    if (time.empty()) return std::nullopt;
    return date_value({1899, 12, 30}, tod);
  }
  Span date = date_before ? before : after;
  // The blanks and one comma between the date and the time belong to neither.
  if (!time.empty()) {
    std::size_t& edge = date_before ? date.end : date.begin;
    const int step = date_before ? -1 : 1;
    int commas = 0;
    while (date.begin < date.end) {
      const Token& t = tokens.items[date_before ? edge - 1 : edge];
      if (t.kind == Kind::Blank) {
      } else if (t.kind == Kind::Comma && commas++ == 0) {
      } else {
        break;
      }
      edge += step;
    }
  }

  DateFields fields;
  if (!collect_date(tokens, date, fields)) return std::nullopt;
  Ymd ymd;
  if (!(fields.month_name ? resolve_named(fields, years, ymd) : resolve_numeric(fields, locale.date_order, years, ymd)))
    return std::nullopt;
  return date_value(ymd, tod);
}

}  // namespace

std::optional<double> try_parse_date(StringView text, const Locale& locale, int current_year) {
  const YearContext years{current_year, locale.two_digit_year_max};
  double date = 0;
  switch (read_numeric_shape(text, locale, years, date)) {
    case Shape::Date: return date;
    case Shape::NoDate: return std::nullopt;
    case Shape::Other: break;
  }
  return parse_tokens(text, locale, years);
}

double parse_date(StringView text) {
  const std::optional<DateTimeParts> today = parts_from_date(current_date_time());
  const std::optional<double> date = try_parse_date(text, server_locale(), today ? today->year : 2000);
  if (!date) throw AutomationError::type_mismatch();
  return *date;
}

}  // namespace tavrelle
