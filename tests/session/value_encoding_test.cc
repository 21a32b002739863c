// The stored encoding: every kept type comes back with its type and value, records of another kind or
// version and cut records are refused, and objects are not kept.
#include "host/state/value_encoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "host/objects/session.h"

namespace tavrelle::state {
namespace {

TEST(ValueEncoding, EachKeptTypeComesBackWithItsTypeAndValue) {
  const Variant values[] = {
      Variant(),
      Variant::null(),
      Variant::ui1(255),
      Variant::i2(-32768),
      Variant::i4(2147483647),
      Variant::r4(1.5f),
      Variant::r8(-0.1),
      Variant::r8(std::numeric_limits<double>::infinity()),
      Variant::date(37331.5857523148),  // 15 March 2002 14:03:29
      Variant::date(-657434.0),         // 1 January 100
      Variant::boolean(true),
      Variant::boolean(false),
      Variant::string(u""),
      Variant::string(u"caf\u00e9 \U0001F600 \xD800 lone"),
      Variant::currency(-9223372036854775807LL),
      Variant::array(SafeArray::vector({})),
      Variant::array(SafeArray::vector({Variant::i4(1), Variant::string(u"two"), Variant::null(),
                                        Variant::array(SafeArray::vector({Variant::boolean(true)}))})),
      [] {
        SafeArray a({{1, 2}, {-3, 3}});  // Dim a(1 To 2, -3 To -1), filled in storage order
        std::int32_t n = 0;
        for (Variant& e : a.elements()) e = Variant::i2(static_cast<std::int16_t>(n++));
        return Variant::array(std::move(a));
      }(),
  };
  for (const Variant& v : values) {
    const Variant back = decode_value(encode_value(v));
    EXPECT_EQ(back.type(), v.type()) << var_type_name(v.type());
    EXPECT_TRUE(back.is_array() ? back.as_array().same_as(v.as_array()) : back.same_as(v)) << var_type_name(v.type());
  }
  const Variant nan = decode_value(encode_value(Variant::r8(std::nan(""))));
  EXPECT_TRUE(std::isnan(nan.as_r8()));
}

TEST(ValueEncoding, ASessionRecordKeepsNamesInOrderWithItsSettings) {
  SessionRecord r;
  r.timeout_minutes = 45;
  r.lcid = 1036;
  r.code_page = 65001;
  r.number = 123456789;
  r.values = {{u"Cart", Variant::i4(3)}, {u"user", Variant::string(u"ann")}, {u"When", Variant::date(40000)}};
  const SessionRecord back = decode_session(encode_session(r));
  EXPECT_EQ(back.timeout_minutes, 45);
  EXPECT_EQ(back.lcid, 1036);
  EXPECT_EQ(back.code_page, 65001);
  EXPECT_EQ(back.number, 123456789);
  ASSERT_EQ(back.values.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(back.values[i].first, r.values[i].first);
    EXPECT_TRUE(back.values[i].second.same_as(r.values[i].second));
  }
  const auto [name, value] = decode_named_value(encode_named_value(u"Hits", Variant::i4(7)));
  EXPECT_EQ(name, u"Hits");
  EXPECT_EQ(value.as_i4(), 7);
}

TEST(ValueEncoding, RecordsThatAreNotOfThisVersionOrCutShortAreRefused) {
  const std::string good = encode_session({20, 0, 0, 7, {{u"a", Variant::string(u"text")}}});
  ASSERT_NO_THROW(decode_session(good));
  struct Row {
    const char* why;
    std::string bytes;
  };
  std::string later_version = good;
  later_version[2] = 3;
  const Row rows[] = {
      {"empty", ""},
      {"cut in the header", good.substr(0, 2)},
      {"cut in the settings", good.substr(0, 9)},
      {"cut in a name", good.substr(0, 20)},
      {"cut in the last value", good.substr(0, good.size() - 1)},
      {"bytes after it", good + "x"},
      {"a later version", later_version},
      {"a value record", encode_value(Variant::i4(1))},
      {"a count past the bytes", std::string("TS\x01", 3) + std::string(12, '\0') + std::string("\xff\xff\xff\xff", 4)},
  };
  for (const Row& row : rows) EXPECT_THROW(decode_session(row.bytes), BadRecord) << row.why;
  EXPECT_THROW(decode_value(std::string("TV\x01q", 4)), BadRecord) << "unknown type tag";
  // An array that claims more elements than its record holds, and arrays nested past any use.
  std::string huge("TV\x01" "a\x02", 5);
  huge += std::string("\0\0\0\0\xff\xff\xff\x7f", 8) + std::string("\0\0\0\0\xff\xff\xff\x7f", 8);
  EXPECT_THROW(decode_value(huge), BadRecord);
  Variant deep = Variant::i4(0);
  for (int i = 0; i < 40; ++i) deep = Variant::array(SafeArray::vector({deep}));
  EXPECT_THROW(decode_value(encode_value(deep)), BadRecord);
}

// A session saved by the first version (without a number) reads with none.
TEST(ValueEncoding, AFirstVersionSessionRecordStillReads) {
  const std::string first("TS\x01" "\x2d\0\0\0" "\x0c\x04\0\0" "\0\0\0\0" "\x01\0\0\0" "\x01\0\0\0" "a\0" "i\x07\0\0\0",
                          30);
  const SessionRecord r = decode_session(first);
  EXPECT_EQ(r.timeout_minutes, 45);
  EXPECT_EQ(r.lcid, 1036);
  EXPECT_EQ(r.number, 0);
  ASSERT_EQ(r.values.size(), 1u);
  EXPECT_EQ(r.values[0].first, u"a");
  EXPECT_EQ(r.values[0].second.as_i4(), 7);
}

TEST(ValueEncoding, AnObjectIsRefusedWithAReason) {
  ComPtr<IDispatch> contents = host::new_contents_object(nullptr, u"x");
  try {
    encode_value(Variant::object(contents));
    FAIL() << "an object was encoded";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), DISP_E_TYPEMISMATCH);
    EXPECT_NE(utf8(e.description()).find("object"), std::string::npos) << utf8(e.description());
  }
}

}  // namespace
}  // namespace tavrelle::state
