#include "platform/services/variant_operations.h"

#include <functional>
#include <vector>

#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;
using Binary = std::function<Variant(const Variant&, const Variant&)>;

struct Case {
  Variant a;
  Variant b;
  Variant want;  // compared by type and value
  const char* rule;
};

void expect_cases(const Binary& op, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const Variant got = op(c.a, c.b);
    EXPECT_TRUE(got.same_as(c.want)) << c.rule << ": got type " << static_cast<int>(got.type());
  }
}

const Variant kEmpty;
const Variant kNull = Variant::null();
Variant I2(int v) { return Variant::i2(static_cast<std::int16_t>(v)); }
Variant I4(int v) { return Variant::i4(v); }
Variant R8(double v) { return Variant::r8(v); }
Variant B(bool v) { return Variant::boolean(v); }
Variant UI1(int v) { return Variant::ui1(static_cast<std::uint8_t>(v)); }

TEST(VariantOperations, AdditionTypesAndPromotion) {
  ScopedLocale locale(en_us());
  expect_cases(add_values, {
      {I2(1), I2(2), I2(3), "Integer + Integer stays Integer"},
      {I2(32767), I2(1), I4(32768), "Integer overflow promotes to Long"},
      {I4(2147483647), I2(1), R8(2147483648.0), "Long overflow promotes to Double"},
      {kEmpty, kEmpty, I2(0), "Empty + Empty is the Integer 0"},
      {B(true), B(true), I2(-2), "Booleans add as Integers"},
      {u"1"_v, u"2"_v, u"12"_v, "two texts concatenate"},
      {u"abc"_v, kEmpty, u"abc"_v, "text + Empty is the text"},
      {u"1.5"_v, I2(1), R8(2.5), "text beside a number reads as a Double"},
      {Variant::date(37000), I2(1), Variant::date(37001), "a date plus days stays a date"},
      {Variant::r4(1.5f), I4(1), R8(2.5), "Single with Long gives Double"},
      {kNull, I2(1), kNull, "Null propagates"},
      {u"x"_v, kNull, kNull, "Null propagates beside text too"},
  });
  EXPECT_EQ(error_of([] { add_values(u"abc"_v, I2(1)); }), DISP_E_TYPEMISMATCH);
}

