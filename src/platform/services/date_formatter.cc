#include "platform/services/date_formatter.h"

#include <array>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/case_fold.h"
#include "platform/services/clock.h"
#include "platform/services/date_parser.h"
#include "platform/services/internal/civil.h"
#include "platform/services/internal/date_pattern.h"
#include "platform/services/internal/date_split.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle {
namespace {

using pattern::Dialect;
using pattern::Field;
using pattern::Token;

struct NamedFormat {
  StringView name;
  StringView pattern;
};

constexpr NamedFormat kNamedFormats[] = {
    {u"General Date", u"c"},         {u"Long Date", u"dddddd"},   {u"Medium Date", u"dd-mmm-yy"},
    {u"Short Date", u"ddddd"},       {u"Long Time", u"ttttt"},    {u"Medium Time", u"hh:mm AMPM"},
    {u"Short Time", u"hh:mm"},
};

constexpr std::size_t kShortestName = [] {
  std::size_t n = kNamedFormats[0].name.size();
  for (const NamedFormat& f : kNamedFormats) n = f.name.size() < n ? f.name.size() : n;
  return n;
}();
constexpr std::size_t kLongestName = [] {
  std::size_t n = 0;
  for (const NamedFormat& f : kNamedFormats) n = f.name.size() > n ? f.name.size() : n;
  return n;
}();

StringView expand_named(StringView p) {
  if (p.empty()) return u"c";
  if (p.size() < kShortestName || p.size() > kLongestName) return p;  // most patterns: no name to look up
  // Every name has a blank after its first word ("Long Date", "General Date"); few patterns do.
  if (p[4] != u' ' && p[5] != u' ' && p[6] != u' ' && p[7] != u' ') return p;
  for (const NamedFormat& f : kNamedFormats)
    if (p.size() == f.name.size() && text::equal_case_blind(p, f.name)) return f.pattern;
  return p;
}

[[noreturn, gnu::noinline, gnu::cold]] void throw_invalid_argument() { throw AutomationError::invalid_argument(); }

// 0 = Sunday; the system's first day (0) is Sunday.
int week_start_index(int first_day_of_week) {
  if (first_day_of_week < 0 || first_day_of_week > 7) throw_invalid_argument();
  return first_day_of_week == 0 ? 0 : first_day_of_week - 1;
}

int week_rule(int first_week_of_year) {
  if (first_week_of_year < 0 || first_week_of_year > 3) throw_invalid_argument();
  return first_week_of_year == 0 ? 1 : first_week_of_year;
}

// Day number on which week 1 of `year` starts.
std::int64_t first_week_start(std::int64_t year, int week_start, int rule) {
  const std::int64_t jan1 = civil::day_number(year, 1, 1);
  const int into_week = (civil::weekday_of_day_number(jan1) - week_start + 7) % 7;  // [0, 6]
  const std::int64_t start = jan1 - into_week;
  if (rule == 2) return 7 - into_week >= 4 ? start : start + 7;  // the first week with four days
  if (rule == 3) return into_week == 0 ? start : start + 7;      // the first full week
  return start;                                                  // the week that holds 1 January
}

int week_number(std::int64_t day, std::int64_t year, int week_start, int rule) {
  std::int64_t start = first_week_start(year, week_start, rule);
  if (day < start) start = first_week_start(year - 1, week_start, rule);
  // Only the four-day rule lets the last days of December open week 1 of the next year.
  if (rule == 2 && day >= first_week_start(year + 1, week_start, rule)) return 1;
  return static_cast<int>((day - start) / 7 + 1);
}

// The units a program's literals are padded with, and the room kept after the output, so that
// short literals are copied by one fixed-size move.
constexpr std::size_t kSlack = 4;

// Copies n units, short texts without a call: names and separators are a few units long, and a
// call to memcpy costs more than the copy for them. Two overlapping moves cover every length of a
// size class.
[[gnu::always_inline]] inline void copy_units(char16_t* to, const char16_t* from, std::size_t n) {
  const auto both_ends = [&](auto chunk) {
    constexpr std::size_t k = sizeof chunk / sizeof(char16_t);
    std::memcpy(&chunk, from, sizeof chunk);
    decltype(chunk) last;
    std::memcpy(&last, from + n - k, sizeof last);
    std::memcpy(to, &chunk, sizeof chunk);
    std::memcpy(to + n - k, &last, sizeof last);
  };
  struct Sixteen {
    std::uint64_t a, b;
  };
  if (n <= 2) {
    if (n == 2) to[1] = from[1];
    if (n != 0) to[0] = from[0];
  } else if (n <= 4) {
    both_ends(std::uint32_t{});
  } else if (n <= 8) {
    both_ends(std::uint64_t{});
  } else if (n <= 16) {
    both_ends(Sixteen{});
  } else {
    std::memcpy(to, from, n * sizeof(char16_t));
  }
}

// The text being written: a buffer on the stack, moved to the heap only for very long output, so
// that a call allocates once, for its result. The renderer asks for room once per call, and again
// at each name (whose length only the locale knows), and writes without checks in between.
class Sink {
 public:
  // Room for `n` more units.
  [[gnu::always_inline]] void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - cur_) < n) grow(n);
  }

  // The rest write into room asked for before.
  [[gnu::always_inline]] void put(StringView s) {
    copy_units(cur_, s.data(), s.size());
    cur_ += s.size();
  }

  // A literal of a program: up to kSlack units are copied whole, whatever the length, which needs
  // kSlack readable units after the text and kSlack units of room after the output.
  [[gnu::always_inline]] void put_padded(const char16_t* text, std::size_t n) {
    if (n <= kSlack) {
      std::memcpy(cur_, text, kSlack * sizeof(char16_t));
    } else {
      copy_units(cur_, text, n);
    }
    cur_ += n;
  }

  // Decimal digits of a field in [0, 9999] (every number field of a date in years 100-9999),
  // zero-padded to `width` (at most 2).
  [[gnu::always_inline]] void put_number(std::int64_t value, int width) {
    const auto v = static_cast<unsigned>(value);
    if (v < 100) return put_small_number(v, width);  // most fields: a pair of digits
    if (v >= 1000) {  // a year: two pairs
      std::memcpy(cur_, kPairs + 2 * (v / 100), 2 * sizeof(char16_t));
      std::memcpy(cur_ + 2, kPairs + 2 * (v % 100), 2 * sizeof(char16_t));
      cur_ += 4;
      return;
    }
    *cur_ = static_cast<char16_t>(u'0' + v / 100);
    std::memcpy(cur_ + 1, kPairs + 2 * (v % 100), 2 * sizeof(char16_t));
    cur_ += 3;
  }

  // A field below 100 (day, month, hour, minute, second) in one or two digits, `width` at most 2:
  // both units are written, the second only kept when there are two digits.
  [[gnu::always_inline]] void put_small_number(unsigned value, int width) {
    const char16_t* pair = kPairs + 2 * value;
    const bool two = value >= 10 || width == 2;
    cur_[0] = pair[two ? 0 : 1];
    cur_[1] = pair[1];
    cur_ += two ? 2 : 1;
  }

  String take() {
    if (spill_.empty()) return String(buffer_, static_cast<std::size_t>(cur_ - buffer_));
    spill_.resize(static_cast<std::size_t>(cur_ - spill_.data()));
    return std::move(spill_);
  }

 private:
  static constexpr std::size_t kInline = 160;

  static constexpr auto kPairTable = [] {
    std::array<char16_t, 200> t{};
    for (int i = 0; i < 100; ++i) {
      t[2 * i] = static_cast<char16_t>(u'0' + i / 10);
      t[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
    }
    return t;
  }();
  static constexpr const char16_t* kPairs = kPairTable.data();

  // Moves the text to the heap (or a larger heap block) with room for `more` units.
  [[gnu::noinline]] void grow(std::size_t more) {
    const char16_t* const begin = spill_.empty() ? buffer_ : spill_.data();
    const auto used = static_cast<std::size_t>(cur_ - begin);
    const std::size_t capacity = 2 * (used + more);
    if (spill_.empty()) {
      spill_.resize(capacity);
      std::memcpy(spill_.data(), buffer_, used * sizeof(char16_t));
    } else {
      spill_.resize(capacity);
    }
    cur_ = spill_.data() + used;
    end_ = spill_.data() + spill_.size();
  }

  char16_t buffer_[kInline];
  char16_t* cur_ = buffer_;
  char16_t* end_ = buffer_ + kInline;
  String spill_;
};

