// The argument forms of `tavrelle call` and the JSON form of values.
#include <gtest/gtest.h>

#include "host/cli/cli.h"
#include "host/cli/values.h"
#include "platform/services/automation_date.h"

namespace tavrelle::host::cli {
namespace {

double date_of(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return *date_from_parts({y, mo, d, h, mi, s, ms});
}

TEST(ArgumentTest, EachFormGivesItsType) {
  struct Case {
    const char* text;
    Variant want;
  } cases[] = {
      {"str:5", Variant::string(u"5")},
      {"str:", Variant::string(u"")},
      {"str:null", Variant::string(u"null")},
      {"i2:-32768", Variant::i2(-32768)},
      {"i4:2147483647", Variant::i4(2147483647)},
      {"r8:2.5", Variant::r8(2.5)},
      {"r8:-1e3", Variant::r8(-1000)},
      {"bool:true", Variant::boolean(true)},
      {"bool:false", Variant::boolean(false)},
      {"date:2002-03-05", Variant::date(date_of(2002, 3, 5))},
      {"date:1899-12-29T06:00:00", Variant::date(-1.25)},
      {"date:2002-03-05T23:59:59", Variant::date(date_of(2002, 3, 5, 23, 59, 59))},
      {"null", Variant::null()},
      {"empty", Variant()},
      {"Null", Variant::string(u"Null")},
      {"1/5/2002 14:03:09", Variant::string(u"1/5/2002 14:03:09")},
      {"x:7", Variant::string(u"x:7")},
      {"caf\xC3\xA9", Variant::string(u"caf\u00e9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Variant got = parse_argument(c.text);
    EXPECT_TRUE(got.same_as(c.want)) << "type " << var_type_name(got.type());
  }
}

TEST(ArgumentTest, AKnownPrefixWithAnUnreadableValueIsAUsageError) {
  for (const char* text : {"i2:", "i2:abc", "i2:32768", "i2:1.5", "i4:2147483648", "r8:x", "r8:1,5", "r8:inf",
                           "bool:yes", "bool:True", "date:2002-02-30", "date:2002-3-5", "date:2002-03-05 10:00:00",
                           "date:2002-03-05T25:00:00", "date:0099-01-01"}) {
    EXPECT_THROW(parse_argument(text), UsageError) << text;
  }
}

TEST(JsonValueTest, EachTypeHasItsShape) {
  using J = nlohmann::ordered_json;
  struct Case {
    Variant value;
    const char* want;
  } cases[] = {
      {Variant(), R"({"type":"empty","value":null})"},
      {Variant::null(), R"({"type":"null","value":null})"},
      {Variant::i2(-7), R"({"type":"i2","value":-7})"},
      {Variant::i4(70000), R"({"type":"i4","value":70000})"},
      {Variant::r4(0.5f), R"({"type":"r4","value":0.5})"},
      {Variant::r4(0.1f), R"({"type":"r4","value":0.1})"},
      {Variant::r8(2.25), R"({"type":"r8","value":2.25})"},
      {Variant::boolean(true), R"({"type":"bool","value":true})"},
      {Variant::date(date_of(2002, 3, 5, 10, 20, 30)), R"({"type":"date","value":"2002-03-05T10:20:30"})"},
      {Variant::date(date_of(2002, 3, 5, 10, 20, 30, 250)), R"({"type":"date","value":"2002-03-05T10:20:30.250"})"},
      {Variant::date(-1.25), R"({"type":"date","value":"1899-12-29T06:00:00"})"},
      {Variant::string(u"a\"b\\c\u00e9\u0001"), R"({"type":"str","value":"a\"b\\cé\u0001"})"},
      {Variant::object(nullptr), R"({"type":"object","value":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_of(c.value).dump(-1, ' ', false), c.want);
  EXPECT_EQ(J::parse(json_of(Variant::r8(0.1)).dump())["value"].get<double>(), 0.1);
}

}  // namespace
}  // namespace tavrelle::host::cli
