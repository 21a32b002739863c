// Conversions and number parts through the library's name table.
#include "library_test_support.h"

namespace tavrelle::vbscript {
namespace {

using namespace testing;

TEST(ConversionFunctions, ChangeTypeWithHalvesToEven) {
  Library lib;
  expect_cases(lib, {
      {u"CInt", {R8(2.5)}, I2(2), 0, "half to even, down"},
      {u"CInt", {R8(3.5)}, I2(4), 0, "half to even, up"},
      {u"CInt", {R8(-2.5)}, I2(-2), 0, "negative half to even"},
      {u"CInt", {S(u" 54 ")}, I2(54), 0, "text with blanks"},
      {u"CInt", {B(true)}, I2(-1), 0, "True is -1"},
      {u"CInt", {Variant()}, I2(0), 0, "Empty is 0"},
      raises(u"CInt", {I4(32768)}, 6, "beyond Integer"),
      raises(u"CInt", {S(u"12a")}, 13, "text that is no number"),
      raises(u"CInt", {Null()}, 94, "Null"),
      {u"CLng", {R8(2147483647.4)}, I4(2147483647), 0, "the largest Long"},
      raises(u"CLng", {R8(2147483647.5)}, 6, "rounds beyond Long"),
      {u"CLng", {S(u"&HFF")}, I4(255), 0, "hexadecimal text"},
      {u"CByte", {R8(255.4)}, UI1(255), 0, "the largest byte"},
      {u"CByte", {B(true)}, UI1(255), 0, "recorded: True is 255"},
      {u"CByte", {S(u"-0.5")}, UI1(0), 0, "recorded: -0.5 rounds to 0"},
      raises(u"CByte", {I2(-1)}, 6, "below a byte"),
      raises(u"CByte", {I2(256)}, 6, "above a byte"),
      {u"CDbl", {S(u"1,234.5")}, R8(1234.5), 0, "thousands separator"},
      {u"CDbl", {S(u"1E3")}, R8(1000), 0, "exponent"},
      {u"CSng", {R8(0.5)}, Variant::r4(0.5f), 0, "single"},
      raises(u"CSng", {R8(1e39)}, 6, "beyond single"),
      {u"CBool", {S(u"true")}, B(true), 0, "the word, any case"},
      {u"CBool", {S(u"0")}, B(false), 0, "numeric text"},
      {u"CBool", {R8(0.1)}, B(true), 0, "any number but zero"},
      raises(u"CBool", {S(u"yes")}, 13, "other words"),
      {u"CStr", {R8(1.5)}, S(u"1.5"), 0, "number text"},
      {u"CStr", {B(false)}, S(u"False"), 0, "Boolean text"},
      {u"CStr", {Variant()}, S(u""), 0, "Empty"},
      {u"CStr", {date_v(2002, 3, 15, 14, 3, 9)}, S(u"3/15/2002 2:03:09 PM"), 0, "general date"},
      raises(u"CStr", {Null()}, 94, "Null"),
  });
}

TEST(ConversionFunctions, CDateReadsTextUnderThePagesLocale) {
  Library us;
  expect_cases(us, {
      {u"CDate", {S(u"1/5/2002")}, date_v(2002, 1, 5), 0, "month first"},
      {u"CDate", {S(u"13/1/2002")}, date_v(2002, 1, 13), 0, "no month 13: day first"},
      {u"CDate", {S(u"January 5, 2002 2:03 PM")}, date_v(2002, 1, 5, 14, 3), 0, "names and time"},
      {u"CDate", {S(u"14:03:09")}, Variant::date(D(1899, 12, 30, 14, 3, 9)), 0, "time alone on day zero"},
      {u"CDate", {R8(37261.5)}, Variant::date(37261.5), 0, "a day count"},
      {u"CDate", {S(u"1")}, Variant::date(1), 0, "recorded: numeric text is a day count"},
      {u"CDate", {S(u"37261.5")}, Variant::date(37261.5), 0, "with a time"},
      raises(u"CDate", {S(u"")}, 13, "recorded: empty text"),
      raises(u"CDate", {S(u"2/30/2002")}, 13, "no such day"),
      raises(u"CDate", {Null()}, 94, "Null"),
      raises(u"CDate", {R8(3e6)}, 6, "beyond the year 9999"),
  });
  Library french(fr());
  REQUIRE_INSTALLED(fr());
  expect_cases(french, {
      {u"CDate", {S(u"1/5/2002")}, date_v(2002, 5, 1), 0, "day first in French"},
      {u"CDate", {S(u"5 janvier 2002")}, date_v(2002, 1, 5), 0, "French month name"},
      {u"CDate", {S(u"5 January 2002")}, date_v(2002, 1, 5), 0, "English names are read too"},
      {u"CDbl", {S(u"1,5")}, R8(1.5), 0, "decimal comma"},
  });
}

TEST(ConversionFunctions, NumberPartsKeepTheTypeAndPassNull) {
  Library lib;
  expect_cases(lib, {
      {u"Int", {R8(-1.5)}, R8(-2), 0, "floor"},
      {u"Fix", {R8(-1.5)}, R8(-1), 0, "toward zero"},
      {u"Int", {I2(7)}, I2(7), 0, "an Integer stays one"},
      {u"Int", {S(u"2.7")}, R8(2), 0, "text gives a Double"},
      {u"Int", {date_v(2002, 1, 5, 18)}, date_v(2002, 1, 5), 0, "a date stays a date"},
      {u"Int", {Null()}, Null(), 0, "Null passes"},
      {u"Int", {B(true)}, I2(-1), 0, "recorded: a Boolean gives an Integer"},
      {u"Fix", {Variant::currency(-9900)}, Variant::currency(0), 0, "recorded: Currency stays Currency"},
      {u"Abs", {I2(-32768)}, I4(32768), 0, "widens when the Integer overflows"},
      {u"Abs", {R8(-2.5)}, R8(2.5), 0, "double"},
      {u"Abs", {UI1(7)}, UI1(7), 0, "a Byte stays one"},
      {u"Round", {UI1(7), I2(1)}, UI1(7), 0, "a Byte stays one"},
      {u"Abs", {Variant()}, I2(0), 0, "Empty"},
      {u"Abs", {Null()}, Null(), 0, "Null passes"},
      {u"Sgn", {R8(-0.1)}, I2(-1), 0, "negative"},
      {u"Sgn", {I2(0)}, I2(0), 0, "zero"},
      {u"Sgn", {S(u"3")}, I2(1), 0, "numeric text"},
      raises(u"Sgn", {S(u"x")}, 13, "text that is no number"),
  });
}

TEST(ConversionFunctions, CurrencyIsExactToFourPlaces) {
  Library lib;
  const auto C = [](std::int64_t scaled) { return Variant::currency(scaled); };
  expect_cases(lib, {
      {u"CCur", {R8(1.23456)}, C(12346), 0, "four places"},
      {u"CCur", {R8(-1.23456)}, C(-12346), 0, "four places, negative"},
      {u"CCur", {S(u"1,234.5")}, C(12345000), 0, "text"},
      raises(u"CCur", {R8(1e15)}, 6, "beyond the currency range"),
      raises(u"CCur", {Null()}, 94, "Null"),
      {u"TypeName", {C(1)}, S(u"Currency"), 0, "type name"},
      {u"VarType", {C(1)}, I2(6), 0, "type number"},
      {u"Int", {C(-15000)}, C(-20000), 0, "Int keeps Currency"},
      {u"Abs", {C(-15000)}, C(15000), 0, "Abs keeps Currency"},
      {u"Round", {C(12345), I2(2)}, C(12300), 0, "Round to two places"},
      {u"Round", {C(25000)}, C(20000), 0, "Round halves to even"},
      {u"IsNumeric", {C(1)}, B(true), 0, "numeric"},
  });
}

TEST(ConversionFunctions, RoundIsBankersRounding) {
  Library lib;
  expect_cases(lib, {
      {u"Round", {R8(0.5)}, R8(0), 0, "half to even: 0"},
      {u"Round", {R8(1.5)}, R8(2), 0, "half to even: 2"},
      {u"Round", {R8(2.5)}, R8(2), 0, "half to even: 2"},
      {u"Round", {R8(-2.5)}, R8(-2), 0, "negative half"},
      {u"Round", {R8(4.5)}, R8(4), 0, "recorded: 4"},
      {u"Round", {R8(-0.5)}, R8(0), 0, "recorded: 0"},
      {u"Round", {R8(0.985), I2(2)}, R8(0.98), 0, "recorded: a decimal half to even"},
      {u"Round", {R8(0.995), I2(2)}, R8(1), 0, "recorded: and up to 1"},
      {u"Round", {R8(-2.675), I2(2)}, R8(-2.68), 0, "recorded: negative"},
      {u"Round", {R8(1.765), I2(2)}, R8(1.76), 0, "recorded"},
      {u"Round", {R8(1.775), I2(2)}, R8(1.78), 0, "recorded"},
      {u"Round", {R8(2.51)}, R8(3), 0, "above the half"},
      {u"Round", {R8(0.125), I2(2)}, R8(0.12), 0, "an exact binary half at two places"},
      {u"Round", {R8(0.375), I2(2)}, R8(0.38), 0, "and its odd neighbour"},
      {u"Round", {R8(1.23456), I2(3)}, R8(1.235), 0, "ordinary"},
      {u"Round", {I2(7), I2(2)}, I2(7), 0, "an Integer stays one"},
      {u"Round", {S(u"2.5")}, R8(2), 0, "text gives a Double"},
      {u"Round", {Null()}, Null(), 0, "Null passes"},
      {u"Round", {B(true)}, B(true), 0, "recorded: a Boolean stays one"},
      {u"Round", {I2(3)}, I2(3), 0, "recorded: an Integer stays one"},
      raises(u"Round", {R8(1.5), I2(-1)}, 5, "negative places"),
  });
}

}  // namespace
}  // namespace tavrelle::vbscript