// A pattern made ready for one locale's settings: the tokens of its locale patterns (ddddd, dddddd,
// ttttt, c) written in, separators resolved to the locale's text and merged with the literals beside
// them. Rendering is then one pass over flat steps, each a field and the literal text after it
// (a Literal step is the text alone). The general date depends on the value (the date alone at
// midnight, the time alone on day zero), so its parts are guarded by skip steps.
struct Step {
  Field field;
  std::uint8_t width;
  pattern::Clock clock;
  std::uint16_t skip;    // SkipUnlessDate, SkipUnlessTime: the steps the guard covers
  std::uint32_t offset;  // the text in Program::text: the literal after the field, or AmPm's pair
  std::uint32_t length;
  std::uint32_t room;    // the units this step and those after it write, but for names and designators
};

// The most units a field step writes before its literal, but for the names and designators,
// which ask for their own room: every number field is below 10 000.
constexpr std::size_t kNumberRoom = 4;

// The locale settings a program was made with: those of them it used must still hold for a reuse.
enum LocaleUse : std::uint8_t {
  kUsesDateSeparator = 1,
  kUsesTimeSeparator = 2,
  kUsesShortDate = 4,
  kUsesLongDate = 8,
  kUsesLongTime = 16,
};

struct Program {
  String text;  // followed by kSlack units of padding
  std::vector<Step> steps;
  bool needs_day_number = false;  // weekday, week or day of the year
  std::uint8_t uses = 0;
};

