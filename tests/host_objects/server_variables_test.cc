// The server variables as a page's objects read them: names case-blind, a name given twice read as
// its values joined, the UTF-8 the server read turned into text only when read.
#include "host/objects/server_variables.h"

#include <gtest/gtest.h>

namespace tavrelle::host {
namespace {

TEST(ServerVariables, NamesCompareCaseBlindAndRepeatedNamesJoin) {
  ServerVariables v{{u"HTTP_ACCEPT", u"*/*"}, {u"SCRIPT_NAME", u"/p.asp"}};
  v.add("http_accept", "text/html");
  v.add("HTTP_USER_AGENT", "caf\xC3\xA9 \xFF");  // as sent: a stray byte reads as U+FFFD
  v.add("HTTP_X", "a");
  v.extend_last("; b");
  const struct {
    const char16_t* name;
    std::optional<String> first, all;
  } cases[] = {
      {u"HTTP_ACCEPT", u"*/*", u"*/*, text/html"},
      {u"Http_Accept", u"*/*", u"*/*, text/html"},
      {u"script_name", u"/p.asp", u"/p.asp"},
      {u"HTTP_USER_AGENT", u"caf\u00E9 \uFFFD", u"caf\u00E9 \uFFFD"},
      {u"HTTP_X", u"a; b", u"a; b"},
      {u"HTTP_HOST", std::nullopt, std::nullopt},
      {u"SCRIPT_NAM", std::nullopt, std::nullopt},
      {u"SCRIPT_NAM\u00C9", std::nullopt, std::nullopt},
      {u"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(v.first(c.name), c.first) << utf8(c.name);
    EXPECT_EQ(v.find(c.name), c.all) << utf8(c.name);
  }
  EXPECT_EQ(v.values(u"HTTP_ACCEPT"), (std::vector<String>{u"*/*", u"text/html"}));
  EXPECT_EQ(v.position("http_accept"), 0u);
  EXPECT_EQ(v.position("HTTP_ACCEPT", 1), 2u);
  EXPECT_EQ(v.position("HTTP_HOST"), v.size());
  ASSERT_EQ(v.fields().size(), 5u);
  EXPECT_EQ(v.fields()[2], (std::pair<String, String>{u"http_accept", u"text/html"}));
}

TEST(ServerVariables, OnlyTheLastValueGrows) {
  ServerVariables v;
  v.add("A", "1");
  v.add("B", "2");
  v.extend_last("3");
  v.add("C", "");
  v.extend_last("4");
  EXPECT_EQ(v.fields(), (std::vector<std::pair<String, String>>{{u"A", u"1"}, {u"B", u"23"}, {u"C", u"4"}}));
}

}  // namespace
}  // namespace tavrelle::host
