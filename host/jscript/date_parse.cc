// The texts the classic engine read as dates (Date.parse, new Date(text)), after the engine's own ISO
// form.
//   Short dates       month/day/year or month-day-year ("7/20/96": two-digit years are 19xx)
//   Long dates        a month name (two letters or more: "Ju" is July, the last to match), the day
//                     and the year in any order ("July 10 1995", "10 Jul 1995", "1995 July 10");
//                     a two-digit year must be 70 or more
//   Times             h, h:, h:m or h:m:s, with AM or PM (a 24-hour time after noon takes neither)
//   Zones             UTC, GMT, UT, Z, with or without an offset (UTC+0100, GMT-5), an offset after
//                     the time (+0100), and EST, EDT, CST, CDT, MST, MDT, PST, PDT
//   Separators        spaces and commas, any number; text in parentheses is left out; weekday
//                     names are left out
// Without a zone the text is the script's local time. A text that names a field twice, a field out
// of its range, or anything else reads as NaN.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "duktape.h"
#include "host/jscript/date_parse.h"

// The script's local-time offset (jscript_engine.cc), in seconds, at a time value.
duk_int_t tavrelle_script_local_offset(duk_double_t utc_ms);

namespace {

struct ParsedDate {
  std::optional<int> year, month, day;  // month 1-12
  std::optional<int> hour;
  int minute = 0, second = 0;
  int meridiem = 0;                 // 0 none, 1 AM, 2 PM
  std::optional<int> zone_minutes;  // east of UTC
};

constexpr std::string_view kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                        "july",    "august",   "september", "october", "november", "december"};
constexpr std::string_view kDays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
struct Zone {
  std::string_view name;
  int minutes;
};
constexpr Zone kZones[] = {{"utc", 0},     {"gmt", 0},     {"ut", 0},      {"z", 0},       {"est", -300},
                           {"edt", -240},  {"cst", -360},  {"cdt", -300},  {"mst", -420},  {"mdt", -360},
                           {"pst", -480},  {"pdt", -420}};

// The last of `names` that starts with `word` (two letters at least), as its index.
template <std::size_t N>
std::optional<int> name_index(const std::string_view (&names)[N], std::string_view word) {
  std::optional<int> found;
  if (word.size() < 2) return found;
  for (std::size_t i = 0; i < N; ++i)
    if (names[i].substr(0, word.size()) == word) found = static_cast<int>(i);
  return found;
}

class DateTextReader {
 public:
  explicit DateTextReader(std::string_view text) : text_(text) {}

  std::optional<ParsedDate> read() {
    while (true) {
      skip_separators();
      if (at_ >= text_.size()) break;
      const char c = text_[at_];
      bool ok = false;
      if (c == '(') ok = skip_comment();
      else if (std::isdigit(static_cast<unsigned char>(c))) ok = number();
      else if (c == '+' || c == '-') ok = offset();
      else if (std::isalpha(static_cast<unsigned char>(c))) ok = word();
      if (!ok) return std::nullopt;
    }
    if (!d_.year || !d_.month || !d_.day) return std::nullopt;
    return d_;
  }