class Compiler {
 public:
  Compiler(const Locale& locale, Program& out) : locale_(locale), out_(out) {}

  void compile(StringView p, Dialect dialect) {
    pattern::cut_pattern(p, dialect, tokens_[depth_]);
    ++depth_;
    for (const Token& t : tokens_[depth_ - 1]) step(t);
    --depth_;
  }

 private:
  void step(const Token& t) {
    switch (t.field) {
      case Field::Literal: return literal(t.text);
      case Field::DateSeparator: out_.uses |= kUsesDateSeparator; return literal(locale_.date_separator);
      case Field::TimeSeparator: out_.uses |= kUsesTimeSeparator; return literal(locale_.time_separator);
      case Field::ShortDate: out_.uses |= kUsesShortDate; return compile(locale_.short_date_pattern, Dialect::Locale);
      case Field::LongDate: out_.uses |= kUsesLongDate; return compile(locale_.long_date_pattern, Dialect::Locale);
      case Field::LongTime: out_.uses |= kUsesLongTime; return compile(locale_.long_time_pattern, Dialect::Locale);
      case Field::GeneralDate: return general_date();
      case Field::AmPm: {  // its text is its pair: no literal joins it
        const std::uint32_t offset = append_text(t.text);
        out_.steps.push_back({Field::AmPm, 0, t.clock, 0, offset, static_cast<std::uint32_t>(t.text.size()), 0});
        mergeable_ = false;
        return;
      }
      case Field::DayAbbreviation:
      case Field::DayName:
      case Field::WeekdayNumber:
      case Field::WeekOfYear:
      case Field::DayOfYear: out_.needs_day_number = true; break;
      default: break;
    }
    out_.steps.push_back({t.field, static_cast<std::uint8_t>(t.width), t.clock, 0, 0, 0, 0});
    mergeable_ = true;  // the literal after the field joins it
  }

