#pragma once
// The three HTTP date layouts written straight from a date's fields, private to NelvoDate.
#include <array>
#include <optional>

#include "platform/automation/dispatch.h"
#include "platform/services/automation_date.h"

namespace tavrelle::date {

// Fixed English names, whatever the server locale.
inline constexpr std::array<StringView, 7> kDayNames = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                        u"Thursday", u"Friday", u"Saturday"};
inline constexpr std::array<StringView, 12> kMonthAbbreviations = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                                                   u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};

inline constexpr std::size_t kLongestTimeSeparator = 16;

// `layout` ("RFC1123", "RFC850" or "ASCTIME") written from the fields of a date whose time is
// rounded to the second, exactly as the date formatter writes the layout's pieces: "w" and "m"
// choose the names, "dd" and "d" give the day with and without a leading zero, "yyyy" the year as a
// plain number, "yy" its last two digits, "hh", "mm" and "ss" two digits each and ":" the time
// separator (at most kLongestTimeSeparator units). Empty for any other layout.
//
// Example: {1994, 11, 6, 8, 49, 37} in "RFC850" gives u"Sunday, 06-Nov-94 08:49:37 GMT".
std::optional<String> write_http_date(const DateTimeParts& fields, StringView layout, StringView time_separator);

}  // namespace tavrelle::date
