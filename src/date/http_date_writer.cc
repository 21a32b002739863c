#include "date/http_date_writer.h"

#include <algorithm>

namespace tavrelle::date {
namespace {

// Weekday of a day of the proleptic Gregorian calendar, 0 = Sunday.
int weekday_of(int year, int month, int day) {
  static constexpr int kMonthOffsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + kMonthOffsets[month - 1] + day) % 7;
}

// Builds a short text in place: a layout takes at most 31 units and two time separators.
class LayoutWriter {
 public:
  void text(StringView s) {
    std::copy(s.begin(), s.end(), units_ + size_);
    size_ += s.size();
  }
  void unit(char16_t c) { units_[size_++] = c; }
  void two_digits(int value) {
    unit(static_cast<char16_t>(u'0' + value / 10 % 10));
    unit(static_cast<char16_t>(u'0' + value % 10));
  }
  void number(int value) {  // 0-9999, no leading zeros
    for (int unit_value = value >= 1000 ? 1000 : value >= 100 ? 100 : value >= 10 ? 10 : 1; unit_value > 0; unit_value /= 10)
      unit(static_cast<char16_t>(u'0' + value / unit_value % 10));
  }
  void time(const DateTimeParts& fields, StringView separator) {
    two_digits(fields.hour);
    text(separator);
    two_digits(fields.minute);
    text(separator);
    two_digits(fields.second);
  }
  String result() const { return String(units_, size_); }

 private:
  char16_t units_[31 + 2 * kLongestTimeSeparator];
  std::size_t size_ = 0;
};

}  // namespace

std::optional<String> write_http_date(const DateTimeParts& fields, StringView layout, StringView time_separator) {
  const StringView day_name = kDayNames[weekday_of(fields.year, fields.month, fields.day)];
  const StringView month = kMonthAbbreviations[fields.month - 1];
  LayoutWriter w;
  if (layout == u"RFC1123") {
    w.text(day_name.substr(0, 3));
    w.text(u", ");
    w.two_digits(fields.day);
    w.unit(u' ');
    w.text(month);
    w.unit(u' ');
    w.number(fields.year);
    w.unit(u' ');
    w.time(fields, time_separator);
    w.text(u" GMT");
  } else if (layout == u"RFC850") {
    w.text(day_name);
    w.text(u", ");
    w.two_digits(fields.day);
    w.unit(u'-');
    w.text(month);
    w.unit(u'-');
    w.two_digits(fields.year % 100);
    w.unit(u' ');
    w.time(fields, time_separator);
    w.text(u" GMT");
  } else if (layout == u"ASCTIME") {
    w.text(day_name.substr(0, 3));
    w.unit(u' ');
    w.text(month);
    w.unit(u' ');
    w.number(fields.day);
    w.unit(u' ');
    w.time(fields, time_separator);
    w.unit(u' ');
    w.number(fields.year);
  } else {
    return std::nullopt;
  }
  return w.result();
}

}  // namespace tavrelle::date