  // The short date and the long time; the date alone at midnight, the time alone on day zero.
  void general_date() {
    out_.uses |= kUsesShortDate | kUsesLongTime;
    const std::size_t date_guard = guard(Field::SkipUnlessDate);
    compile(locale_.short_date_pattern, Dialect::Locale);
    close(date_guard);
    const std::size_t time_guard = guard(Field::SkipUnlessTime);
    const std::size_t blank_guard = guard(Field::SkipUnlessDate);
    literal(u" ");
    close(blank_guard);
    compile(locale_.long_time_pattern, Dialect::Locale);
    close(time_guard);
  }

  std::size_t guard(Field f) {
    out_.steps.push_back({f, 0, pattern::Clock::Auto, 0, 0, 0, 0});
    mergeable_ = false;  // the guarded steps' literals are not the guard's
    return out_.steps.size() - 1;
  }
  void close(std::size_t guard_index) {
    out_.steps[guard_index].skip = static_cast<std::uint16_t>(out_.steps.size() - guard_index - 1);
    mergeable_ = false;  // a literal after the guarded steps must not join the last of them
  }

  std::uint32_t append_text(StringView s) {
    const auto offset = static_cast<std::uint32_t>(out_.text.size());
    out_.text += s;
    return offset;
  }

  // The text after the last step when it may take one (its text is then the last in Program::text),
  // else a Literal step of its own.
  void literal(StringView s) {
    if (s.empty()) return;
    if (mergeable_) {
      Step& last = out_.steps.back();
      if (last.length == 0) last.offset = static_cast<std::uint32_t>(out_.text.size());
      out_.text += s;
      last.length += static_cast<std::uint32_t>(s.size());
      return;
    }
    const std::uint32_t offset = append_text(s);
    out_.steps.push_back({Field::Literal, 0, pattern::Clock::Auto, 0, offset, static_cast<std::uint32_t>(s.size()), 0});
    mergeable_ = true;
  }

  const Locale& locale_;
  Program& out_;
  bool mergeable_ = false;
  int depth_ = 0;
  std::vector<Token> tokens_[2];  // the pattern's and a locale pattern's being compiled
};

