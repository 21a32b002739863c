#include "platform/services/locale_ids.h"

#include <gtest/gtest.h>

namespace tavrelle {
namespace {

TEST(LocaleIds, IdentifiersAndTagsFindOneEntry) {
  struct Case {
    std::int32_t lcid;
    std::u16string_view tag;
    const char* posix_name;
  };
  const Case cases[] = {
      {1033, u"en-us", "en_US.UTF-8"}, {1036, u"fr-fr", "fr_FR.UTF-8"}, {1031, u"de-de", "de_DE.UTF-8"},
      {1053, u"sv-se", "sv_SE.UTF-8"}, {2057, u"en-gb", "en_GB.UTF-8"}, {1041, u"ja-jp", "ja_JP.UTF-8"},
  };
  for (const Case& c : cases) {
    const LocaleId* by_lcid = find_locale_id(c.lcid);
    ASSERT_NE(by_lcid, nullptr) << c.lcid;
    EXPECT_EQ(by_lcid->tag, c.tag);
    EXPECT_STREQ(by_lcid->posix_name, c.posix_name);
    EXPECT_EQ(find_locale_tag(c.tag), by_lcid);
  }
  EXPECT_EQ(find_locale_tag(u"FR-Fr"), find_locale_id(1036));  // tags compare case-blind
}

TEST(LocaleIds, UnknownIdentifiersAndTagsFindNothing) {
  for (std::int32_t lcid : {0, -1, 1, 1024, 2048, 9999, 0x7FFFFFFF}) EXPECT_EQ(find_locale_id(lcid), nullptr) << lcid;
  for (std::u16string_view tag : {u"", u"fr", u"fr-fr-x", u"xx-yy", u"fr_fr"}) EXPECT_EQ(find_locale_tag(tag), nullptr);
}

TEST(LocaleIds, LocaleNamesGiveTheirIdentifier) {
  struct Case {
    const char* name;
    std::int32_t lcid;
  };
  for (const Case& c : {Case{"fr_FR.UTF-8", 1036}, Case{"fr-FR", 1036}, Case{"de_DE", 1031},
                        Case{"sv_SE.utf8@euro", 1053}, Case{"en-US", 1033}, Case{"xx_YY.UTF-8", 1033}}) {
    Locale l = Locale::built_in_en_us();
    l.name = c.name;
    EXPECT_EQ(lcid_of(l), c.lcid) << c.name;
  }
}

// The locale of an entry is read once (the same object each time) and names its entry, installed
// on the system or not.
TEST(LocaleIds, LocalesAreKeptAndNameTheirEntry) {
  for (std::int32_t lcid : {1033, 1036, 1031, 1040, 2052}) {
    const LocaleId& id = *find_locale_id(lcid);
    const Locale& l = locale_of(id);
    EXPECT_EQ(&locale_of(id), &l);
    EXPECT_EQ(lcid_of(l), lcid);
  }
}

// A page that names 1033 gets the en-US conventions it was written under, not glibc's en_US with its
// zero-padded days and hours and its minus before negative money.
TEST(LocaleIds, TheIdentifier1033IsTheBuiltInEnglishWhateverGlibcWrites) {
  const Locale& us = locale_of(*find_locale_id(1033));
  const Locale& built_in = Locale::built_in_en_us();
  EXPECT_EQ(us.short_date_pattern, built_in.short_date_pattern);
  EXPECT_EQ(us.long_time_pattern, built_in.long_time_pattern);
  EXPECT_EQ(us.negative_currency_parentheses, built_in.negative_currency_parentheses);
  EXPECT_EQ(lcid_of(us), 1033);
  const Locale glibc = Locale::from_posix("en_US.UTF-8");
  if (glibc.name != "en-US")  // installed: its own fields stay what the server's locale reads
    EXPECT_EQ(glibc.short_date_pattern, u"MM/dd/yyyy");
}

TEST(LocaleIds, PagesNameTheDefaultsOrAnEntry) {
  for (std::int32_t lcid : {0, 1024, 2048}) EXPECT_EQ(locale_for_lcid(lcid), &process_locale()) << lcid;
  EXPECT_EQ(locale_for_lcid(1036), &locale_of(*find_locale_id(1036)));
  for (std::int32_t lcid : {-1, 1, 9999}) EXPECT_EQ(locale_for_lcid(lcid), nullptr) << lcid;
}

}  // namespace
}  // namespace tavrelle
