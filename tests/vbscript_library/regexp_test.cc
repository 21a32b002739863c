// New RegExp through late-bound calls, as a page reaches it.
#include "host/vbscript/library/regexp.h"

#include "library_test_support.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/late_bound.h"
#include "platform/binding/invoke.h"

namespace tavrelle::vbscript {
namespace {

using namespace testing;

struct Options {
  bool global = false;
  bool ignore_case = false;
  bool multiline = false;
};

ComPtr<IDispatch> regexp(StringView pattern, Options o = {}) {
  ComPtr<IDispatch> re = create_regexp();
  put_property(re.get(), u"Pattern", {Variant::string(pattern)});
  put_property(re.get(), u"Global", {B(o.global)});
  put_property(re.get(), u"IgnoreCase", {B(o.ignore_case)});
  put_property(re.get(), u"Multiline", {B(o.multiline)});
  return re;
}

// Every match as "value@first_index", submatches in brackets.
std::vector<std::string> matches(IDispatch* re, StringView text) {
  const Variant all = call_method(re, u"Execute", {Variant::string(text)});
  std::vector<std::string> out;
  const std::int32_t count = get_property(all.as_object(), u"Count").as_i4();
  for (std::int32_t i = 0; i < count; ++i) {
    const Variant m = get_property(all.as_object(), u"Item", {I4(i)});
    std::string row = utf8(get_property(m.as_object(), u"Value").as_string()) + "@" +
                      std::to_string(get_property(m.as_object(), u"FirstIndex").as_i4());
    EXPECT_EQ(get_property(m.as_object(), u"Length").as_i4(),
              static_cast<std::int32_t>(get_property(m.as_object(), u"Value").as_string().size()));
    const Variant subs = get_property(m.as_object(), u"SubMatches");
    const std::int32_t n = get_property(subs.as_object(), u"Count").as_i4();
    for (std::int32_t s = 0; s < n; ++s) {
      const Variant sub = get_property(subs.as_object(), u"Item", {I4(s)});
      row += sub.is_empty() ? "[-]" : "[" + utf8(sub.as_string()) + "]";
    }
    out.push_back(row);
  }
  return out;
}

using Rows = std::vector<std::string>;

TEST(RegExp, ExecuteFindsMatchesWithTheirPositionsAndSubmatches) {
  struct Case {
    const char16_t* pattern;
    Options options;
    const char16_t* text;
    Rows want;
    const char* rule;
  };
  const Case cases[] = {
      {u"\\d+", {}, u"a12b345", {"12@1"}, "without Global: the first match"},
      {u"\\d+", {true}, u"a12b345", {"12@1", "345@4"}, "Global: every match"},
      {u"(\\w+)@(\\w+)\\.com", {true}, u"x ann@site.com, bo@web.com", {"ann@site.com@2[ann][site]", "bo@web.com@16[bo][web]"}, "submatches"},
      {u"(a)|(b)", {true}, u"ab", {"a@0[a][-]", "b@1[-][b]"}, "a group that took no part is Empty"},
      {u"abc", {true, true}, u"ABC abc", {"ABC@0", "abc@4"}, "IgnoreCase"},
      {u"^\\w+", {true}, u"one\ntwo", {"one@0"}, "^ at the start only"},
      {u"^\\w+", {true, false, true}, u"one\ntwo", {"one@0", "two@4"}, "Multiline: ^ after each newline"},
      {u"\\w+$", {true}, u"one\ntwo\n", {}, "$ only at the very end: not before a final newline"},
      {u"\\w+$", {true, false, true}, u"one\ntwo", {"one@0", "two@4"}, "Multiline: $ before each newline"},
      {u"x*", {true}, u"ab", {"@0", "@1", "@2"}, "empty matches step on by one"},
      {u"\\u00e9+", {true}, u"caf\u00e9\u00e9", {"\xc3\xa9\xc3\xa9@3"}, "\\u escapes"},
      {u"(a)?\\1b", {}, u"b", {"b@0[-]"}, "a back reference to a group that took no part matches nothing"},
      {u"[^]", {true}, u"ab", {"a@0", "b@1"}, "[^] is any unit"},
      {u"", {}, u"abc", {"@0"}, "an empty pattern matches at the start"},
  };
  for (const Case& c : cases) {
    const ComPtr<IDispatch> re = regexp(c.pattern, c.options);
    EXPECT_EQ(matches(re.get(), c.text), c.want) << c.rule;
  }
}

TEST(RegExp, TestAndThePropertiesReadBack) {
  const ComPtr<IDispatch> re = regexp(u"^\\d{5}$");
  EXPECT_TRUE(call_method(re.get(), u"Test", {S(u"75001")}).as_bool());
  EXPECT_FALSE(call_method(re.get(), u"Test", {S(u"7500")}).as_bool());
  put_property(re.get(), u"Pattern", {S(u"^[a-z]+$")});  // a new pattern is compiled anew
  EXPECT_TRUE(call_method(re.get(), u"Test", {S(u"abc")}).as_bool());
  EXPECT_FALSE(call_method(re.get(), u"Test", {S(u"ABC")}).as_bool());
  put_property(re.get(), u"IgnoreCase", {B(true)});
  EXPECT_TRUE(call_method(re.get(), u"Test", {S(u"ABC")}).as_bool());
  EXPECT_EQ(get_property(re.get(), u"Pattern").as_string(), u"^[a-z]+$");
  EXPECT_TRUE(same(B(true), get_property(re.get(), u"IgnoreCase")));
  EXPECT_TRUE(same(B(false), get_property(re.get(), u"Global")));
  EXPECT_TRUE(same(B(false), get_property(re.get(), u"Multiline")));

  Library lib;
  EXPECT_TRUE(same(S(u"IRegExp2"), lib.call(u"TypeName", {Variant::object(re)})));
  const Variant all = call_method(re.get(), u"Execute", {S(u"abc")});
  EXPECT_TRUE(same(S(u"IMatchCollection2"), lib.call(u"TypeName", {all})));
  // The default members: Matches(0) is the first match, whose value is the match's text.
  std::vector<Variant> index{I4(0)};
  const Variant first = invoke(all.as_object(), DISPID_VALUE, kPropertyGet, index);
  EXPECT_TRUE(same(S(u"IMatch2"), lib.call(u"TypeName", {first})));
  EXPECT_EQ(invoke(first.as_object(), DISPID_VALUE, kPropertyGet, {}).as_string(), u"abc");
  EXPECT_TRUE(same(I4(3), lib.call(u"Len", {first}))) << "functions read a match through its default member";
  const ComPtr<IDispatch> groups = regexp(u"(a)(b)");
  const Variant m = get_property(call_method(groups.get(), u"Execute", {S(u"xab")}).as_object(), u"Item", {I4(0)});
  EXPECT_EQ(get_property(m.as_object(), u"SubMatches", {I4(1)}).as_string(), u"b") << "m.SubMatches(1)";
}

TEST(RegExp, MatchesAndSubMatchesAreCollectionsForEachWalks) {
  const ComPtr<IDispatch> re = regexp(u"(\\w)(\\d)", {true});
  const Variant all = call_method(re.get(), u"Execute", {S(u"a1 b2 c3")});
  std::vector<String> values;
  const ComPtr<IEnumVariant> e = enumerator_of(all.as_object());
  for (Variant m; next_item(*e, m);) {
    values.push_back(get_property(m.as_object(), u"Value").as_string());
    std::vector<String> subs;
    const Variant sub_matches = get_property(m.as_object(), u"SubMatches");
    const ComPtr<IEnumVariant> s = enumerator_of(sub_matches.as_object());
    for (Variant sub; next_item(*s, sub);) subs.push_back(sub.as_string());
    EXPECT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0] + subs[1], values.back());
  }
  EXPECT_EQ(values, (std::vector<String>{u"a1", u"b2", u"c3"}));
}