// Equality only, four units at a time: the texts compared are short, and a call to memcmp costs
// more than the comparison.
[[gnu::always_inline]] inline bool same_text(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  const char16_t* x = a.data();
  const char16_t* y = b.data();
  const std::size_t n = a.size();
  const auto differ_at = [&](std::size_t i) {  // units i to i + 3
    std::uint64_t u, v;
    std::memcpy(&u, x + i, 8);
    std::memcpy(&v, y + i, 8);
    return u != v;
  };
  if (n < 4) {
    for (std::size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return false;
    return true;
  }
  for (std::size_t i = 0; i + 4 < n; i += 4)
    if (differ_at(i)) return false;
  return !differ_at(n - 4);  // the last four, overlapping the ones before when n is no multiple of 4
}

// Pages format with a handful of fixed patterns under one locale, so each thread keeps the last few
// programs, each with the pattern and the locale settings it was made from.
struct CachedProgram {
  String pattern;
  String date_separator, time_separator, short_date, long_date, long_time;
  Program program;
  bool used = false;

  bool holds(StringView p, const Locale& l) const {
    const std::uint8_t uses = program.uses;
    return used && same_text(pattern, p) && (!(uses & kUsesDateSeparator) || same_text(date_separator, l.date_separator)) &&
           (!(uses & kUsesTimeSeparator) || same_text(time_separator, l.time_separator)) &&
           (!(uses & kUsesShortDate) || same_text(short_date, l.short_date_pattern)) &&
           (!(uses & kUsesLongDate) || same_text(long_date, l.long_date_pattern)) &&
           (!(uses & kUsesLongTime) || same_text(long_time, l.long_time_pattern));
  }
};

constexpr std::size_t kCachedPrograms = 8;
constexpr std::size_t kLongestCachedPattern = 256;

struct ProgramCache {
  CachedProgram entries[kCachedPrograms];
  std::size_t last = 0;  // the entry used last: most calls repeat it
  std::size_t next = 0;  // the entry to replace next
};

// Each call reads the thread's cache through one pointer at a fixed offset from the thread pointer
// (initial-exec: 8 bytes, which fit the reserve a library loaded later gets too); the cache itself
// is on the heap, freed by its owner when the thread ends, which also clears the pointer.
[[gnu::tls_model("initial-exec")]] thread_local ProgramCache* t_cache = nullptr;

struct ProgramCacheOwner {
  std::unique_ptr<ProgramCache> cache;
  ~ProgramCacheOwner() { t_cache = nullptr; }
};

[[gnu::noinline]] ProgramCache& new_thread_cache() {
  thread_local ProgramCacheOwner owner;
  owner.cache = std::make_unique<ProgramCache>();
  t_cache = owner.cache.get();
  return *t_cache;
}

ProgramCache& thread_cache() { return t_cache ? *t_cache : new_thread_cache(); }

void compile_program(StringView p, const Locale& locale, Program& out) {
  out.text.clear();
  out.steps.clear();
  out.needs_day_number = false;
  out.uses = 0;
  Compiler(locale, out).compile(expand_named(p), Dialect::Format);
  out.text.append(kSlack, u'\0');
  std::uint32_t room = kSlack;
  for (auto s = out.steps.rbegin(); s != out.steps.rend(); ++s) {
    room += static_cast<std::uint32_t>(kNumberRoom + s->length);
    s->room = room;
  }
}

// The program for `p` (a named format or a pattern) under `locale`, from the thread's cache, or made
// into `scratch` when the pattern is too long to keep.
const Program& program_for(StringView p, const Locale& locale, std::optional<Program>& scratch) {
  ProgramCache& cache = thread_cache();
  if (cache.entries[cache.last].holds(p, locale)) return cache.entries[cache.last].program;
  for (std::size_t k = 0; k < kCachedPrograms; ++k) {
    if (cache.entries[k].holds(p, locale)) {
      cache.last = k;
      return cache.entries[k].program;
    }
  }
  if (p.size() > kLongestCachedPattern) {
    compile_program(p, locale, scratch.emplace());
    return *scratch;
  }
  CachedProgram& e = cache.entries[cache.next];
  cache.last = cache.next;
  cache.next = (cache.next + 1) % kCachedPrograms;
  e.used = false;
  e.pattern.assign(p);
  e.date_separator = locale.date_separator;
  e.time_separator = locale.time_separator;
  e.short_date = locale.short_date_pattern;
  e.long_date = locale.long_date_pattern;
  e.long_time = locale.long_time_pattern;
  compile_program(e.pattern, locale, e.program);
  e.used = true;
  return e.program;
}

void render(const Program& program, const DateTimeParts& p, std::int64_t day, const Locale& locale, int week_start,
            int week_rule, Sink& out) {
  const int weekday = program.needs_day_number ? civil::weekday_of_day_number(day) : 0;
  const bool day_zero = p.day == 30 && p.month == 12 && p.year == 1899;
  const char16_t* const text = program.text.data();
  const Step* s = program.steps.data();
  const Step* const end = s + program.steps.size();
  if (s != end) out.room(s->room);
  for (; s != end; ++s) {
    // Names ask for room for themselves and all that follows them.
    const auto name = [&](StringView n) __attribute__((always_inline)) {
      out.room(n.size() + s->room);
      out.put(n);
    };
    switch (s->field) {
      case Field::Literal: break;
      case Field::Day: out.put_small_number(static_cast<unsigned>(p.day), s->width); break;
      case Field::DayAbbreviation: name(locale.day_abbreviations[weekday]); break;
      case Field::DayName: name(locale.day_names[weekday]); break;
      case Field::WeekdayNumber: out.put_number((weekday - week_start + 7) % 7 + 1, 1); break;
      case Field::WeekOfYear: out.put_number(week_number(day, p.year, week_start, week_rule), 1); break;
      case Field::Month: out.put_small_number(static_cast<unsigned>(p.month), s->width); break;
      case Field::MonthAbbreviation: name(locale.month_abbreviations[p.month - 1]); break;
      case Field::MonthName: name(locale.month_names[p.month - 1]); break;
      case Field::Quarter: out.put_number((p.month - 1) / 3 + 1, 1); break;
      case Field::DayOfYear: out.put_number(day - civil::day_number(p.year, 1, 1) + 1, 1); break;
      case Field::Year: out.put_number(s->width == 4 ? p.year : p.year % 100, s->width == 2 ? 2 : 1); break;
      case Field::Hour:
        out.put_small_number(
            static_cast<unsigned>(s->clock == pattern::Clock::Twelve ? (p.hour % 12 == 0 ? 12 : p.hour % 12) : p.hour),
            s->width);
        break;
      case Field::Minute: out.put_small_number(static_cast<unsigned>(p.minute), s->width); break;
      case Field::Second: out.put_small_number(static_cast<unsigned>(p.second), s->width); break;
      case Field::AmPm: {  // its text is the pair, of which it writes one half
        const StringView pair(text + s->offset, s->length);
        const std::size_t slash = pair.find(u'/');
        out.put(p.hour < 12 ? pair.substr(0, slash) : pair.substr(slash + 1));
        continue;
      }
      case Field::LocaleAmPm: {
        const String& designator = p.hour < 12 ? locale.am : locale.pm;
        name(s->width == 1 ? StringView(designator).substr(0, 1) : StringView(designator));
        break;
      }
      case Field::SkipUnlessDate:
        if (day_zero) s += s->skip;
        continue;
      case Field::SkipUnlessTime:
        if (!day_zero && p.hour == 0 && p.minute == 0 && p.second == 0) s += s->skip;
        continue;
      default: break;  // the compiler leaves no other field
    }
    out.put_padded(text + s->offset, s->length);
  }
}

}  // namespace