TEST(VariantOperations, OtherArithmetic) {
  ScopedLocale locale(en_us());
  expect_cases(subtract_values, {
      {I2(-32768), I2(1), I4(-32769), "Integer underflow promotes"},
      {Variant::date(37001.5), Variant::date(37000), R8(1.5), "two dates give days"},
      {Variant::date(37001), I2(1), Variant::date(37000), "date minus days"},
  });
  expect_cases(multiply_values, {
      {I2(200), I2(200), I4(40000), "Integer product promotes"},
      {I4(65536), I4(65536), R8(4294967296.0), "Long product promotes"},
      {kEmpty, I2(5), I2(0), "Empty is 0"},
  });
  expect_cases(divide_values, {
      {I2(7), I2(2), R8(3.5), "division is always Double"},
      {I2(6), I2(3), R8(2), "even when exact"},
  });
  expect_cases(int_divide_values, {
      {I2(7), I2(2), I2(3), "Integer quotient"},
      {R8(7.5), I2(2), I4(4), "7.5 rounds to 8 (half to even) first, Double operands give Long"},
      {R8(6.5), I2(2), I4(3), "6.5 rounds to 6"},
      {I2(-7), I2(2), I2(-3), "truncates toward zero"},
  });
  expect_cases(modulo_values, {
      {I2(-7), I2(3), I2(-1), "sign of the dividend"},
      {R8(5.5), I2(4), I4(2), "operands rounded first: 6 Mod 4"},
  });
  expect_cases(power_values, {
      {I2(2), I2(10), R8(1024), "power is a Double"},
      {I2(2), I2(-1), R8(0.5), "negative exponent"},
  });
  EXPECT_TRUE(negate_value(I2(-32768)).same_as(I4(32768)));
  EXPECT_TRUE(negate_value(kEmpty).same_as(I2(0)));
  EXPECT_TRUE(negate_value(u"3"_v).same_as(R8(-3)));

  EXPECT_EQ(error_of([] { divide_values(I2(1), I2(0)); }), DISP_E_DIVBYZERO);
  EXPECT_EQ(error_of([] { divide_values(I2(0), I2(0)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { int_divide_values(I2(1), kEmpty); }), DISP_E_DIVBYZERO);
  EXPECT_EQ(error_of([] { modulo_values(R8(3e10), I2(7)); }), DISP_E_OVERFLOW);
  EXPECT_EQ(error_of([] { power_values(I2(-8), R8(1.0 / 3)); }), E_INVALIDARG);
  EXPECT_EQ(error_of([] { multiply_values(R8(1e300), R8(1e300)); }), DISP_E_OVERFLOW);
}

// A Byte stays a Byte while the result fits 0-255, then widens to an Integer; beside any other kind it
// takes that kind, and it has no sign.
TEST(VariantOperations, ByteArithmeticAndLogic) {
  ScopedLocale locale(en_us());
  expect_cases(add_values, {
      {UI1(100), UI1(100), UI1(200), "Byte + Byte stays Byte"},
      {UI1(200), UI1(100), I2(300), "past 255 it widens to Integer"},
      {UI1(1), I2(1), I2(2), "beside an Integer it is an Integer"},
      {UI1(1), R8(0.5), R8(1.5), "beside a Double a Double"},
  });
  expect_cases(subtract_values, {{UI1(1), UI1(2), I2(-1), "below 0 it widens to Integer"}});
  expect_cases(multiply_values, {{UI1(16), UI1(16), I2(256), "a product past 255"}});
  expect_cases(int_divide_values, {{UI1(7), UI1(2), UI1(3), "Byte quotient"}});
  expect_cases(modulo_values, {{UI1(7), UI1(4), UI1(3), "Byte remainder"}});
  expect_cases(and_values, {
      {UI1(12), UI1(10), UI1(8), "bits of two Bytes"},
      {UI1(12), I2(10), I2(8), "a Byte beside an Integer"},
  });
  expect_cases(or_values, {{UI1(12), UI1(3), UI1(15), "bits of two Bytes"}});
  EXPECT_TRUE(not_value(UI1(1)).same_as(UI1(254)));
  EXPECT_TRUE(negate_value(UI1(1)).same_as(I2(-1)));
  EXPECT_EQ(compare_values(UI1(2), I4(2), CompareMode::Binary, NumberBesideText::NumberIsLess), Comparison::Equal);
  EXPECT_TRUE(truth_of(UI1(1)));
}

TEST(VariantOperations, Concatenation) {
  ScopedLocale locale(en_us());
  expect_cases(concat_values, {
      {u"a"_v, I2(1), u"a1"_v, "numbers as text"},
      {kNull, u"b"_v, u"b"_v, "one Null is empty text"},
      {kNull, kNull, kNull, "two Nulls give Null"},
      {B(true), kEmpty, u"True"_v, "Booleans by name, Empty as nothing"},
      {R8(1.5), u""_v, u"1.5"_v, "Double as written"},
  });
}

TEST(VariantOperations, Comparison) {
  ScopedLocale locale(en_us());
  struct Row {
    Variant a;
    Variant b;
    CompareMode mode;
    NumberBesideText rule;
    Comparison want;
    const char* why;
  };
  const auto less = NumberBesideText::NumberIsLess;
  const auto read = NumberBesideText::ReadTextAsNumber;
  const std::vector<Row> rows = {
      {I2(2), R8(2.0), CompareMode::Binary, less, Comparison::Equal, "numbers by value across types"},
      {B(true), I2(-1), CompareMode::Binary, less, Comparison::Equal, "True is -1"},
      {u"a"_v, u"B"_v, CompareMode::Binary, less, Comparison::Greater, "binary: 'a' after 'B'"},
      {u"a"_v, u"B"_v, CompareMode::Text, less, Comparison::Less, "text: case-blind"},
      {u"abc"_v, u"ab"_v, CompareMode::Binary, less, Comparison::Greater, "longer text after its prefix"},
      {kEmpty, u""_v, CompareMode::Binary, less, Comparison::Equal, "Empty beside text is empty text"},
      {kEmpty, I2(0), CompareMode::Binary, less, Comparison::Equal, "Empty beside a number is 0"},
      {kEmpty, kEmpty, CompareMode::Binary, less, Comparison::Equal, "two Empties"},
      {I2(10), u"9"_v, CompareMode::Binary, less, Comparison::Less, "a number is less than any text"},
      {u"10"_v, I2(9), CompareMode::Binary, read, Comparison::Greater, "beside a constant the text is read"},
      {kNull, I2(1), CompareMode::Binary, less, Comparison::Null, "Null"},
      {Variant::date(37000), I4(37000), CompareMode::Binary, less, Comparison::Equal, "dates as day counts"},
  };
  for (const Row& r : rows) EXPECT_EQ(compare_values(r.a, r.b, r.mode, r.rule), r.want) << r.why;
  EXPECT_EQ(error_of([] { compare_values(u"abc"_v, I2(1), CompareMode::Binary, NumberBesideText::ReadTextAsNumber); }),
            DISP_E_TYPEMISMATCH);
}

TEST(VariantOperations, LogicalOperators) {
  ScopedLocale locale(en_us());
  expect_cases(and_values, {
      {B(true), B(false), B(false), "Booleans give a Boolean"},
      {I2(12), I2(10), I2(8), "bitwise on Integers"},
      {I4(12), I2(10), I4(8), "Long when one is Long"},
      {R8(12.4), I2(10), I4(8), "Double rounds to a Long"},
      {kNull, B(false), B(false), "Null And False is False"},
      {kNull, B(true), kNull, "Null And True is Null"},
  });
  expect_cases(or_values, {
      {kNull, B(true), B(true), "Null Or True is True"},
      {kNull, B(false), kNull, "Null Or False is Null"},
      {I2(12), I2(3), I2(15), "bitwise"},
  });
  expect_cases(xor_values, {{B(true), B(true), B(false), "Xor"}, {kNull, B(true), kNull, "Null"}});
  expect_cases(eqv_values, {{B(false), B(false), B(true), "Eqv"}, {I2(0), I2(-1), I2(0), "bitwise Eqv"}});
  expect_cases(imp_values, {
      {B(true), B(false), B(false), "True Imp False"},
      {B(false), kNull, B(true), "False Imp Null is True"},
      {kNull, B(true), B(true), "Null Imp True is True"},
      {kNull, B(false), kNull, "Null Imp False is Null"},
  });
  EXPECT_TRUE(not_value(B(true)).same_as(B(false)));
  EXPECT_TRUE(not_value(I2(0)).same_as(I2(-1)));
  EXPECT_TRUE(not_value(kNull).same_as(kNull));
}

TEST(VariantOperations, TruthOfValues) {
  ScopedLocale locale(en_us());
  EXPECT_TRUE(truth_of(I2(2)));
  EXPECT_FALSE(truth_of(kEmpty));
  EXPECT_FALSE(truth_of(kNull));
  EXPECT_TRUE(truth_of(u"true"_v));
  EXPECT_FALSE(truth_of(u"0"_v));
  EXPECT_EQ(error_of([] { truth_of(u"yes"_v); }), DISP_E_TYPEMISMATCH);
}

}  // namespace
}  // namespace tavrelle
