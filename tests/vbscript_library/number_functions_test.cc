// Number formats, mathematics and the random-number generator through the library's name table.
#include <cmath>

#include "library_test_support.h"

namespace tavrelle::vbscript {
namespace {

using namespace testing;

constexpr int kTrue = -1, kFalse = 0;

TEST(NumberFunctions, FormatNumberWithItsOptionalArguments) {
  Library lib;
  expect_cases(lib, {
      {u"FormatNumber", {R8(1234.567)}, S(u"1,234.57"), 0, "locale digits and grouping"},
      {u"FormatNumber", {R8(1234.567), I2(0)}, S(u"1,235"), 0, "no digits"},
      {u"FormatNumber", {R8(2.5), I2(0)}, S(u"3"), 0, "halves away from zero"},
      {u"FormatNumber", {R8(1.005), I2(2)}, S(u"1.01"), 0, "decimal halves, not binary ones"},
      {u"FormatNumber", {R8(-1234.5), I2(2), Missing(), I2(kTrue)}, S(u"(1,234.50)"), 0, "parentheses"},
      {u"FormatNumber", {R8(-1234.5), I2(2), Missing(), I2(kFalse)}, S(u"-1,234.50"), 0, "minus sign"},
      {u"FormatNumber", {R8(-1234.5)}, S(u"-1,234.50"), 0, "minus sign by default"},
      {u"FormatNumber", {R8(0.5), I2(2), I2(kFalse)}, S(u".50"), 0, "no leading digit"},
      {u"FormatNumber", {R8(-0.5), I2(2), I2(kFalse), I2(kTrue)}, S(u"(.50)"), 0, "neither, in parentheses"},
      {u"FormatNumber", {R8(1234567), I2(0), Missing(), Missing(), I2(kFalse)}, S(u"1234567"), 0, "no grouping"},
      {u"FormatNumber", {R8(-0.001), I2(2)}, S(u"0.00"), 0, "rounded to zero: no sign"},
      {u"FormatNumber", {R8(999.995), I2(2)}, S(u"1,000.00"), 0, "carry into a new group"},
      {u"FormatNumber", {S(u"12.5"), I2(1)}, S(u"12.5"), 0, "numeric text"},
      {u"FormatNumber", {R8(1e20), I2(0)}, S(u"100,000,000,000,000,000,000"), 0, "beyond 15 digits: zeros"},
      raises(u"FormatNumber", {S(u"abc")}, 13, "text that is no number"),
      raises(u"FormatNumber", {Null()}, 13, "recorded: a Null value is a type mismatch"),
      raises(u"FormatNumber", {R8(0.1), Null()}, 94, "recorded: a Null digit count"),
      raises(u"FormatNumber", {R8(0.1), I2(0), I2(0), I2(0), Null()}, 94, "recorded: a Null tristate"),
      raises(u"FormatNumber", {R8(1), I2(-2)}, 5, "digits below -1"),
  });
}

TEST(NumberFunctions, CurrencyAndPercent) {
  Library lib;
  constexpr int kLocale = -2;
  expect_cases(lib, {
      {u"FormatCurrency", {R8(1234.5)}, S(u"$1,234.50"), 0, "symbol first"},
      {u"FormatCurrency", {R8(-5)}, S(u"($5.00)"), 0, "negatives in parentheses in en-US"},
      {u"FormatCurrency", {R8(-5), Missing(), Missing(), I2(kFalse)}, S(u"-$5.00"), 0, "or with a minus sign"},
      {u"FormatCurrency", {R8(-5), I2(-1), I2(kLocale), I2(kLocale), I2(kLocale)}, S(u"($5.00)"), 0,
       "-1 digits and -2 tristates: the locale's"},
      {u"FormatCurrency", {R8(5.678), I2(1)}, S(u"$5.7"), 0, "digits"},
      {u"FormatCurrency", {R8(0.5), I2(2), I2(kFalse)}, S(u"$.50"), 0, "no leading digit"},
      {u"FormatCurrency", {R8(1234567), I2(0), Missing(), Missing(), I2(kFalse)}, S(u"$1234567"), 0, "no grouping"},
      {u"FormatCurrency", {R8(-0.5), I2(2), I2(kFalse), I2(kTrue)}, S(u"($.50)"), 0, "all three"},
      {u"FormatPercent", {R8(0.1234)}, S(u"12.34%"), 0, "times 100"},
      {u"FormatPercent", {R8(-0.5), I2(0), Missing(), I2(kTrue)}, S(u"(50%)"), 0, "the sign inside the parentheses"},
      {u"FormatPercent", {R8(-0.5), I2(0), Missing(), I2(kLocale)}, S(u"-50%"), 0, "minus by default"},
      {u"FormatPercent", {R8(-0.5), I2(0)}, S(u"-50%"), 0, "minus"},
      {u"FormatPercent", {R8(0.005), I2(1), I2(kFalse)}, S(u".5%"), 0, "no leading digit"},
      {u"FormatPercent", {R8(12.345), I2(1)}, S(u"1,234.5%"), 0, "grouped"},
      {u"FormatPercent", {R8(12.345), I2(1), Missing(), Missing(), I2(kFalse)}, S(u"1234.5%"), 0, "not grouped"},
      {u"FormatPercent", {R8(-0.00001), I2(2), Missing(), I2(kTrue)}, S(u"0.00%"), 0, "rounded to zero: no sign"},
      {u"FormatNumber", {R8(-0.5), I2(-1), I2(kLocale), I2(kLocale), I2(kLocale)}, S(u"-0.50"), 0,
       "the locale's: leading zero, minus sign"},
      raises(u"FormatCurrency", {Null()}, 13, "recorded"),
      raises(u"FormatPercent", {Null()}, 13, "recorded"),
  });
}

TEST(NumberFunctions, FormatsUnderOtherLocales) {
  REQUIRE_INSTALLED(fr());
  Library french(fr());
  const String group = fr().thousands_separator;
  expect_cases(french, {
      {u"FormatNumber", {R8(-1234.5)}, S(u"-1" + group + u"234,50"), 0, "the locale's separators"},
      {u"FormatNumber", {R8(-1234.5), I2(1), Missing(), I2(kTrue)}, S(u"(1" + group + u"234,5)"), 0, "parentheses"},
      {u"FormatNumber", {R8(0.25), I2(2), I2(kFalse)}, S(u",25"), 0, "no leading digit"},
      {u"FormatCurrency", {R8(-1234.5)}, S(u"-1" + group + u"234,50 €"), 0, "symbol after the amount, minus sign"},
      {u"FormatCurrency", {R8(-1234.5), Missing(), Missing(), I2(kTrue)}, S(u"(1" + group + u"234,50 €)"), 0,
       "parentheses round the symbol too"},
      {u"FormatPercent", {R8(0.5)}, S(u"50,00%"), 0, "decimal comma"},
      {u"FormatPercent", {R8(-12.5), I2(0), Missing(), I2(kTrue)}, S(u"(1" + group + u"250%)"), 0, "grouped, parentheses"},
  });
  const Locale& german = glibc_locale("de_DE.UTF-8");
  REQUIRE_INSTALLED(german);
  Library de(german);
  expect_cases(de, {
      {u"FormatNumber", {R8(1234567.891)}, S(u"1.234.567,89"), 0, "dots group, comma decimals"},
      {u"FormatNumber", {R8(1234567.891), I2(0), Missing(), Missing(), I2(kFalse)}, S(u"1234568"), 0, "no grouping"},
      {u"FormatCurrency", {R8(-1234.5)}, S(u"-1.234,50 €"), 0, "symbol after, minus sign"},
      {u"FormatCurrency", {R8(0.5), I2(2), I2(kFalse)}, S(u",50 €"), 0, "no leading digit"},
      {u"FormatPercent", {R8(-0.125), I2(1)}, S(u"-12,5%"), 0, "minus"},
      {u"FormatPercent", {R8(-0.125), I2(1), Missing(), I2(kTrue)}, S(u"(12,5%)"), 0, "parentheses"},
  });
}

TEST(NumberFunctions, MathematicsAndItsDomains) {
  Library lib;
  expect_cases(lib, {
      {u"Sqr", {I2(16)}, R8(4), 0, "square root"},
      {u"Exp", {I2(0)}, R8(1), 0, "exponential"},
      {u"Log", {R8(std::exp(2.0))}, R8(2), 0, "natural logarithm"},
      {u"Atn", {I2(1)}, R8(std::atan(1.0)), 0, "arc tangent"},
      {u"Sin", {I2(0)}, R8(0), 0, "sine"},
      {u"Cos", {I2(0)}, R8(1), 0, "cosine"},
      {u"Tan", {I2(0)}, R8(0), 0, "tangent"},
      {u"Sqr", {S(u"2.25")}, R8(1.5), 0, "numeric text"},
      raises(u"Sqr", {I2(-1)}, 5, "negative square root"),
      raises(u"Log", {I2(0)}, 5, "logarithm of zero"),
      raises(u"Exp", {I2(710)}, 6, "overflow"),
      raises(u"Sin", {Null()}, 94, "Null"),
  });
}

TEST(NumberFunctions, RndRepeatsItsSequence) {
  Library lib;
  EXPECT_EQ(lib.call(u"Rnd", {I2(0)}).as_r4(), 327680.0f / 16777216.0f) << "recorded: Rnd(0) before any draw";
  const float first[] = {0.7055475f, 0.533424f, 0.5795186f};
  for (float want : first) EXPECT_NEAR(lib.call(u"Rnd").as_r4(), want, 1e-6f);
  EXPECT_EQ(lib.call(u"Rnd", {I2(0)}).as_r4(), lib.call(u"Rnd", {I2(0)}).as_r4()) << "Rnd(0) repeats the last";
  EXPECT_NEAR(lib.call(u"Rnd", {I2(0)}).as_r4(), first[2], 1e-6f);

  const auto sequence = [&](double seed) {
    lib.call(u"Rnd", {I2(-1)});
    lib.call(u"Randomize", {R8(seed)});
    std::vector<float> s;
    for (int i = 0; i < 5; ++i) s.push_back(lib.call(u"Rnd").as_r4());
    return s;
  };
  EXPECT_EQ(sequence(42), sequence(42)) << "Rnd(-1) then Randomize n repeats";
  EXPECT_NE(sequence(42), sequence(43));
  EXPECT_EQ(lib.call(u"Rnd", {I2(-2)}).as_r4(), lib.call(u"Rnd", {I2(-2)}).as_r4()) << "recorded: a negative seed";
  EXPECT_NE(lib.call(u"Rnd", {I2(-1)}).as_r4(), lib.call(u"Rnd", {I2(-2)}).as_r4());
  lib.call(u"Rnd", {I2(-1)});
  lib.call(u"Randomize", {I2(123)});
  const float once = lib.call(u"Rnd").as_r4();
  lib.call(u"Randomize", {I2(123)});
  EXPECT_NE(lib.call(u"Rnd").as_r4(), once) << "recorded: Randomize keeps part of the current state";
  for (int i = 0; i < 1000; ++i) {
    const float r = lib.call(u"Rnd").as_r4();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
}

}  // namespace
}  // namespace tavrelle::vbscript
