// JScript's own library as classic pages use it: Error(number, description) and the numbers and
// texts of the engine's errors, the version functions, getYear and the texts of dates, the HTML
// methods of strings and substr, conditional compilation. Each table row is one page expression and what it must give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "host/jscript/call_assignment.h"
#include "host/jscript/jscript_engine.h"
#include "host/objects/in_memory_page.h"
#include "platform/services/number_formatter.h"
#include "platform/services/server_locale.h"
#include "platform/text/unicode.h"
#include "test_site.h"

namespace tavrelle::jscript {
namespace {

struct Outcome {
  String written;
  std::optional<ScriptFailure> failure;
};

struct JScriptLibraryTest : ::testing::Test {
  testing_support::TestSite site;
  host::PageRequest request;  // what the pages are asked

  // Runs `text` as a JScript page (the directive shares its first line, so lines keep their numbers).
  Outcome run(std::string_view text) {
    const auto file = site.write("p.asp", "<%@ LANGUAGE=\"JScript\" %>" + std::string(text));
    std::shared_ptr<const CompiledPage> compiled;
    try {
      compiled = std::make_shared<CompiledPage>(compile_page({site.root(), file, "/p.asp"}, testing_support::page_languages()));
    } catch (const pages::PageSyntaxError& e) {
      ADD_FAILURE() << e.what();
      return {};
    }
    host::InMemoryPage page(request, {site.root().string(), {}});
    PageScope scope;
    scope.objects = {{"Response", page.response()}, {"Request", page.request()}, {"Server", page.server()}};
    scope.response = page.response();
    scope.ended = [&page] { return page.response_state().ended; };
    Outcome out;
    out.failure = JScriptEngine::of_this_thread().run(compiled, scope, pages::PageLimits{});
    page.end_page();
    out.written = page.written();
    return out;
  }

