#include "platform/services/server_locale.h"

#include <cstdlib>
#include <optional>

#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

TEST(ServerLocale, BuiltInEnglishHasTheWindowsConventions) {
  const Locale& l = en_us();
  EXPECT_EQ(l.name, "en-US");
  EXPECT_EQ(l.short_date_pattern, u"M/d/yyyy");
  EXPECT_EQ(l.long_date_pattern, u"dddd, MMMM d, yyyy");
  EXPECT_EQ(l.long_time_pattern, u"h:mm:ss tt");
  EXPECT_EQ(l.date_order, DateOrder::MonthDayYear);
  EXPECT_EQ(l.date_separator, u"/");
  EXPECT_EQ(l.time_separator, u":");
  EXPECT_TRUE(l.twelve_hour);
  EXPECT_EQ(l.am, u"AM");
  EXPECT_EQ(l.decimal_separator, u".");
  EXPECT_EQ(l.day_names[0], u"Sunday");
  EXPECT_EQ(l.month_abbreviations[11], u"Dec");
}

TEST(ServerLocale, CPosixAndMissingLocalesGiveTheBuiltInOne) {
  for (const char* name : {"C", "POSIX", "C.UTF-8", "", "xx_YY.UTF-8"}) {
    const Locale l = Locale::from_posix(name);
    EXPECT_EQ(l.name, "en-US") << name;
    EXPECT_EQ(l.short_date_pattern, u"M/d/yyyy") << name;  // not C's "%m/%d/%y"
  }
}

TEST(ServerLocale, GlibcLocalesMapToRegionalSettings) {
  REQUIRE_LOCALE(fr());
  REQUIRE_LOCALE(de());
  REQUIRE_LOCALE(sv());
  struct Case {
    const Locale* locale;
    const char16_t *short_date, *long_date, *long_time, *date_separator, *decimal;
    DateOrder order;
  };
  const Case cases[] = {
      {&fr(), u"dd/MM/yyyy", u"dddd d MMMM yyyy", u"HH:mm:ss", u"/", u",", DateOrder::DayMonthYear},
      {&de(), u"dd.MM.yyyy", u"dddd, d. MMMM yyyy", u"HH:mm:ss", u".", u",", DateOrder::DayMonthYear},
      {&sv(), u"yyyy-MM-dd", u"dddd d MMMM yyyy", u"HH:mm:ss", u"-", u",", DateOrder::YearMonthDay},
  };
  for (const Case& c : cases) {
    const Locale& l = *c.locale;
    EXPECT_EQ(u8(l.short_date_pattern), u8(c.short_date)) << l.name;
    EXPECT_EQ(u8(l.long_date_pattern), u8(c.long_date)) << l.name;
    EXPECT_EQ(u8(l.long_time_pattern), u8(c.long_time)) << l.name;
    EXPECT_EQ(u8(l.date_separator), u8(c.date_separator)) << l.name;
    EXPECT_EQ(u8(l.decimal_separator), u8(c.decimal)) << l.name;
    EXPECT_EQ(l.date_order, c.order) << l.name;
    EXPECT_EQ(l.time_separator, u":") << l.name;
    EXPECT_FALSE(l.twelve_hour) << l.name;
  }
  EXPECT_EQ(u8(fr().day_names[6]), "samedi");
  EXPECT_EQ(u8(fr().month_names[1]), "février");
  EXPECT_EQ(u8(fr().month_abbreviations[0]), "janv.");
  EXPECT_EQ(u8(de().month_names[2]), "März");
  EXPECT_EQ(u8(sv().day_abbreviations[6]), "lör");
}

TEST(ServerLocale, ANameWithoutCodesetFindsItsUtf8Sibling) {
  REQUIRE_LOCALE(fr());
  const Locale l = Locale::from_posix("fr_FR");
  EXPECT_EQ(l.name, "fr_FR");
  EXPECT_EQ(u8(l.month_names[1]), "février");
}

TEST(ServerLocale, GlibcEnglishKeepsItsZeroPaddedFields) {
  const Locale& us = glibc("en_US.UTF-8");
  REQUIRE_LOCALE(us);
  EXPECT_EQ(u8(us.short_date_pattern), "MM/dd/yyyy");
  EXPECT_EQ(u8(us.long_time_pattern), "hh:mm:ss tt");
  EXPECT_TRUE(us.twelve_hour);
  EXPECT_EQ(us.am, u"AM");
  EXPECT_EQ(us.date_order, DateOrder::MonthDayYear);
}

// Sets or clears environment variables for the scope of a test, restoring them after.
class ScopedEnvironment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first, it->second->c_str(), 1);
      else unsetenv(it->first);
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

TEST(ServerLocale, EnvironmentOrderIsLcAllThenTheCategoryThenLang) {
  ScopedEnvironment env;
  env.set("LC_ALL", nullptr);
  env.set("LC_TIME", nullptr);
  env.set("LANG", nullptr);
  EXPECT_EQ(environment_locale_name("LC_TIME"), "");
  env.set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(environment_locale_name("LC_TIME"), "de_DE.UTF-8");
  env.set("LC_TIME", "sv_SE.UTF-8");
  EXPECT_EQ(environment_locale_name("LC_TIME"), "sv_SE.UTF-8");
  EXPECT_EQ(environment_locale_name("LC_NUMERIC"), "de_DE.UTF-8");
  env.set("LC_ALL", "fr_FR.UTF-8");
  EXPECT_EQ(environment_locale_name("LC_TIME"), "fr_FR.UTF-8");
  env.set("LC_ALL", "");  // set but empty counts as unset
  EXPECT_EQ(environment_locale_name("LC_TIME"), "sv_SE.UTF-8");
}

TEST(ServerLocale, ScopedLocalesNest) {
  const Locale& before = server_locale();
  Locale a = en_us();
  a.name = "a";
  Locale b = en_us();
  b.name = "b";
  {
    ScopedLocale pin_a(a);
    EXPECT_EQ(server_locale().name, "a");
    {
      ScopedLocale pin_b(b);
      EXPECT_EQ(server_locale().name, "b");
    }
    EXPECT_EQ(server_locale().name, "a");
  }
  EXPECT_EQ(&server_locale(), &before);
}

// A request's pin changes under a language's own pin: the language keeps its locale until its pin
// closes, then the request's new one shows, and closing the request's pin restores the first.
TEST(ServerLocale, RepinUnderAnInnerPinShowsWhenTheInnerCloses) {
  const Locale& before = server_locale();
  Locale request = en_us(), inner = en_us(), changed = en_us();
  request.name = "request";
  inner.name = "inner";
  changed.name = "changed";
  {
    ScopedLocale request_pin(request);
    request_pin.repin(changed);
    EXPECT_EQ(server_locale().name, "changed");
    request_pin.repin(request);
    {
      ScopedLocale inner_pin(inner);
      request_pin.repin(changed);
      EXPECT_EQ(server_locale().name, "inner");
    }
    EXPECT_EQ(server_locale().name, "changed");
  }
  EXPECT_EQ(&server_locale(), &before);
}

}  // namespace
}  // namespace tavrelle
