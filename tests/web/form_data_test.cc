// Query strings and url-encoded form bodies: "+" is a blank, "%2B" a plus, names are decoded as
// values are, and the reverse writes what reads back.
#include "host/http/form_data.h"

#include <gtest/gtest.h>

namespace tavrelle::http {
namespace {

using Fields = std::vector<std::pair<String, String>>;

TEST(FormData, FieldsAreDecodedByTheFormEncodingRules) {
  const struct {
    const char* text;
    Fields fields;
    const char* rule;
  } cases[] = {
      {"a=1&b=x+y%21", {{u"a", u"1"}, {u"b", u"x y!"}}, "'+' is a blank"},
      {"sum=1%2B1", {{u"sum", u"1+1"}}, "'%2B' is a plus"},
      {"sum=1%2b1+%2B+1", {{u"sum", u"1+1 + 1"}}, "lower-case hexadecimal digits, '+' beside '%2B'"},
      {"first+name=Ann", {{u"first name", u"Ann"}}, "names are decoded too"},
      {"q=caf%C3%A9", {{u"q", u"café"}}, "UTF-8 bytes"},
      {"q=caf%E9+%80", {{u"q", u"café €"}}, "bytes that are no UTF-8: windows-1252, as a classic page posts them"},
      {"q=%EF%BF%BD", {{u"q", u"\uFFFD"}}, "the replacement character itself is UTF-8"},
      {"p=100%&r=%zz", {{u"p", u"100%"}, {u"r", u"%zz"}}, "a '%' without two digits stays"},
      {"flag&&=x&v=", {{u"flag", u""}, {u"", u"x"}, {u"v", u""}}, "no '=', empty fields skipped"},
      {"n=%u4E00%u00e9+x", {{u"n", u"\u4E00\u00E9 x"}}, "'%u' and four digits, as escape() writes, is that unit"},
      {"n=caf%E9%u20AC%C3%A9", {{u"n", u"caf\u00E9\u20AC\u00E9"}}, "the bytes around a '%u' are read as without it"},
      {"%U4E00=1&m=%u12&k=%u12G4", {{u"\u4E00", u"1"}, {u"m", u"%u12"}, {u"k", u"%u12G4"}},
       "in names too; fewer than four digits stay as they are"},
      {"s=%uD83D%uDE00", {{u"s", u"\U0001F600"}}, "a character past the first plane as its two units"},
      {"h=%uD83Dx&l=%uDE00%uD83D&p=%uDBFF%uDFFF", {{u"h", u"\uFFFDx"}, {u"l", u"\uFFFD\uFFFD"}, {u"p", u"\U0010FFFF"}},
       "half of a pair alone is U+FFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_form_data(c.text), c.fields) << c.rule << ": " << c.text;
}

TEST(FormData, WrittenFieldsReadBack) {
  const Fields fields = {{u"a b", u"1+1=2"}, {u"é", u"x&y%z"}, {u"empty", u""}};
  const std::string text = encode_form_data(fields);
  EXPECT_EQ(text, "a+b=1%2B1%3D2&%C3%A9=x%26y%25z&empty=");
  EXPECT_EQ(parse_form_data(text), fields);
}

}  // namespace
}  // namespace tavrelle::http