  // What the page writes of `expression` as a script string (String(...), so numbers and Booleans
  // read the script's way).
  std::string value_of(const std::string& expression) {
    const Outcome out = run("<%= String((" + expression + ")) %>");
    if (out.failure) return "failed: " + utf8(out.failure->description);
    return utf8(out.written);
  }
};

struct ExpressionCase {
  std::string expression;
  std::string want;
};

void expect_values(JScriptLibraryTest& t, std::initializer_list<ExpressionCase> cases) {
  for (const ExpressionCase& c : cases) EXPECT_EQ(t.value_of(c.expression), c.want) << c.expression;
}

// Pins the process's zone for a test (India: +0530 all year, so local and UTC times differ).
struct PinnedZone {
  std::optional<std::string> saved = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
  explicit PinnedZone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  ~PinnedZone() {
    if (saved) setenv("TZ", saved->c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }
};

TEST_F(JScriptLibraryTest, ErrorTakesANumberAndADescription) {
  expect_values(*this, {
                           {"[new Error(42, 'custom')].map(function (e) { return e.number + '|' + e.description + '|' + e.message; })",
                            "42|custom|custom"},
                           {"[new Error()].map(function (e) { return e.number + '|' + e.description + '|' + e.message; })",
                            "0||"},
                           {"new Error(7).number + '|' + new Error(7).description", "7|"},
                           // A lone text is the description, as the standard constructor reads it.
                           {"new Error('mine').number + '|' + new Error('mine').description", "0|mine"},
                           {"Error(3, 'called').description", "called"},
                           {"new Error(1, 'x') instanceof Error", "true"},
                           {"new TypeError('t').description", "t"},
                           {"new Error(1, 'x')", "[object Error]"},
                           {"new RangeError('r')", "[object Error]"},
                       });
}

TEST_F(JScriptLibraryTest, RunTimeErrorsHaveJScriptsNumbersAndTexts) {
  struct Case {
    const char* statement;
    std::uint32_t number;
    const char* description;
  } cases[] = {
      {"var o = null; var v = o.x;", 0x800A138F, "'o' is null or not an object"},
      {"var p = {a: null}; p.a.b = 1;", 0x800A138F, "'p.a' is null or not an object"},
      {"var d = {find: function () { return null; }}; d.find('q').value;", 0x800A138F,
       "'d.find(...)' is null or not an object"},
      {"var u; u[0];", 0x800A138F, "'u' is null or not an object"},
      {"var f; f();", 0x800A138A, "Object expected"},
      {"var n = 1; n();", 0x800A138A, "Function expected"},
      {"var o = {}; o.missing();", 0x800A01B6, "Object doesn't support this property or method"},
      {"var n = 5, v = new n();", 0x800A138A, "Function expected"},
      {"var v = new Math.max();", 0x800A01BD, "Object doesn't support this action"},
      {"var b = {} instanceof 5;", 0x800A138F, "Object expected"},
      {"var f = function () {}; f.prototype = 1; var b = {} instanceof f;", 0x800A139F,
       "Function does not have a valid prototype object"},
      {"var s = Number.prototype.toFixed.call('x', 1);", 0x800A1389, "Number expected"},
      {"var s = Date.prototype.getYear.call({});", 0x800A138E, "Date object expected"},
      {"var s = VBArray.prototype.toArray.call({});", 0x800A1395, "VBArray expected"},
      {"var s = Enumerator.prototype.atEnd.call({});", 0x800A1397, "Enumerator object expected"},
      {"undefinedThing();", 0x800A1391, "'undefinedThing' is undefined"},
      {"var a = []; a.length = -1;", 0x800A13A5, "Array length must be a finite positive integer"},
      {"var a = new Array(-1);", 0x800A13A5, "Array length must be a finite positive integer"},
      {"var s = (1).toFixed(21);", 0x800A13A2, "The number of fractional digits is out of range"},
      {"var s = (1).toExponential(-1);", 0x800A13A2, "The number of fractional digits is out of range"},
      {"var s = (1).toPrecision(0);", 0x800A13A3, "The precision is out of range"},
      {"var s = encodeURIComponent('\\uD800');", 0x800A13A0, "The URI to be encoded contains an invalid character"},
      {"var s = decodeURIComponent('%');", 0x800A13A1, "The URI to be decoded is not a valid encoding"},
      {"var r = new RegExp('(a');", 0x800A139C, "Expected ')' in regular expression"},
      {"var r = new RegExp('[a');", 0x800A139B, "Expected ']' in regular expression"},
      {"var r = new RegExp('*a');", 0x800A139A, "Unexpected quantifier"},
      {"var r = new RegExp('a)');", 0x800A1399, "Syntax error in regular expression"},
      {"throw new Error(42, 'custom');", 42, "custom"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(run(std::string("<% try { ") + c.statement +
                       " } catch (e) { Response.Write((e.number >>> 0) + '|' + e.description + '|' + "
                       "(e.message === e.description)); } %>")
                       .written),
              std::to_string(c.number) + "|" + c.description + "|true")
        << c.statement;
    const Outcome uncaught = run(std::string("<%\n") + c.statement + "\n%>");
    ASSERT_TRUE(uncaught.failure) << c.statement;
    EXPECT_EQ(uncaught.failure->number, hresult(c.number)) << c.statement;
    EXPECT_EQ(utf8(uncaught.failure->description), c.description) << c.statement;
    EXPECT_EQ(uncaught.failure->source, u"JScript runtime error") << c.statement;
    EXPECT_EQ(uncaught.failure->where.line, 2) << c.statement;
  }
}

TEST_F(JScriptLibraryTest, CompileErrorsHaveJScriptsNumbersAndTexts) {
  struct Case {
    const char* code;
    std::uint32_t number;
    const char* description;
  } cases[] = {
      {"var x = 1 var y = 2;", 0x800A03EC, "Expected ';'"},
      {"var s = \"abc;", 0x800A03F7, "Unterminated string constant"},
      {"return 1;", 0x800A03FA, "'return' statement outside of function"},
      {"var = 2;", 0x800A03F2, "Expected identifier"},
      {"var a = #;", 0x800A03F6, "Invalid character"},
      {"/* open", 0x800A03F8, "Unterminated comment"},
      {"if (1 { }", 0x800A03EA, "Syntax error"},
      {"var r = /(a/;", 0x800A139C, "Expected ')' in regular expression"},
  };
  for (const Case& c : cases) {
    const Outcome out = run(std::string("<%\n\n") + c.code + "\n%>");
    ASSERT_TRUE(out.failure) << c.code;
    EXPECT_EQ(out.failure->number, hresult(c.number)) << c.code;
    EXPECT_EQ(utf8(out.failure->description), c.description) << c.code;
    EXPECT_EQ(out.failure->source, u"JScript compilation error") << c.code;
    EXPECT_EQ(out.failure->where.line, 3) << c.code;
  }
}

TEST_F(JScriptLibraryTest, NumbersAreWrittenAsJScriptWroteThem) {
  expect_values(*this, {
                           {"(255).toString(16) + ' ' + (-255).toString(2) + ' ' + (3.75).toString(8)", "ff -11111111 3.6"},
                           {"(123.456).toFixed(1) + ' ' + (0).toFixed(2) + ' ' + (2.5).toFixed(0) + ' ' + (-1.5).toFixed(0)",
                            "123.5 0.00 3 -2"},
                           {"(1e21).toFixed(2) + ' ' + (0.000001).toFixed(7)", "1e+21 0.0000010"},
                           {"(123.456).toPrecision(2) + ' ' + (123456).toPrecision(3) + ' ' + (0.00001).toPrecision(1)",
                            "1.2e+2 1.23e+5 0.00001"},
                           {"(123.456e5).toExponential(2) + ' ' + 1e21 + ' ' + 1e-7 + ' ' + 0.1 * 3", "1.23e+7 1e+21 1e-7 0.30000000000000004"},
                           {"(function f(n) { return n ? n * arguments.callee(n - 1) : 1; })(5)", "120"},
                           // Without a radix a leading 0 means octal; a radix, "0x" or no leading 0 read as given.
                           {"[parseInt('010'), parseInt('08'), parseInt(' -017z'), parseInt('0'), parseInt('0x1F'), "
                            "parseInt('010', 10), parseInt('19'), parseInt('abc'), parseInt('010', 0), parseInt.length].join()",
                            "8,0,-15,0,31,10,19,NaN,8,2"},
                       });
  // toLocaleString writes as the server locale writes numbers.
  {
    ScopedLocale pin(Locale::built_in_en_us());
    expect_values(*this, {{"(1234.5).toLocaleString() + ' ' + (-0.125).toLocaleString() + ' ' + (7).toLocaleString()",
                           "1,234.50 -0.13 7.00"},
                          {"new Number(2).toLocaleString() + ' ' + NaN.toLocaleString() + ' ' + (1 / 0).toLocaleString()",
                           "2.00 NaN Infinity"},
                          {"Number.prototype.toLocaleString.call('x')", "failed: Number expected"}});
  }
  const Locale fr = Locale::from_posix("fr_FR.UTF-8");
  ScopedLocale french(fr);
  EXPECT_EQ(value_of("(1234.5).toLocaleString()"), utf8(format_number_text(1234.5, {}, server_locale())));
}

TEST_F(JScriptLibraryTest, FunctionsOfThePageReadAsTheirSourceText) {
  const Outcome out = run(
      "<%\nfunction add(a, b) {\n  // sums } here\n  return a + '}'; /* } */\n}\n"
      "var sub = function (a, b) { return a - b; }, o = {m: function () { if (1) { return 1; } }};\n"
      "var f = eval('(function (x) { return x; })');\n"
      "Response.Write([add, sub.toString(), o.m, f, Math.max, (function named() {})].join('|'));\n%>");
  EXPECT_EQ(utf8(out.written),
            "function add(a, b) {\n  // sums } here\n  return a + '}'; /* } */\n}|"
            "function (a, b) { return a - b; }|function () { if (1) { return 1; } }|"
            "function () { [ecmascript code] }|function max() { [native code] }|function named() {}");
}

TEST_F(JScriptLibraryTest, VersionFunctionsNameJScript58) {
  expect_values(*this, {{"ScriptEngine()", "JScript"},
                        {"ScriptEngineMajorVersion() + '.' + ScriptEngineMinorVersion()", "5.8"},
                        {"typeof ScriptEngineBuildVersion()", "number"}});
}

TEST_F(JScriptLibraryTest, DatesReadAsClassicJScriptWroteThem) {
  ScopedLocale pin(Locale::built_in_en_us());
  PinnedZone zone("Asia/Kolkata");
  expect_values(*this, {
                           {"new Date(2002, 0, 5, 19, 3, 9).getYear()", "2002"},
                           {"new Date(1999, 11, 31).getYear()", "99"},
                           {"new Date(1900, 0, 1).getYear()", "0"},
                           {"new Date(1899, 11, 31).getYear()", "1899"},
                           {"new Date(NaN).getYear()", "NaN"},
                           {"new Date(Date.UTC(2002, 0, 5, 19, 3, 9)).toUTCString()", "Sat, 5 Jan 2002 19:03:09 UTC"},
                           {"new Date(Date.UTC(2002, 0, 5, 19, 3, 9)).toGMTString()", "Sat, 5 Jan 2002 19:03:09 UTC"},
                           {"new Date(Date.UTC(2002, 11, 25)).toUTCString()", "Wed, 25 Dec 2002 00:00:00 UTC"},
                           {"new Date(2002, 0, 5, 19, 3, 9).toDateString()", "Sat Jan 5 2002"},
                           {"new Date(2002, 0, 5, 19, 3, 9).toTimeString()", "19:03:09 UTC+0530"},
                           {"new Date(2002, 0, 5, 19, 3, 9).toString()", "Sat Jan 5 19:03:09 UTC+0530 2002"},
                           {"new Date(Date.UTC(2002, 0, 5, 20, 0, 0)).toDateString()", "Sun Jan 6 2002"},
                           {"new Date(2002, 0, 5, 19, 3, 9).toLocaleString()", "Saturday, January 5, 2002 7:03:09 PM"},
                           {"new Date(2002, 0, 5, 19, 3, 9).toLocaleDateString()", "Saturday, January 5, 2002"},
                           {"new Date(2002, 0, 5, 9, 3, 9).toLocaleTimeString()", "9:03:09 AM"},
                           {"new Date(NaN).toUTCString() + ' ' + new Date(NaN).toLocaleString()", "NaN NaN"},
                       });
}

TEST_F(JScriptLibraryTest, DateTextsReadAsClassicJScriptReadThem) {
  PinnedZone zone("Asia/Kolkata");
  struct Case {
    const char* text;
    const char* same_as;  // an expression of the same time value, or null for NaN
  } cases[] = {
      // Without a zone: the script's local time.
      {"1/5/2002", "new Date(2002, 0, 5)"},
      {"1-5-2002", "new Date(2002, 0, 5)"},
      {"7/20/96", "new Date(1996, 6, 20)"},
      {"January 5, 2002", "new Date(2002, 0, 5)"},
      {"5 Jan 2002", "new Date(2002, 0, 5)"},
      {"2002 January 5", "new Date(2002, 0, 5)"},
      {"Sat Jan 5 2002", "new Date(2002, 0, 5)"},
      {"Ju 4 1999", "new Date(1999, 6, 4)"},  // two letters: the last month to match
      {"Jan 5 2002 10:00 PM", "new Date(2002, 0, 5, 22, 0)"},
      {"1/5/2002 12:00 AM", "new Date(2002, 0, 5, 0, 0)"},
      {"1/5/2002 10:", "new Date(2002, 0, 5, 10, 0)"},
      {"Jan 5, 2002 (a note), 10:11:12", "new Date(2002, 0, 5, 10, 11, 12)"},
      // With a zone: the texts toUTCString and toString write read back.
      {"Sat, 5 Jan 2002 19:03:09 UTC", "Date.UTC(2002, 0, 5, 19, 3, 9)"},
      {"Sat Jan 5 19:03:09 UTC+0100 2002", "Date.UTC(2002, 0, 5, 18, 3, 9)"},
      {"Jan 5 1999 10:11:12 EST", "Date.UTC(1999, 0, 5, 15, 11, 12)"},
      {"Jan 5 1999 10:11:12 GMT-0130", "Date.UTC(1999, 0, 5, 11, 41, 12)"},
      {"Jan 5 1999 10:11 +0200", "Date.UTC(1999, 0, 5, 8, 11)"},
      // What JScript did not read.
      {"1/5/2002 23:15 PM", nullptr},
      {"Jan 5 02", nullptr},  // a two-digit year below 70
      {"Jan Feb 5 2002", nullptr},
      {"1/32/2002", nullptr},
      {"Jan 5", nullptr},
      {"garbage", nullptr},
  };
  for (const Case& c : cases) {
    const std::string parsed = std::string("Date.parse('") + c.text + "')";
    if (c.same_as) {
      EXPECT_EQ(value_of(parsed + " === " + c.same_as + " - 0") + value_of("new Date('" + std::string(c.text) + "') - " + c.same_as), "true0")
          << c.text;
    } else {
      EXPECT_EQ(value_of("isNaN(" + parsed + ")"), "true") << c.text;
    }
  }
  // A date written as text reads back as itself.
  EXPECT_EQ(value_of("[new Date(2002, 0, 5, 19, 3, 9)].map(function (d) { return Date.parse(String(d)) === d.getTime() && "
                     "Date.parse(d.toUTCString()) === d.getTime(); })"),
            "true");
}

TEST_F(JScriptLibraryTest, StringsHaveTheHtmlMethodsAndSubstrReadsANegativeStartAsZero) {
  expect_values(*this, {
                           {"'x'.anchor('top')", "<A NAME=\"top\">x</A>"},
                           {"'x'.big() + 'x'.blink() + 'x'.bold()", "<BIG>x</BIG><BLINK>x</BLINK><B>x</B>"},
                           {"'x'.fixed() + 'x'.italics() + 'x'.small()", "<TT>x</TT><I>x</I><SMALL>x</SMALL>"},
                           {"'x'.strike() + 'x'.sub() + 'x'.sup()", "<STRIKE>x</STRIKE><SUB>x</SUB><SUP>x</SUP>"},
                           {"'x'.fontcolor('red') + 'x'.fontsize(7)", "<FONT COLOR=\"red\">x</FONT><FONT SIZE=\"7\">x</FONT>"},
                           {"'home'.link('/a?b=\"c\"')", "<A HREF=\"/a?b=\"c\"\">home</A>"},
                           {"(5).toString().bold()", "<B>5</B>"},
                           {"'abcdef'.substr(2, 3)", "cde"},
                           {"'abcdef'.substr(-2)", "abcdef"},
                           {"'abcdef'.substr(-2, 3)", "abc"},
                           {"'abcdef'.substr(4)", "ef"},
                           {"'abcdef'.substr(1, -1) + '|' + 'abcdef'.substr(9) + '|'", "||"},
                           {"'abcdef'.substr(1.7, 2.9)", "bc"},
                       });
}

TEST_F(JScriptLibraryTest, RegExpKeepsTheLastSuccessfulMatch) {
  const std::string show =
      "[RegExp.$1, RegExp.$2, RegExp.$3, RegExp.input, RegExp.index, RegExp.lastIndex, RegExp.lastMatch, "
      "RegExp.lastParen, RegExp.leftContext, RegExp.rightContext].join('|')";
  expect_values(*this, {
                           {show, "||||-1|-1||||"},  // no match yet on this page
                           {"/(\\w+)@(\\w+)\\.com/.exec('mail joe@site.com now'), " + show,
                            "joe|site||mail joe@site.com now|5|17|joe@site.com|site|mail | now"},
                           // A failed match leaves the last one.
                           {"/(a)/.test('a'), /(x)/.test('none'), " + show, "a|||a|0|1|a|a||"},
                           // replace, match and split note theirs too; a group that took no part is empty.
                           {"'2002-01-05'.replace(/(\\d+)-(\\d+)-(\\d+)/, '$3/$2/$1'), RegExp.$3 + RegExp.$2 + RegExp.$1",
                            "05012002"},
                           {"'abc'.match(/b(c)?(d)?/), [RegExp.$1, RegExp.$2, RegExp.lastParen, RegExp['$&']].join('|')", "c|||bc"},
                           {"'a,b'.split(/(,)/), RegExp.$1 + RegExp['$_']", ",a,b"},
                           // The array exec gives carries where the match ends.
                           {"[/\\d/g].map(function (r) { var s = [], m; while ((m = r.exec('a1b22')) != null) "
                            "s.push(m.index + '-' + m.lastIndex); return s.join(' '); })",
                            "1-2 3-4 4-5"},
                       });
  // Each page starts without a match of its own: one page's text never shows in the next.
  EXPECT_EQ(value_of("/(s.cret)/.exec('secret'), RegExp.$1"), "secret");
  EXPECT_EQ(value_of("RegExp.$1 + RegExp.input + RegExp.index"), "-1");
}

TEST_F(JScriptLibraryTest, ConditionalCompilationRunsTheCodeMeantForJScript) {
  struct Case {
    const char* code;
    const char* want;
  } cases[] = {
      // The classic test for JScript: the code in the comment runs, the other branch does not.
      {"/*@cc_on @if (@_jscript) w('jscript'); @else @*/ w('other'); /*@end @*/", "jscript"},
      {"/*@cc_on w(@_jscript_version + ' ' + typeof @_jscript_build); @*/", "5.8 number"},
      {"/*@cc_on @if (@_jscript_version >= 5.5 && @_win32) w('new'); @elif (@_jscript) w('old'); @end @*/", "new"},
      {"/*@cc_on @if (@_jscript_version < 5) w('a'); @elif (@_jscript_version == 5.8) w('b'); @else w('c'); @end @*/",
       "b"},
      {"/*@cc_on @if (@_mac || @_win16) w('a'); @else w('b'); @end @*/ w(isNaN(/*@ @_mac + @*/ 0));", "btrue"},
      // @set defines a variable; an undefined one is NaN; nested branches follow the outer one.
      {"/*@cc_on @set @level = 2 * 3 @*/ /*@if (@level == 6) @*/ w('six'); /*@end @*/ w(String(/*@ @nothing + @*/ 0));",
       "sixNaN"},
      {"/*@cc_on @if (false) @if (true) w('inner'); @end w('x'); @else w('y'); @end @*/", "y"},
      // Line comments carry code too once it is on; text in strings is left alone.
      {"/*@cc_on @*/\n//@if (@_jscript)\nw('line');\n//@end\nw('/*@ not code @*/');", "line/*@ not code @*/"},
      // Without @cc_on the comments are comments.
      {"/*@ w('hidden'); @*/ w('plain');", "plain"},
      {"w('before'); @cc_on w(@_win32);", "beforetrue"},
  };
  for (const Case& c : cases) {
    const Outcome out = run(std::string("<% function w(x) { Response.Write(String(x)); }\n") + c.code + " %>");
    EXPECT_FALSE(out.failure) << c.code << ": " << (out.failure ? utf8(out.failure->description) : "");
    EXPECT_EQ(utf8(out.written), c.want) << c.code;
  }
  // Lines keep their numbers: an error after a dropped branch is reported on its own line.
  const Outcome out = run("<%\n/*@cc_on\n@if (@_jscript)\n@else\nx = 1;\n@end\n@*/\nnull.y;\n%>");
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->where.line, 8);
}


// Pages assign to a call on an object, `Session("k") = v`, which the engine alone refuses.
TEST_F(JScriptLibraryTest, AssignmentToACallPutsToTheObjectsMember) {
  const char* const dictionary = "var d = Server.CreateObject('Scripting.Dictionary'); ";
  expect_values(*this, {
                           {"(function () { var d = Server.CreateObject('Scripting.Dictionary'); d('a') = 1; d.Item('b') = 2; "
                            "return d.Count + ' ' + d('a') + d.Item('b'); })()",
                            "2 12"},
                           // Compound assignments read the member, then put to it; the assignment's value is
                           // what was assigned.
                           {"(function () { var d = Server.CreateObject('Scripting.Dictionary'); d('n') = 1; d('n') += 2; "
                            "d.Item('s') = 'a'; d.Item('s') += 'b'; var r = (d('x') = 'z'); return d('n') + d('s') + r; })()",
                            "3abz"},
                           // A key of a cookie: a call of what a call gave.
                           {"(Response.Cookies('c')('k') = 'v')", "v"},
                           // Over lines, with a comment between, and in an expression's arguments.
                           {"(function () { var d = Server.CreateObject('Scripting.Dictionary'); d('k' /* key */)\n= "
                            "String(d.Exists('k')); return d('k'); })()",
                            "false"},
                       });
  // A property that takes optional arguments is called with them when the page calls it, and read
  // when the page reads it.
  request.query = {{u"a", u"1"}, {u"a", u"2"}};
  expect_values(*this, {{"Request.QueryString('a').Item(2) + '|' + Request.QueryString('a').Item + '|' + "
                         "Request.QueryString('a').Item() + '|' + Request.QueryString.Item('a').Count",
                         "2|1, 2|1, 2|2"}});
  // What is not a call of an object is refused when it runs, as JScript refuses it.
  const Outcome refused = run(std::string("<% ") + dictionary + "function f(a) { return a; } f(1) = 2; %>");
  ASSERT_TRUE(refused.failure);
  EXPECT_EQ(refused.failure->number, hresult(0x800A138B));
  EXPECT_EQ(utf8(refused.failure->description), "Cannot assign to a function result");
  // Host objects are objects to `typeof`, though they can be called; their member functions and the
  // page's functions are functions.
  EXPECT_EQ(value_of("typeof Response + ' ' + typeof Request.QueryString + ' ' + typeof Server.CreateObject('Scripting.Dictionary') + "
                     "' ' + typeof Response.Write + ' ' + typeof function () {}"),
            "object object object function function");
}

TEST(CallAssignmentAmendment, AmendsOnlyAssignmentsToACall) {
  struct Case {
    const char* program;
    const char* want;  // nullptr: unchanged
  } cases[] = {
      {"Session(\"a\") = 1;", "Session.__tavrelleAssign(\"a\").value = 1;"},
      {"o.Item(k)+=f(1);", "o.Item.__tavrelleAssign(k).value+=f(1);"},
      {"a[0](g(1), 2) >>>= 3", "a[0].__tavrelleAssign(g(1), 2).value >>>= 3"},
      {"x.delete(1) = 2", "x.delete.__tavrelleAssign(1).value = 2"},
      {"f(g(1) = 2)", "f(g.__tavrelleAssign(1).value = 2)"},
      {"c(\"k\")(\"x\") = 1", "c(\"k\").__tavrelleAssign(\"x\").value = 1"},
      // Comparisons, parentheses that are no call, and text that only looks like code stay.
      {"if (f(1) == 2) x = 1; while (g(2) === 3) {} y = h(1) <= 2 || h(2) >= 3 || h(3) != 4;", nullptr},
      {"if (a) = 1; (b) = 2; for (k in o) v = 1; return (c) = 3; if (a) (b) = 4; while (a) /x/.test(y);", nullptr},
      {"s = \"f(1) = 2\"; t = 'g(1) = 3'; // h(1) = 4\n/* i(1) = 5 */", nullptr},
      {"r = /f(1) = 2/g; q = a / b(1) / c;", nullptr},
      {"function f(a) { return a; }", nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(amend_call_assignments(c.program), c.want ? c.want : c.program) << c.program;
  // Lines keep their numbers.
  EXPECT_EQ(amend_call_assignments("a(1)\n=\n2"), "a.__tavrelleAssign(1).value\n=\n2");
}

}  // namespace
}  // namespace tavrelle::jscript
