#include "host/http/http_date.h"

#include <array>
#include <cstdio>
#include <ctime>

namespace tavrelle::http {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Reads a text of fixed shape from the left; once a piece does not match, every later read fails.
class Reader {
 public:
  explicit Reader(std::string_view text) : rest_(text) {}

  Reader& literal(std::string_view s) {
    ok_ = ok_ && rest_.starts_with(s);
    if (ok_) rest_.remove_prefix(s.size());
    return *this;
  }
  // Exactly `count` decimal digits; a leading blank counts as a digit 0 when `blank_first`.
  Reader& number(int count, int& out, bool blank_first = false) {
    out = 0;
    for (int i = 0; ok_ && i < count; ++i) {
      const char c = i < static_cast<int>(rest_.size()) ? rest_[i] : '\0';
      if (c == ' ' && blank_first && i == 0) continue;
      ok_ = c >= '0' && c <= '9';
      out = out * 10 + (c - '0');
    }
    if (ok_) rest_.remove_prefix(count);
    return *this;
  }
  template <std::size_t N>
  Reader& name(const std::array<std::string_view, N>& names, int& index) {
    for (std::size_t i = 0; ok_ && i < N; ++i)
      if (rest_.starts_with(names[i])) {
        index = static_cast<int>(i);
        rest_.remove_prefix(names[i].size());
        return *this;
      }
    ok_ = false;
    return *this;
  }
  Reader& time(std::tm& tm) {
    return number(2, tm.tm_hour).literal(":").number(2, tm.tm_min).literal(":").number(2, tm.tm_sec);
  }
  bool whole() const { return ok_ && rest_.empty(); }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

// Seconds since 1970 of UTC fields (tm_year from 1900, tm_mon from 0); empty when a field is out of
// range. A leap second (:60) reads as :59.
std::optional<std::int64_t> seconds_of(std::tm tm) {
  if (tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60 || tm.tm_mday < 1) return std::nullopt;
  if (tm.tm_sec == 60) tm.tm_sec = 59;
  const int day = tm.tm_mday;
  const std::time_t t = timegm(&tm);
  if (tm.tm_mday != day) return std::nullopt;  // 31 April and the like roll into the next month
  return static_cast<std::int64_t>(t);
}

}  // namespace

std::string http_date(std::int64_t unix_seconds) {
  const std::time_t secs = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday].data(), tm.tm_mday,
                kMonths[tm.tm_mon].data(), tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::optional<std::int64_t> read_http_date(std::string_view text, std::int64_t now_unix_seconds) {
  int weekday = 0;
  int year = 0;
  std::tm tm{};
  // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
  if (Reader(text).name(kDays, weekday).literal(", ").number(2, tm.tm_mday).literal(" ").name(kMonths, tm.tm_mon)
          .literal(" ").number(4, year).literal(" ").time(tm).literal(" GMT").whole()) {
    tm.tm_year = year - 1900;
    return seconds_of(tm);
  }
  // The C library's asctime form: "Sun Nov  6 08:49:37 1994"
  tm = {};
  if (Reader(text).name(kDays, weekday).literal(" ").name(kMonths, tm.tm_mon).literal(" ")
          .number(2, tm.tm_mday, true).literal(" ").time(tm).literal(" ").number(4, year).whole()) {
    tm.tm_year = year - 1900;
    return seconds_of(tm);
  }
  // The obsolete RFC 850 form: "Sunday, 06-Nov-94 08:49:37 GMT". Its two-digit year is the latest
  // with those digits that is not more than 50 years ahead.
  tm = {};
  if (Reader(text).name(kLongDays, weekday).literal(", ").number(2, tm.tm_mday).literal("-")
          .name(kMonths, tm.tm_mon).literal("-").number(2, year).literal(" ").time(tm).literal(" GMT").whole()) {
    const std::time_t now = static_cast<std::time_t>(now_unix_seconds);
    std::tm today{};
    gmtime_r(&now, &today);
    const int this_year = today.tm_year + 1900;
    int full = this_year - this_year % 100 + year;
    if (full > this_year + 50) full -= 100;
    tm.tm_year = full - 1900;
    return seconds_of(tm);
  }
  return std::nullopt;
}

}  // namespace tavrelle::http
