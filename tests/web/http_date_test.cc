// HTTP dates: the three forms HTTP accepts read as the same instant, and what is not one of them
// does not read at all (so a conditional request that carries it is answered in full).
#include "host/http/http_date.h"

#include <gtest/gtest.h>

namespace tavrelle::http {
namespace {

constexpr std::int64_t kNov1994 = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
// Passed as the current time so that two-digit years resolve against a fixed date and the expected
// values don't drift with the clock. From 2026, 94 would mean 2094, 68 years ahead, and falls back
// to 1994; 70 means 2070, 44 years ahead, and stays.
constexpr std::int64_t kNow = 1798000000;     // December 2026

TEST(HttpDate, TheThreeFormsReadAndAnythingElseIsRefused) {
  const struct {
    const char* text;
    // Empty when the text must not read at all. The weekday is not held against the date: 1
    // January 2070 is a Wednesday, yet the row that says Thursday must read.
    std::optional<std::int64_t> seconds;
    const char* rule;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", kNov1994, "IMF-fixdate"},
      {"Sunday, 06-Nov-94 08:49:37 GMT", kNov1994, "RFC 850: 2094 is more than 50 years ahead, so 1994"},
      {"Thursday, 01-Jan-70 00:00:00 GMT", 3155760000, "RFC 850: 2070 is less than 50 years ahead"},
      {"Sun Nov  6 08:49:37 1994", kNov1994, "asctime, the day padded with a blank"},
      {"Sun Nov 06 08:49:37 1994", kNov1994, "asctime, the day padded with a zero"},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0, "the epoch"},
      {"Tue, 29 Feb 2000 23:59:59 GMT", 951868799, "a leap day"},
      {"Sat, 31 Dec 2016 23:59:60 GMT", 1483228799, "a leap second reads as :59"},
      {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt, "a zone other than GMT"},
      {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt, "a one-digit day"},
      {"sun, 06 nov 1994 08:49:37 GMT", std::nullopt, "names are case-sensitive"},
      {"Fri, 31 Apr 1994 08:49:37 GMT", std::nullopt, "31 April"},
      {"Wed, 29 Feb 1995 08:49:37 GMT", std::nullopt, "29 February of a common year"},
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt, "hour 24"},
      {"Sun, 06 Nov 1994 08:49:37 GMT; length=12", std::nullopt, "text after the date"},
      {" Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt, "a blank before the date"},
      {"784111777", std::nullopt, "a number"},
      {"", std::nullopt, "nothing"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_http_date(c.text, kNow), c.seconds) << c.rule << ": " << c.text;
}

TEST(HttpDate, WrittenDatesReadBack) {
  for (const std::int64_t seconds : {std::int64_t{0}, kNov1994, std::int64_t{951868799}, kNow}) {
    const std::string text = http_date(seconds);
    // An empty result differs from any number, so a written date that fails to read back fails
    // here too.
    EXPECT_EQ(read_http_date(text, kNow), seconds) << text;
  }
  // Reading back alone would pass if writer and reader shared a mistake; this pins the exact text.
  EXPECT_EQ(http_date(kNov1994), "Sun, 06 Nov 1994 08:49:37 GMT");
}

}  // namespace
}  // namespace tavrelle::http
