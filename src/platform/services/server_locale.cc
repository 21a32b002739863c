#include "platform/services/server_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>

#include "platform/automation/error.h"

namespace tavrelle {
namespace {

thread_local const ScopedLocale* t_scope = nullptr;  // the innermost pin

bool is_c_locale_name(std::string_view name) {
  return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("POSIX.");
}

// glibc's locale handle, released on scope exit.
class GlibcLocale {
 public:
  GlibcLocale(int mask, const std::string& name) : handle_(newlocale(mask | LC_CTYPE_MASK, name.c_str(), nullptr)) {
    if (handle_) latin1_ = std::strcmp(nl_langinfo_l(CODESET, handle_), "UTF-8") != 0;
  }
  ~GlibcLocale() {
    if (handle_) freelocale(handle_);
  }
  GlibcLocale(const GlibcLocale&) = delete;
  GlibcLocale& operator=(const GlibcLocale&) = delete;

  explicit operator bool() const { return handle_ != nullptr; }
  const char* raw(nl_item item) const { return nl_langinfo_l(item, handle_); }
  String text(nl_item item) const {
    const char* s = raw(item);
    if (!latin1_) return utf16(s);
    // Eight-bit locales: ISO 8859-1 maps byte for byte; near enough for the others.
    String out;
    for (const char* p = s; *p; ++p) out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
  }

 private:
  locale_t handle_;
  bool latin1_ = false;
};

// Turns a glibc strftime pattern (D_FMT, T_FMT) into the regional-settings notation. Zero-padded
// fields keep two digits, "-" flags and the blank-padded %e, %k and %l drop the padding; names and
// AM/PM map to their tokens; zone fields are dropped; other text is quoted when it holds letters.
class PatternTranslation {
 public:
  explicit PatternTranslation(const GlibcLocale& locale) : locale_(locale) {}

  String translate(std::string_view fmt) {
    out_.clear();
    run(fmt, 0);
    while (!out_.empty() && out_.back() == u' ') out_.pop_back();
    return out_;
  }

  // The first literal text that stands between two fields: the separator of a date or time pattern.
  String separator() const { return separator_; }
  DateOrder order() const { return order_; }

 private:
  void run(std::string_view fmt, int depth) {
    for (std::size_t i = 0; i < fmt.size(); ++i) {
      const char c = fmt[i];
      if (c != '%') {
        literal(c);
        continue;
      }
      bool unpadded = false;
      while (i + 1 < fmt.size() && std::strchr("-_0^#", fmt[i + 1])) unpadded |= fmt[++i] == '-' || fmt[i] == '_';
      while (i + 1 < fmt.size() && fmt[i + 1] >= '0' && fmt[i + 1] <= '9') ++i;
      while (i + 1 < fmt.size() && (fmt[i + 1] == 'E' || fmt[i + 1] == 'O')) ++i;
      if (i + 1 >= fmt.size()) return;
      conversion(fmt[++i], unpadded, depth);
    }
  }

  void conversion(char c, bool unpadded, int depth) {
    switch (c) {
      case 'd': return field(unpadded ? u"d" : u"dd", 'd');
      case 'e': return field(u"d", 'd');
      case 'm': return field(unpadded ? u"M" : u"MM", 'm');
      case 'b':
      case 'h': return field(u"MMM", 'm');
      case 'B': return field(u"MMMM", 'm');
      case 'y': return field(u"yy", 'y');
      case 'Y': return field(u"yyyy", 'y');
      case 'a': return field(u"ddd", 0);
      case 'A': return field(u"dddd", 0);
      case 'H': return field(unpadded ? u"H" : u"HH", 0);
      case 'k': return field(u"H", 0);
      case 'I': return field(unpadded ? u"h" : u"hh", 0);
      case 'l': return field(u"h", 0);
      case 'M': return field(unpadded ? u"m" : u"mm", 0);
      case 'S': return field(unpadded ? u"s" : u"ss", 0);
      case 'p':
      case 'P': return field(u"tt", 0);
      case 'n':
      case 't': return literal(' ');
      case '%': return literal('%');
      case 'Z':
      case 'z':
        while (!out_.empty() && out_.back() == u' ') out_.pop_back();
        return;
      default: break;
    }
    if (depth > 2) return;
    switch (c) {
      case 'D': return run("%m/%d/%y", depth + 1);
      case 'F': return run("%Y-%m-%d", depth + 1);
      case 'T': return run("%H:%M:%S", depth + 1);
      case 'R': return run("%H:%M", depth + 1);
      case 'r': {
        const char* ampm = locale_.raw(T_FMT_AMPM);
        return run(*ampm ? ampm : "%I:%M:%S %p", depth + 1);
      }
      case 'x': return run(locale_.raw(D_FMT), depth + 1);
      case 'X': return run(locale_.raw(T_FMT), depth + 1);
      default: return;  // fields the notation has no token for
    }
  }

