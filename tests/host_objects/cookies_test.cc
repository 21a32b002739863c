// Cookies: the Cookie header read into cookies with keys, and the Set-Cookie text of a response
// cookie.
#include <gtest/gtest.h>

#include "host/objects/internal/cookies.h"
#include "platform/text/unicode.h"
#include "platform/timezone/time_zone_query.h"

namespace tavrelle::host::internal {
namespace {

TEST(CookieHeaderTest, ReadsNamesValuesAndKeys) {
  struct Case {
    const char* header;
    std::vector<RequestCookie> want;
  } cases[] = {
      {"a=1", {{u"a", u"1", {}}}},
      {"  a = x+y%21 ;b=", {{u"a", u"x y!", {}}, {u"b", u"", {}}}},  // blanks around parts; an empty value
      {"b=k1=x+y&k2=%26&k3", {{u"b", u"k1=x+y&k2=%26&k3", {{u"k1", u"x y"}, {u"k2", u"&"}, {u"k3", u""}}}}},
      {"a=1; A=2; a=3", {{u"a", u"1", {}}}},                      // a name again: the first value
      {"=x; ;novalue; c%20d=1", {{u"novalue", u"", {}}, {u"c d", u"1", {}}}},  // no name: skipped
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const std::vector<RequestCookie> got = parse_cookie_header(utf16(c.header));
    ASSERT_EQ(got.size(), c.want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(utf8(got[i].name), utf8(c.want[i].name));
      EXPECT_EQ(utf8(got[i].value), utf8(c.want[i].value));
      EXPECT_EQ(got[i].keys, c.want[i].keys);
    }
  }
}

TEST(SetCookieTest, WritesTheValueOrKeysThenTheAttributesSet) {
  const FixedTimeZone utc(ZoneInformation{});
  ScopedTimeZone pin(utc);
  ResponseCookie plain;
  plain.name = u"n";
  plain.value = u"a b";
  ResponseCookie keyed;
  keyed.name = u"k";
  keyed.keys = {{u"x", u"1"}, {u"y&", u"="}};
  keyed.expires = 37626.5;  // 5 January 2003 12:00
  keyed.domain = u".example.org";
  keyed.path = u"/shop";
  keyed.secure = true;
  keyed.http_only = true;
  ResponseCookie before_epoch;
  before_epoch.name = u"old";
  before_epoch.value = u"1";
  before_epoch.expires = -1.25;  // 29 December 1899 06:00
  before_epoch.path.clear();
  EXPECT_EQ(utf8(set_cookie_text(plain)), "n=a+b; path=/");
  EXPECT_EQ(utf8(set_cookie_text(keyed)),
            "k=x=1&y%26=%3D; expires=Sun, 05-Jan-2003 12:00:00 GMT; domain=.example.org; path=/shop; secure; HttpOnly");
  EXPECT_EQ(utf8(set_cookie_text(before_epoch)), "old=1; expires=Fri, 29-Dec-1899 06:00:00 GMT");
}

}  // namespace
}  // namespace tavrelle::host::internal
