#include "platform/services/variant_conversion.h"

#include <cmath>
#include <limits>

#include "platform/automation/dispatch.h"
#include "platform/automation/safe_array.h"
#include "platform/services/clock.h"
#include "support/stub_dispatch.h"
#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

TEST(IsDate, DatesAndDateTextOnly) {
  ScopedLocale pin(en_us());
  EXPECT_TRUE(is_date(Variant::date(37261)));
  EXPECT_TRUE(is_date(u"1/5/2002"_v));
  EXPECT_TRUE(is_date(u"14:03"_v));
  EXPECT_FALSE(is_date(Variant::i4(37000)));  // a number is no date
  EXPECT_FALSE(is_date(Variant::r8(37261.5)));
  EXPECT_FALSE(is_date(u"37000"_v));
  EXPECT_FALSE(is_date(u""_v));
  EXPECT_FALSE(is_date(u"abc"_v));
  EXPECT_FALSE(is_date(Variant::null()));
  EXPECT_FALSE(is_date(Variant()));
  EXPECT_FALSE(is_date(Variant::boolean(true)));
  Variant target = u"1/5/2002"_v;
  EXPECT_TRUE(is_date(Variant::ref(target)));  // through a reference
}

TEST(ToDate, NumbersAreDayCountsInRange) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(to_date(Variant::r8(37261.5)), 37261.5);
  EXPECT_EQ(to_date(Variant::i2(2)), 2.0);
  EXPECT_EQ(to_date(Variant()), 0.0);
  EXPECT_EQ(to_date(Variant::boolean(true)), -1.0);
  EXPECT_EQ(to_date(u"2002-01-05"_v), 37261.0);
  EXPECT_EQ(error_of([] { to_date(Variant::r8(2958466)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { to_date(Variant::r8(-657435)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { to_date(Variant::null()); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { to_date(u"x"_v); }), DISP_E_TYPEMISMATCH);
}

TEST(DateToText, ShortDateAndLongTime) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(u8(date_to_text(D(2002, 3, 15, 14, 3, 9))), "3/15/2002 2:03:09 PM");
  EXPECT_EQ(u8(date_to_text(D(2002, 3, 15))), "3/15/2002");
  EXPECT_EQ(u8(date_to_text(D(1899, 12, 30, 14, 3, 9))), "2:03:09 PM");
  EXPECT_EQ(u8(date_to_text(0)), "12:00:00 AM");
}

TEST(DateToText, French) {
  REQUIRE_LOCALE(fr());
  ScopedLocale pin(fr());
  EXPECT_EQ(u8(date_to_text(D(2002, 3, 15, 14, 3, 9))), "15/03/2002 14:03:09");
  EXPECT_EQ(u8(date_to_text(D(1899, 12, 30, 14, 3, 9))), "14:03:09");
}

TEST(NumberToText, AsAutomationWritesNumbers) {
  ScopedLocale pin(en_us());
  struct Case {
    double value;
    const char* want;
  };
  const Case cases[] = {
      {37000, "37000"},
      {1.5, "1.5"},
      {-2.5, "-2.5"},
      {0.1 + 0.2, "0.3"},  // fifteen significant digits
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e300, "1.5E+300"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-0.0, "0"},
      {0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(u8(number_to_text(c.value)), c.want) << c.value;
}

TEST(ToText, ConcatenationPieces) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(u8(to_text(Variant())), "");
  EXPECT_EQ(u8(to_text(Variant::null())), "");
  EXPECT_EQ(u8(to_text(Variant::i4(37000))), "37000");
  EXPECT_EQ(u8(to_text(Variant::i2(-5))), "-5");
  EXPECT_EQ(u8(to_text(Variant::r8(1.5))), "1.5");
  EXPECT_EQ(u8(to_text(Variant::r4(0.1f))), "0.1");  // seven digits for single precision
  EXPECT_EQ(u8(to_text(Variant::boolean(true))), "True");
  EXPECT_EQ(u8(to_text(Variant::boolean(false))), "False");
  EXPECT_EQ(u8(to_text(Variant::date(D(2002, 1, 5, 14, 3, 9)))), "1/5/2002 2:03:09 PM");
  EXPECT_EQ(u8(to_text(u"text"_v)), "text");
  EXPECT_EQ(error_of([] { text_of(Variant::null()); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { text_of(Variant::object(nullptr)); }), DISP_E_TYPEMISMATCH);
}

TEST(ToText, FrenchDecimalSeparator) {
  REQUIRE_LOCALE(fr());
  ScopedLocale pin(fr());
  EXPECT_EQ(u8(to_text(Variant::r8(1.5))), "1,5");
  EXPECT_EQ(u8(to_text(Variant::i4(37000))), "37000");
}

TEST(ParseNumber, UnderTheLocale) {
  struct Case {
    const char16_t* text;
    std::optional<double> want;
  };
  const Case english[] = {
      {u"54", 54},          {u" 54 ", 54},      {u"-5", -5},          {u"+5", 5},           {u"5-", -5},
      {u"(5)", -5},         {u"12.5", 12.5},    {u".5", 0.5},         {u"5.", 5},           {u"1,234,567", 1234567},
      {u"1,234.5", 1234.5}, {u"1e3", 1000},     {u"1D3", 1000},       {u"2.5E-1", 0.25},    {u"&H1F", 31},
      {u"&hff", 255},       {u"&O17", 15},      {u"", std::nullopt},  {u" ", std::nullopt}, {u".", std::nullopt},
      {u"6a", std::nullopt}, {u"1,,2", std::nullopt}, {u",5", std::nullopt}, {u"1e", std::nullopt},
      {u"&H", std::nullopt}, {u"&H1G", std::nullopt}, {u"--5", std::nullopt}, {u"1 000", std::nullopt},
      {u"1e999", std::nullopt}, {u"1/5", std::nullopt},
      // The currency symbol, once, before or after the number and on either side of a sign.
      {u"$5", 5},           {u"$ 1,234.50", 1234.5}, {u"-$5", -5},   {u"$-5", -5},         {u"($5)", -5},
      {u"5$", 5},           {u"5 $-", -5},      {u"$", std::nullopt}, {u"$$5", std::nullopt}, {u"$5$", std::nullopt},
      {u"5 €", std::nullopt}, {u"&H$1", std::nullopt},
  };
  for (const Case& c : english) {
    const std::optional<double> got = try_parse_number(c.text, en_us());
    EXPECT_EQ(got, c.want) << '"' << u8(c.text) << '"';
  }
}

TEST(ParseNumber, FrenchAndGerman) {
  REQUIRE_LOCALE(fr());
  REQUIRE_LOCALE(de());
  EXPECT_EQ(try_parse_number(u"1,5", fr()), 1.5);
  EXPECT_EQ(try_parse_number(u"1\u202f000,5", fr()), 1000.5);  // glibc's narrow no-break space
  EXPECT_EQ(try_parse_number(u"1 000,5", fr()), 1000.5);       // typed with a plain blank
  EXPECT_EQ(try_parse_number(u"1.5", fr()), std::nullopt);
  EXPECT_EQ(try_parse_number(u"1.234,5", de()), 1234.5);
  EXPECT_EQ(try_parse_number(u"1.5", de()), 15.0);  // "." groups thousands in German
  EXPECT_EQ(try_parse_number(u"1 234,50 €", fr()), 1234.5);
  EXPECT_EQ(try_parse_number(u"-12,5\u00a0€", de()), -12.5);
  EXPECT_EQ(try_parse_number(u"€5", de()), 5.0);
  EXPECT_EQ(try_parse_number(u"$5", fr()), std::nullopt);  // another locale's symbol
}

TEST(WholeNumbers, HalvesToEvenAndOverflow) {
  ScopedLocale pin(en_us());
  struct Case {
    Variant value;
    int want;
  };
  const Case cases[] = {
      {Variant::r8(12.5), 12},  {Variant::r8(37.5), 38},      {Variant::r8(-12.5), -12},    {Variant::r8(-37.5), -38},
      {Variant::r8(12.51), 13}, {Variant::r8(0.5), 0},        {Variant::r8(1.5), 2},        {Variant::r8(32767.4), 32767},
      {Variant::r8(-32768.5), -32768}, {u"54"_v, 54},         {u" 12.5 "_v, 12},            {u"37.5"_v, 38},
      {Variant(), 0},           {Variant::boolean(true), -1}, {Variant::date(2.5), 2}, {Variant::i4(-32768), -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(to_int16(c.value), c.want) << u8(text_of(c.value));
  EXPECT_EQ(error_of([] { to_int16(Variant::r8(32767.5)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { to_int16(Variant::i4(70000)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { to_int16(Variant::r8(std::nan(""))); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { to_int16(u"abc"_v); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([] { to_int16(Variant::null()); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(to_int32(Variant::r8(2147483647.4)), 2147483647);
  EXPECT_EQ(to_int32(Variant::r8(-2147483648.5)), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(error_of([] { to_int32(Variant::r8(2147483647.5)); }), DISP_E_OVERFLOW);
}

TEST(WholeNumbers, HexadecimalAndOctalTextGivesTheBits) {
  EXPECT_EQ(to_int16(u"&HFFFF"_v), -1);
  EXPECT_EQ(to_int16(u" &H8000 "_v), -32768);
  EXPECT_EQ(to_int16(u"&O177777"_v), -1);
  EXPECT_EQ(to_int16(u"&H7FFF"_v), 32767);
  EXPECT_EQ(to_int32(u"&HFFFF"_v), 65535) << "a Long has room for it";
  EXPECT_EQ(to_int32(u"&HFFFFFFFF"_v), -1);
  EXPECT_EQ(error_of([] { to_int16(u"&H10000"_v); }), DISP_E_OVERFLOW) << "more bits than an Integer holds";
  EXPECT_EQ(error_of([] { to_int32(u"&H100000000"_v); }), DISP_E_OVERFLOW);
  EXPECT_EQ(to_double(u"&HFFFF"_v), 65535.0) << "a Double takes the number";
}

TEST(WholeNumbers, FrenchText) {
  REQUIRE_LOCALE(fr());
  ScopedLocale pin(fr());
  EXPECT_EQ(to_int16(u"37,5"_v), 38);
  EXPECT_EQ(error_of([] { to_int16(u"37.5"_v); }), DISP_E_TYPEMISMATCH);
}

TEST(Tests, IntegerPartNullAndNumeric) {
  ScopedLocale pin(en_us());
  EXPECT_EQ(integer_part(1.5), 1.0);
  EXPECT_EQ(integer_part(-1.5), -2.0);
  EXPECT_TRUE(is_null(Variant::null()));
  EXPECT_FALSE(is_null(Variant()));
  EXPECT_FALSE(is_null(u""_v));
  EXPECT_TRUE(is_numeric(Variant::i2(1)));
  EXPECT_TRUE(is_numeric(Variant::r8(1.5)));
  EXPECT_TRUE(is_numeric(u"06"_v));
  EXPECT_TRUE(is_numeric(u" 6"_v));
  EXPECT_TRUE(is_numeric(u"1,000.5"_v));
  EXPECT_FALSE(is_numeric(u"6a"_v));
  EXPECT_FALSE(is_numeric(u""_v));
  EXPECT_FALSE(is_numeric(Variant::null()));
  EXPECT_FALSE(is_numeric(Variant::date(1)));
}

// An object without a default member, for the Dispatch coercions.
class Object final : public testing_support::StubDispatch {};

// An object whose default member answers `value`, or raises when `value` is Null.
class WithDefault final : public testing_support::StubDispatch {
 public:
  explicit WithDefault(Variant v) : value(std::move(v)) {}
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t*) override {
    if (id != DISPID_VALUE || !(flags & kPropertyGet) || !args.empty()) return DISP_E_MEMBERNOTFOUND;
    if (value.is_null()) {
      *excep = {hresult(0x80040001), u"Probe", u"no value"};
      return DISP_E_EXCEPTION;
    }
    *result = value;
    return S_OK;
  }
  Variant value;
};

TEST(DefaultValue, ObjectsConvertThroughTheirDefaultMember) {
  ScopedLocale pin(en_us());
  WithDefault text(u"42"_v);
  const Variant obj = Variant::object(&text);
  EXPECT_EQ(text_of(obj), u"42");
  EXPECT_EQ(to_text(obj), u"42");
  EXPECT_EQ(to_double(obj), 42.0);
  EXPECT_EQ(to_int16(obj), 42);
  EXPECT_EQ(to_currency(obj), 420000);
  EXPECT_TRUE(change_type(obj, VarType::I4).same_as(Variant::i4(42)));
  EXPECT_TRUE(change_type(obj, VarType::Dispatch).same_as(obj));  // an object wanted: the object itself
  WithDefault date(Variant::date(37261));
  EXPECT_EQ(to_date(Variant::object(&date)), 37261.0);

  // A default that is an object again is not followed.
  WithDefault nested(obj);
  EXPECT_EQ(error_of([&] { text_of(Variant::object(&nested)); }), DISP_E_TYPEMISMATCH);
  // An error of the default member passes on as raised.
  WithDefault failing(Variant::null());
  EXPECT_EQ(error_of([&] { text_of(Variant::object(&failing)); }), hresult(0x80040001));
  EXPECT_EQ(error_of([&] { text_of(Variant::object(nullptr)); }), DISP_E_TYPEMISMATCH);
}

TEST(ChangeType, CoercesArgumentsToDeclaredTypes) {
  ScopedLocale pin(en_us());
  FixedClock clock(37261.5);
  ScopedClock pin_clock(clock);
  Object object;
  struct Case {
    Variant from;
    VarType to;
    Variant want;
  };
  const Case cases[] = {
      {u"5"_v, VarType::I2, Variant::i2(5)},
      {u"5"_v, VarType::I4, Variant::i4(5)},
      {u"2.5"_v, VarType::R8, Variant::r8(2.5)},
      {Variant::r8(2.5), VarType::I2, Variant::i2(2)},
      {Variant::date(D(2002, 1, 5, 14, 3, 9)), VarType::String, u"1/5/2002 2:03:09 PM"_v},
      {u"1/5/2002"_v, VarType::Date, Variant::date(D(2002, 1, 5))},
      {Variant::i4(37261), VarType::Date, Variant::date(37261)},
      {Variant::i2(7), VarType::String, u"7"_v},
      {Variant(), VarType::I2, Variant::i2(0)},
      {Variant(), VarType::String, u""_v},
      {Variant(), VarType::Bool, Variant::boolean(false)},
      {Variant(), VarType::Date, Variant::date(0)},
      {Variant(), VarType::Dispatch, Variant::object(nullptr)},
      {Variant::boolean(true), VarType::I2, Variant::i2(-1)},
      {Variant::boolean(false), VarType::I4, Variant::i4(0)},
      {Variant::boolean(true), VarType::String, u"True"_v},
      {u"true"_v, VarType::Bool, Variant::boolean(true)},
      {u"False"_v, VarType::Bool, Variant::boolean(false)},
      {u"0"_v, VarType::Bool, Variant::boolean(false)},
      {Variant::i2(3), VarType::Bool, Variant::boolean(true)},
      {Variant::null(), VarType::Variant, Variant::null()},
      {Variant::object(&object), VarType::Dispatch, Variant::object(&object)},
      {Variant::object(&object), VarType::Variant, Variant::object(&object)},
      {Variant::r8(254.5), VarType::UI1, Variant::ui1(254)},
      {u"-0.4"_v, VarType::UI1, Variant::ui1(0)},
      {Variant::boolean(true), VarType::UI1, Variant::ui1(255)},
      {Variant::ui1(200), VarType::String, u"200"_v},
      {Variant::ui1(200), VarType::I2, Variant::i2(200)},
      {Variant::ui1(2), VarType::Currency, Variant::currency(20000)},
      {Variant::ui1(2), VarType::Date, Variant::date(2)},
  };
  for (const Case& c : cases) {
    const Variant got = change_type(c.from, c.to);
    EXPECT_TRUE(got.same_as(c.want)) << var_type_name(c.from.type()) << " to " << var_type_name(c.to) << ": got type "
                                     << var_type_name(got.type());
  }
}

TEST(ChangeType, Errors) {
  ScopedLocale pin(en_us());
  Object object;
  struct Case {
    Variant from;
    VarType to;
    HResult error;
  };
  const Case cases[] = {
      {Variant::null(), VarType::I2, DISP_E_TYPEMISMATCH},
      {Variant::null(), VarType::String, DISP_E_TYPEMISMATCH},
      {Variant::null(), VarType::Date, DISP_E_TYPEMISMATCH},
      {Variant::null(), VarType::Bool, DISP_E_TYPEMISMATCH},
      {Variant::null(), VarType::Dispatch, DISP_E_TYPEMISMATCH},
      {u"abc"_v, VarType::I4, DISP_E_TYPEMISMATCH},
      {u"abc"_v, VarType::Date, DISP_E_TYPEMISMATCH},
      {u"abc"_v, VarType::Bool, DISP_E_TYPEMISMATCH},
      {Variant::i4(40000), VarType::I2, DISP_E_OVERFLOW},
      {Variant::i2(256), VarType::UI1, DISP_E_OVERFLOW},
      {Variant::r8(-0.6), VarType::UI1, DISP_E_OVERFLOW},
      {Variant::r8(1e300), VarType::R4, DISP_E_OVERFLOW},
      {Variant::r8(1e10), VarType::Date, DISP_E_OVERFLOW},
      {Variant::i2(1), VarType::Dispatch, DISP_E_TYPEMISMATCH},
      {u""_v, VarType::Dispatch, DISP_E_TYPEMISMATCH},
      {Variant::object(&object), VarType::String, DISP_E_TYPEMISMATCH},
      {Variant::object(&object), VarType::I2, DISP_E_TYPEMISMATCH},
      // Currency: 64 bits of ten-thousandths.
      {u"922337203685477.5808"_v, VarType::Currency, DISP_E_OVERFLOW},
      {u"-922337203685477.58086"_v, VarType::Currency, DISP_E_OVERFLOW},
      {u"99999999999999999999999999"_v, VarType::Currency, DISP_E_OVERFLOW},
      {Variant::r8(1e15), VarType::Currency, DISP_E_OVERFLOW},
      {Variant::r8(-1e15), VarType::Currency, DISP_E_OVERFLOW},
      {Variant::r8(std::numeric_limits<double>::quiet_NaN()), VarType::Currency, DISP_E_OVERFLOW},
      {Variant::currency(327680000), VarType::I2, DISP_E_OVERFLOW},
      {Variant::currency(std::numeric_limits<std::int64_t>::max()), VarType::I4, DISP_E_OVERFLOW},
      {u"abc"_v, VarType::Currency, DISP_E_TYPEMISMATCH},
      {u""_v, VarType::Currency, DISP_E_TYPEMISMATCH},
      {Variant::null(), VarType::Currency, DISP_E_TYPEMISMATCH},
      {Variant::object(&object), VarType::Currency, DISP_E_TYPEMISMATCH},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_of([&] { change_type(c.from, c.to); }), c.error) << var_type_name(c.from.type()) << " to "
                                                                      << var_type_name(c.to);
  }
}

TEST(Currency, ReadsToFourDecimalsHalvesToEven) {
  ScopedLocale pin(en_us());
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Variant from;
    std::int64_t want;  // times 10,000
  };
  const Case cases[] = {
      // Text is read digit by digit, so the fifth decimal decides exactly.
      {u"1.23445"_v, 12344},
      {u"1.23455"_v, 12346},
      {u"1.234450001"_v, 12345},
      {u"-1.23445"_v, -12344},
      {u"-0.00005"_v, 0},
      {u"0.00015"_v, 2},
      {u"2.5"_v, 25000},
      {u" 1,234.5 "_v, 12345000},
      {u"(3)"_v, -30000},
      {u"922337203685477.5807"_v, kMax},
      {u"-922337203685477.5808"_v, kMin},
      {u"-922337203685477.58085"_v, kMin},  // the half goes to the even ...5808, still in range
      {u"1.5E2"_v, 1500000},
      {u"&HFF"_v, 2550000},
      {Variant::r8(1.5), 15000},
      {Variant::r8(0.1), 1000},
      {Variant::r8(-2.71828), -27183},
      {Variant::r4(0.1f), 1000},
      {Variant::i2(-7), -70000},
      {Variant::i4(2000000000), 20000000000000},
      {Variant::boolean(true), -10000},
      {Variant(), 0},
      {Variant::date(37261.5), 372615000},
      {Variant::currency(-5), -5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_currency(c.from), c.want) << u8(text_of(c.from));
    const Variant got = change_type(c.from, VarType::Currency);
    EXPECT_EQ(got.type(), VarType::Currency);
    EXPECT_EQ(got.as_currency(), c.want);
  }
}

TEST(Currency, ConvertsToOtherTypes) {
  ScopedLocale pin(en_us());
  struct Case {
    std::int64_t from;
    VarType to;
    Variant want;
  };
  const Case cases[] = {
      {25000, VarType::I2, Variant::i2(2)},  // halves to even
      {35000, VarType::I2, Variant::i2(4)},
      {-25000, VarType::I4, Variant::i4(-2)},
      {25001, VarType::I2, Variant::i2(3)},
      {3276750000, VarType::I4, Variant::i4(327675)},
      {15000, VarType::R8, Variant::r8(1.5)},
      {15000, VarType::R4, Variant::r4(1.5f)},
      {1, VarType::Bool, Variant::boolean(true)},
      {0, VarType::Bool, Variant::boolean(false)},
      {375000, VarType::Date, Variant::date(37.5)},
      {15000, VarType::String, u"1.5"_v},
      {-1, VarType::String, u"-0.0001"_v},
      {1000000, VarType::String, u"100"_v},
      {0, VarType::String, u"0"_v},
      {std::numeric_limits<std::int64_t>::min(), VarType::String, u"-922337203685477.5808"_v},
  };
  for (const Case& c : cases) {
    const Variant got = change_type(Variant::currency(c.from), c.to);
    EXPECT_TRUE(got.same_as(c.want)) << c.from << " to " << var_type_name(c.to) << ": got " << u8(to_text(got));
  }
  EXPECT_TRUE(is_numeric(Variant::currency(1)));
  EXPECT_EQ(to_double(Variant::currency(-27183)), -2.7183);
}

TEST(Currency, TextRoundTripsExactly) {
  ScopedLocale pin(en_us());
  for (std::int64_t scaled : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                              std::int64_t{1}, std::int64_t{-99999}, std::int64_t{123456789012345678}})
    EXPECT_EQ(to_currency(Variant::string(text_of(Variant::currency(scaled)))), scaled) << scaled;
}

TEST(Currency, WritesAndReadsTheLocaleDecimalSeparator) {
  REQUIRE_LOCALE(fr());
  ScopedLocale pin(fr());
  EXPECT_EQ(u8(text_of(Variant::currency(15000))), "1,5");
  EXPECT_EQ(to_currency(u"1,23455"_v), 12346);
}

TEST(ChangeType, ArraysConvertOnlyToArrays) {
  ScopedLocale pin(en_us());
  const Variant array = Variant::array(SafeArray::vector({Variant::i2(1)}));
  const Variant same = change_type(array, VarType::ArrayOfVariant);
  EXPECT_EQ(&same.as_array(), &array.as_array());  // shared, not copied
  EXPECT_TRUE(change_type(array, VarType::Variant).is_array());
  for (VarType to : {VarType::I2, VarType::I4, VarType::R8, VarType::Currency, VarType::String, VarType::Bool,
                     VarType::Date, VarType::Dispatch, VarType::Empty, VarType::Null})
    EXPECT_EQ(error_of([&] { change_type(array, to); }), DISP_E_TYPEMISMATCH) << var_type_name(to);
  for (const Variant& from : {Variant::i2(1), u"1"_v, Variant(), Variant::null()})
    EXPECT_EQ(error_of([&] { change_type(from, VarType::ArrayOfVariant); }), DISP_E_TYPEMISMATCH)
        << var_type_name(from.type());
  EXPECT_EQ(error_of([&] { to_text(array); }), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(error_of([&] { to_double(array); }), DISP_E_TYPEMISMATCH);
  EXPECT_FALSE(is_numeric(array));
}

}  // namespace
}  // namespace tavrelle