TEST(RegExp, ReplaceWithGroupReferencesAndFunctions) {
  struct Case {
    const char16_t* pattern;
    bool global;
    const char16_t* text;
    const char16_t* with;
    const char16_t* want;
    const char* rule;
  };
  const Case cases[] = {
      {u"o", false, u"foo boo", u"0", u"f0o boo", "without Global: the first"},
      {u"o", true, u"foo boo", u"0", u"f00 b00", "Global: every one"},
      {u"(\\w+) (\\w+)", false, u"John Smith", u"$2, $1", u"Smith, John", "numbered groups"},
      {u"b", false, u"abc", u"[$`|$&|$']", u"a[a|b|c]c", "before, match, after"},
      {u"b", false, u"abc", u"$$", u"a$c", "a dollar"},
      {u"(b)", false, u"abc", u"$2$0$x$", u"a$2$0$x$c", "references to no group stay as written"},
      {u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", false, u"abcdefghij", u"$10-$1", u"j-a", "two-digit group"},
      {u"(a)", false, u"a", u"$10", u"a0", "two digits without that group: one digit and a 0"},
      {u"x*", true, u"ab", u"-", u"-a-b-", "empty matches"},
      {u"\\s+", true, u"a  b\t\tc", u" ", u"a b c", "collapse blanks"},
  };
  for (const Case& c : cases) {
    const ComPtr<IDispatch> re = regexp(c.pattern, {c.global});
    EXPECT_EQ(utf8(call_method(re.get(), u"Replace", {S(c.text), S(c.with)}).as_string()), utf8(c.want)) << c.rule;
  }
}

// A function reference as the replacement: records its arguments, answers them joined.
class Recorder final : public DispatchObject<Recorder, IDispatch> {
 public:
  static const InterfaceDesc& interface_desc() {
    static constexpr InterfaceDesc desc{"Recorder", {0x9, 0x8, 0x7, {6, 5, 4, 3, 2, 1, 0, 0}}, 0, {}};
    return desc;
  }
  static std::span<const Thunk> thunks() { return {}; }
  HResult Invoke(DispId id, std::uint16_t, std::span<Variant> args, Variant* result, ExceptionInfo*,
                 std::uint32_t*) override {
    if (id != DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
    String joined;
    for (const Variant& a : args) joined += u"<" + to_text(a) + u">";
    *result = Variant::string(joined);
    return S_OK;
  }
};

TEST(RegExp, ReplaceCallsAFunctionReference) {
  const ComPtr<IDispatch> re = regexp(u"(\\d)(x)?", {true});
  const ComPtr<IDispatch> f = ComPtr<IDispatch>::adopt(new Recorder());
  EXPECT_EQ(utf8(call_method(re.get(), u"Replace", {S(u"a1b2x"), Variant::object(f)}).as_string()),
            "a<1><1><><1><a1b2x>b<2x><2><x><3><a1b2x>");
}

// Where the language's pattern syntax and PCRE2's part, the pattern means what it means to VBScript.
TEST(RegExp, PatternsReadInTheLanguagesDialect) {
  struct Case {
    const char16_t* pattern;
    StringView text;
    Rows want;
    const char* rule;
  };
  const Case cases[] = {
      {u"\\A\\e\\z", u"xAez", {"Aez@1"}, "an escaped letter without a meaning is the letter"},
      {u"\\Qa\\E", u"a QaE", {"QaE@2"}, "no quoting"},
      {u"\\p{L}", u"ap{L}", {"p{L}@1"}, "no properties"},
      {u"a\\vb", u"a\vb a\nb", {"a\vb@0"}, "\\v is the vertical tab only"},
      {u"(a)\\1", u"aa", {"aa@0[a]"}, "a back-reference"},
      {u"(a)\\2", u"a\x02", {"a\x02@0[a]"}, "past the groups: an octal code"},
      {u"\\8", u"8", {"8@0"}, "no octal digit: the digit"},
      {u"a\\0", StringView(u"a0a\0", 4), {std::string("a\0@2", 4)}, "\\0 is the NUL character"},
      {u"[\\d-z]+", u"a-1z", {"-1z@1"}, "a dash beside a class escape is a dash"},
      {u"[[a]+", u"x[a", {"[a@1"}, "a bracket in a class is a bracket"},
      {u"[\\B\\e]+", u"aBe", {"Be@1"}, "in a class too"},
      {u"a{1", u"a{1", {"a{1@0"}, "a brace that makes no quantifier"},
      {u"a{2}b", u"aab", {"aab@0"}, "a brace quantifier"},
      {u"a+?", u"aa", {"a@0"}, "lazy"},
      {u"\\cj", u"\n", {"\n@0"}, "a control letter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    const ComPtr<IDispatch> re = regexp(c.pattern);
    EXPECT_EQ(matches(re.get(), c.text), c.want) << utf8(c.pattern);
  }
}

TEST(RegExp, IgnoreCaseFoldsLettersBeyondAscii) {
  const Options blind{.global = true, .ignore_case = true};
  EXPECT_EQ(matches(regexp(u"été", blind).get(), u"ÉTÉ Été"), (Rows{"ÉTÉ@0", "Été@4"}));
  EXPECT_EQ(matches(regexp(u"[à-ÿ]+", blind).get(), u"ÀÉ"), (Rows{"ÀÉ@0"}));
  EXPECT_EQ(matches(regexp(u"\\u0436", blind).get(), u"Ж"), (Rows{"Ж@0"})) << "an escaped letter";
  EXPECT_EQ(matches(regexp(u"é", {}).get(), u"É"), Rows{}) << "and only when asked";
  const String surrogates = u"a\xD83D\xDE00\xD83D";
  EXPECT_EQ(matches(regexp(u"é?", blind).get(), surrogates).size(), 5u)
      << "an empty match at each unit, lone surrogates included";
  EXPECT_EQ(matches(regexp(u"\\uD83D", blind).get(), surrogates), (Rows{utf8(u"\xD83D") + "@1", utf8(u"\xD83D") + "@3"}))
      << "an escaped surrogate, unit by unit";
}

TEST(RegExp, PatternErrorsWhenFirstUsed) {
  struct Case {
    const char16_t* pattern;
    int error;
  };
  const Case cases[] = {
      {u"(ab", 5020}, {u"[ab", 5019}, {u"*a", 5018}, {u"[z-a]", 5021}, {u"a{2,1}", 5018}, {u"(?<", 5017},
      // Constructs of other dialects VBScript does not read.
      {u"(?<=a)b", 5017}, {u"(?i)a", 5017}, {u"(?<name>a)", 5017}, {u"(?>a)", 5017}, {u"a++", 5018},
      {u"a{2}+", 5018}, {u"a??+", 5018},
  };
  for (const Case& c : cases) {
    const ComPtr<IDispatch> re = regexp(c.pattern);  // setting the pattern raises nothing
    try {
      call_method(re.get(), u"Test", {S(u"abc")});
      ADD_FAILURE() << utf8(c.pattern) << " should fail";
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.number(), vbs_error(c.error)) << utf8(c.pattern);
      EXPECT_EQ(e.description(), error_text(c.error));
    }
  }
  const ComPtr<IDispatch> re = regexp(u"a");
  const Variant all = call_method(re.get(), u"Execute", {S(u"a")});
  try {
    get_property(all.as_object(), u"Item", {I4(1)});
    ADD_FAILURE() << "Item past the end should fail";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), vbs_error(5));
  }
}

}  // namespace
}  // namespace tavrelle::vbscript