String format_date_value(double date, StringView pattern, const Locale& locale, int first_day_of_week,
                         int first_week_of_year) {
  const int week_start = week_start_index(first_day_of_week);
  const int rule = week_rule(first_week_of_year);
  std::int64_t day = 0;
  std::int64_t ms = 0;
  if (!date_split::split(date, 1000, day, ms)) throw_invalid_argument();
  const DateTimeParts parts = date_split::parts(day, ms);
  std::optional<Program> scratch;
  const Program& program = program_for(pattern, locale, scratch);
  Sink out;
  render(program, parts, day, locale, week_start, rule, out);
  return out.take();
}

String format_date(const Variant& value, StringView pattern, int first_day_of_week, int first_week_of_year) {
  const Locale& locale = server_locale();
  double date = 0;
  if (value.is_string()) {
    const std::optional<DateTimeParts> today = parts_from_date(current_date_time());
    std::optional<double> d = try_parse_date(value.as_string(), locale, today ? today->year : 2000);
    // Numeric text is a day count, as numbers are: "39697.11" is 6 September 2008 02:38.
    if (!d) d = try_parse_number(value.as_string(), locale);
    if (!d) throw AutomationError::type_mismatch();
    date = to_date(Variant::r8(*d));
  } else {
    date = to_date(value);
  }
  return format_date_value(date, pattern, locale, first_day_of_week, first_week_of_year);
}

int week_of_year(double date, int first_day_of_week, int first_week_of_year) {
  const int week_start = week_start_index(first_day_of_week);
  const int rule = week_rule(first_week_of_year);
  const std::optional<DateTimeParts> parts = parts_from_date(date, TimeResolution::Second);
  if (!parts) throw AutomationError::invalid_argument();
  return week_number(civil::day_number(parts->year, parts->month, parts->day), parts->year, week_start, rule);
}

}  // namespace tavrelle