 private:
  void skip_separators() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\t')) ++at_;
  }
  bool skip_comment() {
    int depth = 0;
    for (; at_ < text_.size(); ++at_) {
      if (text_[at_] == '(') ++depth;
      else if (text_[at_] == ')' && --depth == 0) {
        ++at_;
        return true;
      }
    }
    return false;
  }
  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  bool digit_next() const { return at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_])); }

  // Digits from the read position; their count in `*digits`.
  std::optional<int> digits(int* count = nullptr) {
    long long n = 0;
    int k = 0;
    while (digit_next() && k < 9) {
      n = n * 10 + (text_[at_++] - '0');
      ++k;
    }
    if (digit_next()) return std::nullopt;  // too long to be a field
    if (count) *count = k;
    if (k == 0) return std::nullopt;
    return static_cast<int>(n);
  }

  static bool set(std::optional<int>& field, int value) {
    if (field) return false;  // the same field twice
    field = value;
    return true;
  }

  bool number() {
    int count = 0;
    const std::optional<int> n = digits(&count);
    if (!n) return false;
    if ((peek('/') || peek('-')) && at_ + 1 < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_ + 1])))
      return short_date(*n);
    if (peek(':')) return time(*n);
    if (*n > 31 || d_.day) {
      if (count <= 2 && *n < 70) return false;
      return set(d_.year, count <= 2 ? 1900 + *n : *n);
    }
    return set(d_.day, *n);
  }

  bool short_date(int month) {
    const char separator = text_[at_++];
    const std::optional<int> day = digits();
    if (!day || !peek(separator)) return false;
    ++at_;
    int count = 0;
    const std::optional<int> year = digits(&count);
    if (!year) return false;
    return set(d_.month, month) && set(d_.day, *day) && set(d_.year, count <= 2 ? 1900 + *year : *year);
  }

  bool time(int hour) {
    if (!set(d_.hour, hour)) return false;
    ++at_;  // the colon
    if (digit_next()) {
      d_.minute = *digits();
      if (peek(':')) {
        ++at_;
        if (digit_next()) d_.second = *digits();
      }
    }
    return true;
  }

  // +hhmm, -hh: an offset east of UTC, after a zone name or a time.
  bool offset() {
    if (!d_.hour && !d_.zone_minutes) return false;
    const int sign = text_[at_++] == '-' ? -1 : 1;
    int count = 0;
    const std::optional<int> n = digits(&count);
    if (!n || count == 3 || count > 4) return false;
    const int minutes = count <= 2 ? *n * 60 : (*n / 100) * 60 + *n % 100;
    d_.zone_minutes = d_.zone_minutes.value_or(0) + sign * minutes;
    return true;
  }

  bool word() {
    std::string w;
    while (at_ < text_.size() && (std::isalpha(static_cast<unsigned char>(text_[at_])) || text_[at_] == '.')) {
      if (text_[at_] != '.') w += static_cast<char>(std::tolower(static_cast<unsigned char>(text_[at_])));
      ++at_;
    }
    if (w == "am" || w == "pm" || w == "a" || w == "p") {
      if (d_.meridiem) return false;
      d_.meridiem = w[0] == 'a' ? 1 : 2;
      return true;
    }
    for (const Zone& z : kZones) {
      if (w != z.name) continue;
      if (d_.zone_minutes) return false;
      d_.zone_minutes = z.minutes;
      return true;
    }
    if (const std::optional<int> m = name_index(kMonths, w)) return set(d_.month, *m + 1);
    return name_index(kDays, w).has_value();
  }

  std::string_view text_;
  std::size_t at_ = 0;
  ParsedDate d_;
};

// Days from 1 January 1970 to year/month/1 of the proleptic Gregorian calendar (month 1-12).
std::int64_t days_to_month(std::int64_t year, int month) {
  const std::int64_t y = month <= 2 ? year - 1 : year;         // years counted from March
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;                 // [0, 399]
  const int shifted_month = month > 2 ? month - 3 : month + 9;   // [0, 11], March first
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5;  // [0, 336]
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;  // [0, 146096]
  return era * 146097 + day_of_era - 719468;
}

// The time value of what was read.
std::optional<double> time_value(const ParsedDate& d) {
  int hour = d.hour.value_or(0);
  if (*d.month < 1 || *d.month > 12 || *d.day < 1 || *d.day > 31) return std::nullopt;
  if (d.meridiem != 0) {
    if (hour > 12) return std::nullopt;  // "23:15 PM"
    if (d.meridiem == 2 && hour < 12) hour += 12;
    if (d.meridiem == 1 && hour == 12) hour = 0;
  }
  if (hour > 23 || d.minute > 59 || d.second > 59) return std::nullopt;
  const double fields_ms =
      static_cast<double>(days_to_month(*d.year, *d.month) + *d.day - 1) * 86'400'000.0 +
      ((hour * 60.0 + d.minute) * 60.0 + d.second) * 1000.0;
  if (d.zone_minutes) return fields_ms - *d.zone_minutes * 60'000.0;
  // Local time: the offset at the instant, found from the offset at the fields read as UTC.
  const double guess = fields_ms - tavrelle_script_local_offset(fields_ms) * 1000.0;
  return fields_ms - tavrelle_script_local_offset(guess) * 1000.0;
}

}  // namespace

namespace tavrelle::jscript {

std::optional<double> parse_date_text(std::string_view text) {
  const std::optional<ParsedDate> d = DateTextReader(text).read();
  return d ? time_value(*d) : std::nullopt;
}

}  // namespace tavrelle::jscript