  void field(const char16_t* token, char date_field) {
    if (in_quote_) {
      out_ += u'\'';
      in_quote_ = false;
    }
    if (fields_ == 1 && separator_.empty()) separator_ = pending_;
    pending_.clear();
    ++fields_;
    out_ += token;
    if (date_field) {
      if (!seen_day_ && date_field == 'd') seen_day_ = true, rank_[0] = ++ranks_;
      if (!seen_month_ && date_field == 'm') seen_month_ = true, rank_[1] = ++ranks_;
      if (!seen_year_ && date_field == 'y') seen_year_ = true, rank_[2] = ++ranks_;
      order_ = rank_[2] == 1 ? DateOrder::YearMonthDay
               : rank_[0] != 0 && (rank_[1] == 0 || rank_[0] < rank_[1]) ? DateOrder::DayMonthYear
                                                                          : DateOrder::MonthDayYear;
    }
  }

  void literal(char c) {
    if (fields_ >= 1) pending_ += static_cast<char16_t>(static_cast<unsigned char>(c));
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || static_cast<unsigned char>(c) >= 0x80;
    if (c == '\'') {
      out_ += u"''";
      return;
    }
    if (letter && !in_quote_) {
      out_ += u'\'';
      in_quote_ = true;
    } else if (!letter && in_quote_) {
      out_ += u'\'';
      in_quote_ = false;
    }
    out_ += static_cast<char16_t>(static_cast<unsigned char>(c));
  }

  const GlibcLocale& locale_;
  String out_;
  String separator_;
  String pending_;
  int fields_ = 0;
  bool in_quote_ = false;
  bool seen_day_ = false, seen_month_ = false, seen_year_ = false;
  int rank_[3] = {0, 0, 0};
  int ranks_ = 0;
  DateOrder order_ = DateOrder::MonthDayYear;
};

// glibc has no long date; it is built from the short date's order. Day-first languages that write
// the short date with dots write the day as an ordinal ("Samstag, 5. Januar 2002").
String long_date_for(DateOrder order, StringView separator) {
  if (order == DateOrder::MonthDayYear) return u"dddd, MMMM d, yyyy";
  if (separator == u".") return u"dddd, d. MMMM yyyy";
  return u"dddd d MMMM yyyy";
}

void read_numbers(const GlibcLocale& g, Locale& l) {
  String decimal = g.text(RADIXCHAR);
  if (!decimal.empty()) l.decimal_separator = decimal;
  l.thousands_separator = g.text(THOUSEP);
  const char* grouping = g.raw(GROUPING);
  l.grouping = grouping[0] > 0 && grouping[0] < 127 ? grouping[0] : 0;
}

// CHAR_MAX (unknown in this locale) keeps the default.
void read_money(const GlibcLocale& g, Locale& l) {
  const auto number = [&](nl_item item, int fallback) {
    const char c = *g.raw(item);
    return c == 127 || c == -1 ? fallback : static_cast<int>(c);
  };
  const String symbol = g.text(CURRENCY_SYMBOL);
  if (symbol.empty()) return;
  l.currency_symbol = symbol;
  l.currency_symbol_first = number(P_CS_PRECEDES, 1) == 1;
  l.currency_symbol_spaced = number(P_SEP_BY_SPACE, 0) != 0;
  l.currency_digits = number(FRAC_DIGITS, 2);
  l.negative_currency_parentheses = number(N_SIGN_POSN, 1) == 0;
}

}  // namespace

const Locale& Locale::built_in_en_us() {
  static const Locale locale = [] {
    Locale l;
    l.name = "en-US";
    l.day_names = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    l.day_abbreviations = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    l.month_names = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                     u"July",    u"August",   u"September", u"October", u"November", u"December"};
    l.month_abbreviations = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                             u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    return l;  // the remaining fields default to the Windows en-US conventions
  }();
  return locale;
}

