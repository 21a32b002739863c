// The one UTF-8/UTF-16 codec and the text toolkit beside it.
#include "platform/text/unicode.h"

#include <gtest/gtest.h>

#include "platform/text/ascii.h"
#include "platform/text/url_encoding.h"

namespace tavrelle {
namespace {

TEST(Unicode, WritesUtf8AndReplacesLoneSurrogates) {
  const struct {
    String text;
    std::string bytes;
  } cases[] = {
      {u"plain ASCII, longer than one block of sixteen", "plain ASCII, longer than one block of sixteen"},
      {u"d\u00E9j\u00E0 \u20AC", "d\xC3\xA9j\xC3\xA0 \xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {String(1, u'\xD800'), "\xEF\xBF\xBD"},                        // a lone high surrogate
      {String(u"a") + char16_t(0xDC00) + u"b", "a\xEF\xBF\xBD" "b"},  // a lone low surrogate
      {String(17, u'\xD83D'), [] {                                   // lone ones after a block
         std::string s;
         for (int i = 0; i < 17; ++i) s += "\xEF\xBF\xBD";
         return s;
       }()},
      {String(u"0123456789abcdef\u00E9"), "0123456789abcdef\xC3\xA9"},
      {String(u"0123456789abcdef0123456789abcdefg\u00E9h\U0001F600") + char16_t(0xD800) + u"0123456789abcdef0",
       "0123456789abcdef0123456789abcdefg\xC3\xA9h\xF0\x9F\x98\x80\xEF\xBF\xBD" "0123456789abcdef0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8(c.text), c.bytes);
    EXPECT_EQ(utf8_size(c.text), c.bytes.size());
    std::string appended = "text before ";
    append_utf8(appended, c.text);
    EXPECT_EQ(appended, "text before " + c.bytes);
  }
}

// ASCII runs are narrowed many units at a time: a character that is not ASCII must stop the run
// wherever it stands in a block, whatever its value (just past ASCII, past a byte, past 0x7FFF where
// a signed comparison would take it for small, a surrogate).
TEST(Unicode, WritesACharacterAnywhereInAnAsciiRun) {
  const struct {
    char16_t unit;
    std::string bytes;
  } others[] = {
      {0x80, "\xC2\x80"}, {0xFF, "\xC3\xBF"}, {0x100, "\xC4\x80"}, {0x7FFF, "\xE7\xBF\xBF"},
      {0x8000, "\xE8\x80\x80"}, {0xFF80, "\xEF\xBE\x80"}, {0xD800, "\xEF\xBF\xBD"},
  };
  const std::string ascii = "<td class=\"day\"><a href=\"?d=2026-12-22\">22</a></td>\r\n";
  for (const auto& other : others) {
    for (std::size_t at = 0; at <= ascii.size(); ++at) {
      const String text = utf16(ascii.substr(0, at)) + other.unit + utf16(ascii.substr(at));
      const std::string bytes = ascii.substr(0, at) + other.bytes + ascii.substr(at);
      EXPECT_EQ(utf8(text), bytes) << "unit " << int(other.unit) << " at " << at;
    }
  }
  // Long texts go out in pieces: a character of four bytes where a piece ends.
  const std::string long_ascii(2100, 'x');
  for (std::size_t at = 1016; at <= 1028; ++at) {
    const String text = utf16(long_ascii.substr(0, at)) + u"\U0001F600" + utf16(long_ascii.substr(at));
    std::string appended = "<";
    append_utf8(appended, text);
    EXPECT_EQ(appended, "<" + long_ascii.substr(0, at) + "\xF0\x9F\x98\x80" + long_ascii.substr(at)) << at;
  }
}

TEST(Unicode, ReadsUtf8AndReplacesWhatIsMalformed) {
  const struct {
    std::string bytes;
    String text;
  } cases[] = {
      {"d\xC3\xA9j\xC3\xA0", u"d\u00E9j\u00E0"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xFF", u"\uFFFD"},
      {"\xC3", u"\uFFFD"},                 // cut short
      {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf16(c.bytes), c.text) << c.bytes;
}

TEST(TextToolkit, AsciiFoldsAndTheFormEncoding) {
  EXPECT_TRUE(ascii_equal_case_blind("Content-Length", "content-LENGTH"));
  EXPECT_FALSE(ascii_equal_case_blind("Content-Length", "Content-Lengt"));
  EXPECT_FALSE(ascii_equal_case_blind("\xC3\xA9", "\xC3\x89"));  // only A-Z fold
  EXPECT_EQ(ascii_lowercase("TEXT/Html; Charset=UTF-8"), "text/html; charset=utf-8");

  EXPECT_EQ(form_encode(u"a b&\u00E9*~-._"), "a+b%26%C3%A9*%7E-._");
  EXPECT_EQ(percent_decode("x+y%21%zz%4", Plus::Blank), "x y!%zz%4");
  EXPECT_EQ(percent_decode("x+y%2B", Plus::Kept), "x+y+");
  for (const String& text : {String(u"a b+c=d&e"), String(u"\u00E9\U0001F600%"), String()})
    EXPECT_EQ(utf16(percent_decode(form_encode(text), Plus::Blank)), text);
}

}  // namespace
}  // namespace tavrelle
