#include "platform/services/text.h"

#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

TEST(TextServices, LeftRightMid) {
  EXPECT_EQ(left_text(u"Saturday", 3), u"Sat");
  EXPECT_EQ(left_text(u"Sat", 10), u"Sat");
  EXPECT_EQ(left_text(u"Sat", 0), u"");
  EXPECT_EQ(right_text(u"1994", 2), u"94");
  EXPECT_EQ(right_text(u"94", 5), u"94");
  EXPECT_EQ(mid_text(u"06/11/1994", 4, 2), u"11");
  EXPECT_EQ(mid_text(u"06/11/1994", 7), u"1994");
  EXPECT_EQ(mid_text(u"06/11/1994", 7, -1), u"1994");
  EXPECT_EQ(mid_text(u"abc", 4), u"");
  EXPECT_EQ(mid_text(u"abc", 2, 10), u"bc");
  EXPECT_EQ(error_of([] { left_text(u"abc", -1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { right_text(u"abc", -1); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { mid_text(u"abc", 0); }), E_INVALIDARG);
}

TEST(TextServices, TrimRemovesBlanksOnly) {
  EXPECT_EQ(trim_text(u"  a b  "), u"a b");
  EXPECT_EQ(trim_text(u"   "), u"");
  EXPECT_EQ(trim_text(u"\ta\t"), u"\ta\t");
  EXPECT_EQ(trim_text(u"\u00a0a"), u"\u00a0a");
}

TEST(TextServices, UpperCaseIsOneUnitForOne) {
  EXPECT_EQ(upper_text(u"abc xyz 123"), u"ABC XYZ 123");
  EXPECT_EQ(upper_text(u"déc. février ÿ"), u"DÉC. FÉVRIER Ÿ");
  EXPECT_EQ(upper_text(u"straße"), u"STRAßE");  // no length change
  EXPECT_EQ(upper_text(u"\xd83d\xde00"), u"\xd83d\xde00");  // surrogates stay
}

TEST(TextServices, FindText) {
  struct Case {
    int start;
    const char16_t* text;
    const char16_t* search;
    int mode;
    int want;
  };
  const Case cases[] = {
      {1, u"Mozilla/4.0 (compatible; MSIE 3.02)", u"MSIE 3", 0, 26},
      {1, u"msie 3", u"MSIE 3", 0, 0},       // exact
      {1, u"msie 3", u"MSIE 3", 1, 1},       // case-blind
      {1, u"Sun, 06 Nov 1994 GMT", u"gmt", 1, 18},
      {1, u"a;b;c", u";", 0, 2},
      {3, u"a;b;c", u";", 0, 4},
      {5, u"a;b;c", u";", 0, 0},
      {1, u"abc", u"", 0, 1},
      {3, u"abc", u"", 0, 3},
      {4, u"abc", u"", 0, 0},
      {1, u"", u"", 0, 0},
      {10, u"abc", u"a", 0, 0},
      {1, u"ÉTÉ", u"été", 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(c.start, c.text, c.search, c.mode), c.want)
        << c.start << " \"" << u8(c.text) << "\" \"" << u8(c.search) << "\" mode " << c.mode;
  }
  EXPECT_EQ(error_of([] { find_text(0, u"abc", u"a"); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { find_text(1, u"abc", u"a", 2); }), E_INVALIDARG);
}

TEST(TextServices, CharacterFromCodeUsesWindows1252) {
  EXPECT_EQ(char_from_code(0), String(1, u'\0'));
  EXPECT_EQ(char_from_code(65), u"A");
  EXPECT_EQ(char_from_code(128), u"\u20ac");
  EXPECT_EQ(char_from_code(0x92), u"\u2019");
  EXPECT_EQ(char_from_code(0x9f), u"\u0178");
  EXPECT_EQ(char_from_code(0x81), u"\u0081");  // unassigned: the control code of the same number
  EXPECT_EQ(char_from_code(160), u"\u00a0");
  EXPECT_EQ(char_from_code(233), u"é");
  EXPECT_EQ(char_from_code(255), u"ÿ");
  EXPECT_EQ(error_of([] { char_from_code(256); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { char_from_code(-1); }), E_INVALIDARG);
}

TEST(TextServices, Length) {
  EXPECT_EQ(text_length(u""), 0);
  EXPECT_EQ(text_length(u"été"), 3);
  EXPECT_EQ(text_length(u"\xd83d\xde00"), 2);  // UTF-16 units
}

}  // namespace
}  // namespace tavrelle