namespace {

// A name without a codeset ("fr_FR") names the legacy eight-bit locale, which systems seldom
// generate any more; its UTF-8 sibling holds the same regional settings.
std::string installed_name(const std::string& name) {
  if (const locale_t l = newlocale(LC_TIME_MASK, name.c_str(), nullptr)) {
    freelocale(l);
    return name;
  }
  const std::size_t modifier = name.find('@');
  if (name.find('.') != std::string::npos) return name;
  const std::string utf8_name = name.substr(0, modifier) + ".UTF-8" + (modifier == std::string::npos ? "" : name.substr(modifier));
  return utf8_name;
}

}  // namespace

Locale Locale::from_posix(const std::string& posix_name) {
  if (is_c_locale_name(posix_name)) return built_in_en_us();
  const GlibcLocale g(LC_TIME_MASK | LC_NUMERIC_MASK | LC_MONETARY_MASK, installed_name(posix_name));
  if (!g) return built_in_en_us();

  Locale l;
  l.name = posix_name;
  for (int i = 0; i < 7; ++i) {
    l.day_names[i] = g.text(DAY_1 + i);
    l.day_abbreviations[i] = g.text(ABDAY_1 + i);
  }
  for (int i = 0; i < 12; ++i) {
    l.month_names[i] = g.text(MON_1 + i);
    l.month_abbreviations[i] = g.text(ABMON_1 + i);
  }

  PatternTranslation date(g);
  l.short_date_pattern = date.translate(g.raw(D_FMT));
  l.date_order = date.order();
  l.date_separator = date.separator().empty() ? String(u"/") : date.separator();
  l.long_date_pattern = long_date_for(l.date_order, l.date_separator);

  PatternTranslation time(g);
  l.long_time_pattern = time.translate(g.raw(T_FMT));
  if (l.long_time_pattern.empty()) l.long_time_pattern = u"HH:mm:ss";
  l.time_separator = time.separator().empty() ? String(u":") : time.separator();
  l.twelve_hour = l.long_time_pattern.find(u'h') != String::npos;
  l.am = g.text(AM_STR);
  l.pm = g.text(PM_STR);
  read_numbers(g, l);
  read_money(g, l);
  return l;
}

std::string environment_locale_name(const char* category_variable) {
  for (const char* variable : {"LC_ALL", category_variable, "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return {};
}

const Locale& process_locale() {
  static const Locale locale = [] {
    Locale l = Locale::from_posix(environment_locale_name("LC_TIME"));
    const std::string numeric = environment_locale_name("LC_NUMERIC");
    if (numeric != environment_locale_name("LC_TIME")) {
      const Locale& built_in = Locale::built_in_en_us();
      l.decimal_separator = built_in.decimal_separator;
      l.thousands_separator = built_in.thousands_separator;
      if (!is_c_locale_name(numeric)) {
        const GlibcLocale g(LC_NUMERIC_MASK, installed_name(numeric));
        if (g) read_numbers(g, l);
      }
    }
    return l;
  }();
  return locale;
}

ScopedLocale::ScopedLocale(const Locale& locale) : locale_(&locale), previous_(t_scope) { t_scope = this; }
ScopedLocale::~ScopedLocale() { t_scope = previous_; }

const Locale& server_locale() { return t_scope ? *t_scope->locale_ : process_locale(); }

}  // namespace tavrelle
