// VBScript pages through `tavrelle render`: what they write, how they fail, and the component giving
// the same bytes to a VBScript page as to a JScript one.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "host/cli/web_commands.h"
#include "host/pages/page_compiler.h"
#include "host/pages/page_runner.h"
#include "test_site.h"

namespace tavrelle::vbscript {
namespace {

using testing_support::TestSite;

struct Rendered {
  int status;
  std::string out;
  std::string err;
};

Rendered render(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  const int status = host::run_render(args);
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  return {status, out.str(), err.str()};
}

struct PageCase {
  const char* what;
  const char* page;
  const char* want;
};

void expect_pages(const std::vector<PageCase>& cases, const std::vector<std::string>& options = {}) {
  TestSite site;
  site.write("inc/lib.inc", "<%\nFunction Shout(s)\n  Shout = UCase(s) & \"!\"\nEnd Function\n%>");
  site.write("inc/url.inc", "<script language=\"JScript\" runat=\"server\">\n"
                            "function quoteUrl(s) { return encodeURIComponent(s); }\n</script>");
  for (const PageCase& c : cases) {
    std::vector<std::string> args = options;
    args.push_back(site.write("p.asp", c.page).string());
    const Rendered r = render(args);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, c.want) << c.what;
  }
}

TEST(VbscriptPages, RenderTheirText) {
  expect_pages({
      {"no directive: VBScript", "<% x = 6 * 7 %>x=<%= x %>", "x=42"},
      {"directive, case-blind, VBS too", "<%@ language=vbs %><%= TypeName(1.5) %>", "Double"},
      {"block If across page text",
       "<% n = 2\nIf n > 1 Then %>many<% Else %>one<% End If %>.", "many."},
      {"loop over page text", "<% For i = 1 To 3 %>[<%= i %>]<% Next %>", "[1][2][3]"},
      {"procedures below their use, in a server script block",
       "<p><%= Greet(\"a\") %></p>\r\n<SCRIPT LANGUAGE=\"VBScript\" RUNAT=\"Server\">\r\nFunction Greet(n)\r\n  Greet = \"hi \" & n\r\nEnd Function\r\n</SCRIPT>"
       "<script>var browser = 1;</script>",
       "<p>hi a</p>\r\n<script>var browser = 1;</script>"},
      {"include", "<!-- #include file=\"inc/lib.inc\" --><%= Shout(\"hey\") %>", "HEY!"},
      {"classes in a page",
       "<% Class Pair\nPublic A, B\nFunction Sum()\nSum = A + B\nEnd Function\nEnd Class\n"
       "Set p = New Pair : p.A = 2 : p.B = 3 %><%= p.Sum() %>",
       "5"},
      {"dictionary", "<% Set d = Server.CreateObject(\"Scripting.Dictionary\")\nd.Add \"k\", \"v\"\nd(\"n\") = 1 %><%= d.Count & d(\"k\") & d.Exists(\"n\") %>", "2vTrue"},
      {"SecondsTo fills six variables",
       "<% Set nd = Server.CreateObject(\"Tavrelle.NelvoDate\")\nnd.SecondsTo 90061, y, m, d, h, n, s %><%= y & \"|\" & m & \"|\" & d & \"|\" & h & \"|\" & n & \"|\" & s %>",
       "0|0|1|1|1|1"},
      {"a component error reaches Err exactly",
       "<% On Error Resume Next\nSet nd = Server.CreateObject(\"Tavrelle.NelvoDate\")\nx = nd.StrToDateTime(\"abc\") %>"
       "<%= Hex(Err.Number) & \"|\" & Err.Source & \"|\" & Err.Description %>",
       "80040001|StrToDateTime|abc is not a valid date"},
      {"CDate and the component read dates alike",
       "<% Set nd = Server.CreateObject(\"Tavrelle.NelvoDate\") %><%= (CDate(\"1/5/2002\") = nd.StrToDateTime(\"1/5/2002\")) %>",
       "True"},
      {"Response.End stops the page", "a<% Response.End %>b", "a"},
  });
}

TEST(VbscriptPages, ForEachWalksTheRequestCollections) {
  TestSite site;
  const std::string page = site.write("p.asp",
      "<% For Each f In Request.Form %>[<%= f %>=<%= Request.Form(f) %>]<% Next %>"
      "<% For Each q In Request.QueryString %>(<%= q %>)<% Next %>"
      "<% For Each v In Request.Form(\"multi\") %>{<%= v %>}<% Next %>"
      "<%= Request.Form(\"multi\").Count %>"
      "<% For Each n In Request.ServerVariables\nIf n = \"SCRIPT_NAME\" Then Response.Write \"!\"\nNext %>").string();
  const Rendered r = render({"--form", "a=1", "--form", "multi=x", "--form", "multi=y", "--query", "q=2", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[a=1][multi=x, y](q){x}{y}2!");
}

TEST(VbscriptPages, DefaultLanguageOption) {
  expect_pages({{"JScript by option", "<%= [1, 2].length %>", "2"},
                {"a directive still wins", "<%@ LANGUAGE=\"VBScript\" %><%= Len(\"abc\") %>", "3"}},
               {"--default-language", "JScript"});
  const Rendered r = render({"--default-language", "Cobol", "x.asp"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("VBScript, JScript"), std::string::npos) << r.err;
}

TEST(VbscriptPages, FailuresReportNumberDescriptionPageAndLine) {
  TestSite site;
  const struct {
    const char* what;
    const char* page;
    const char* out;
    const char* err;
  } cases[] = {
      {"compile error before anything runs", "written?\n<% x = 1\nIf x Then\n%>\n<% y = (2 %>",
       "", "tavrelle: error 0x800A03EE from VBScript compilation error: Expected ')' (/p.asp, line 5)\n"},
      {"run-time error keeps what was written", "before\n<%\nx = 1\ny = x / 0 %>after",
       "before\n", "tavrelle: error 0x800A000B from VBScript runtime error: Division by zero (/p.asp, line 4)\n"},
      {"undefined name under Option Explicit", "<% Option Explicit\nDim a\n\nb = 1 %>",
       "", "tavrelle: error 0x800A01F4 from VBScript runtime error: Variable is undefined: 'b' (/p.asp, line 4)\n"},
      {"a component error", "<% Set nd = Server.CreateObject(\"Tavrelle.NelvoDate\")\nnd.GetDayNameFromNumber 9 %>",
       "", "tavrelle: error 0x80040003 from GetDayNameFromNumber: index must be between [1-7] (/p.asp, line 2)\n"},
      {"an error in a JScript function a VBScript page called, at the line it was raised",
       "<script language=\"JScript\" runat=\"server\">\nfunction fail(x) {\n  return x.nothing.deeper;\n}\n</script>"
       "<%\nResponse.Write \"before|\"\nfail 1\n%>",
       "before|", "tavrelle: error 0x800A138F from JScript runtime error: 'x.nothing' is null or not an object (/p.asp, line 3)\n"},
      {"an error raised in a VBScript procedure a JScript page called, at its line",
       "<%@ LANGUAGE=\"JScript\" %><script language=\"VBScript\" runat=\"server\">\nFunction Boom()\n"
       "  Err.Raise 5001, \"mine\", \"vb failed\"\nEnd Function\n</script><%\nBoom();\n%>",
       "", "tavrelle: error 0x800A1389 from mine: vb failed (/p.asp, line 3)\n"},
      {"a script block in a language the server lacks",
       "<%@ LANGUAGE=\"VBScript\" %><SCRIPT LANGUAGE=\"PerlScript\" RUNAT=\"Server\">$a = 1;</SCRIPT>", "",
       "language PerlScript is not supported; pages are written in VBScript, JScript"},
  };
  for (const auto& c : cases) {
    const Rendered r = render({site.write("p.asp", c.page).string()});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.what << ": " << r.err;
  }
}

// The 500 page shows an error as the classic host does: source and number in hex, description, page
// and line, and for a compile error the code of that line with a mark under the place.
// A page in two languages: the <SCRIPT RUNAT="Server"> blocks in the other language run first, the
// page after them, the page language's own blocks last; each program calls the other's procedures
// by name, with the values crossing as variants.
TEST(VbscriptPages, TwoLanguagesRunInTheirOrderOnOneResponse) {
  expect_pages({
      {"the other language's blocks first, the page's own blocks last",
       "One <%= \"Two\" %> Three\n<script runat=server language=vbscript>\nResponse.Write \"Four \"\n</script>\n"
       "Five <%= \"Six\" %> Seven\n<script runat=server language=jscript>\nResponse.Write(\"Eight \");\n</script>\n"
       "Nine <%= \"Ten\" %>",
       "Eight One Two Three\n\nFive Six Seven\n\nNine TenFour "},
      {"a JScript page's own blocks last too, the VBScript ones first",
       "<%@ LANGUAGE=\"JScript\" %>a<script language=\"JScript\" runat=\"server\">Response.Write(\"c\");</script>"
       "<script language=\"VBScript\" runat=\"server\">Response.Write \"0\"</script>b",
       "0abc"},
      {"an include file in the other language",
       "<!-- #include file=\"inc/url.inc\" --><%= quoteUrl(\"a b&c\") %>", "a%20b%26c"},
  });
}

TEST(VbscriptPages, VBScriptCallsJScriptWithValuesOfEachType) {
  expect_pages({
      {"numbers, texts, Booleans, Null and dates keep their types",
       R"P(<script language="JScript" runat="server">
function add(a, b) { return a + b; }
function echo(v) { return v; }
function when() { return new Date(2002, 0, 5, 10, 30, 0); }
</script><%
Response.Write add(2, 3) & " " & TypeName(add(2, 3)) & " " & TypeName(add(1.5, 1)) & " " & add("a", "b") & "|"
Response.Write TypeName(echo(True)) & " " & TypeName(echo(Null)) & " " & IsEmpty(echo(Empty)) & "|"
Response.Write TypeName(when()) & " " & Year(when()) & " " & Hour(when()) & "|"
%>)P",
       "5 Long Double ab|Boolean Null True|Date 2002 10|"},
      {"a VBScript array reaches JScript as a VBArray value",
       R"P(<script language="JScript" runat="server">
function sorted(arr) { var a = new VBArray(arr).toArray(); a.sort(); return a.join(","); }
function upper(arr) { return new VBArray(arr).ubound(1); }
</script><%= sorted(Array("c", "a", "b")) & " " & upper(Array(1, 2, 3)) %>)P",
       "a,b,c 2"},
      {"a JScript object and array are objects whose members VBScript reaches late-bound",
       R"P(<script language="JScript" runat="server">
function make() { return { name: "box", size: 3, twice: function (v) { return v * 2; }, inner: { deep: "yes" } }; }
function list() { return [10, 20, 30]; }
</script><% Set o = make() : Set l = list() %><%= o.name & o.Size & o.twice(21) & o.inner.deep & " " & IsObject(l) & l.length & " " & l.join("-") %>)P",
       "box342yes True3 10-20-30"},
      {"a JScript function given back is called through its default member",
       R"P(<script language="JScript" runat="server">
function adder(n) { return function (v) { return v + n; }; }
</script><% Set plus2 = adder(2) %><%= plus2(40) %>)P",
       "42"},
      {"JScript's page-level variables are read by name; a call without parentheses runs a function",
       R"P(<script language="JScript" runat="server">
var count = 7, label = "items";
function bump() { count++; }
</script><% bump
Call bump() %><%= count & " " & label %>)P",
       "9 items"},
      {"a JScript variable read as an operand or the object of a member is JScript's",
       R"P(<script language="JScript" runat="server">
var count = 7, label = "items", box = { size: 3 };
</script><%= (count + 1) & " " & (label = "items") & " " & box.size & " " & label & count %>)P",
       "8 True 3 items7"},
      {"an assignment to a name only JScript has sets JScript's variable",
       R"P(<script language="JScript" runat="server">
var count = 1;
function shown() { return "count " + count; }
</script><% count = 5 %><%= shown() %>)P",
       "count 5"},
      {"a name is found in either letter case, and a name neither program has is still undefined",
       R"P(<script language="JScript" runat="server">function shout(s) { return s.toUpperCase(); }</script><%
On Error Resume Next
x = NoSuchProcedure(1)
Response.Write SHOUT("a") & " " & Err.Number & "|"
%>)P",
       "A 13|"},
      {"the page objects are the same in both",
       R"P(<script language="JScript" runat="server">
function remember(v) { Session("seen") = v; Response.Write("[" + Request.QueryString("q") + "]"); }
</script><% remember "yes" %><%= Session("seen") %>)P",
       "[undefined]yes"},
  });
}

TEST(VbscriptPages, JScriptCallsVBScriptWithValuesOfEachType) {
  expect_pages({
      {"functions, subs, arrays and variables",
       R"P(<%@ LANGUAGE="JScript" %><script language="VBScript" runat="server">
Function Twice(x)
  Twice = x * 2
End Function
Sub Hello(name)
  Response.Write "hello " & name & "|"
End Sub
Function Parts()
  Parts = Array(1, "two", 3)
End Function
Dim total
total = 40
</script><%
Response.Write(Twice(21) + "|");
Hello("js");
Response.Write(new VBArray(Parts()).toArray().join("/") + "|");
Response.Write((total + 2) + " " + typeof total + " " + typeof Twice + " " + typeof nowhere + "|");
%>)P",
       "42|hello js|1/two/3|42 number function undefined|"},
      {"an assignment to a name only VBScript has sets VBScript's variable",
       R"P(<%@ LANGUAGE="JScript" %><script language="VBScript" runat="server">
Dim total
total = 1
Function Shown()
  Shown = "total " & total
End Function
</script><% total = 41 + 1; %><%= Shown() %>)P",
       "total 42"},
      {"each calls the other back",
       R"P(<%@ LANGUAGE="JScript" %><script language="VBScript" runat="server">
Function Around(v)
  Around = "(" & Square(v) & ")"
End Function
</script><script language="JScript" runat="server">function Square(v) { return v * v; }</script><%= Around(7) %>)P",
       "(49)"},
      {"a VBScript object reaches JScript as an automation object",
       R"P(<%@ LANGUAGE="JScript" %><script language="VBScript" runat="server">
Class Counter
  Public Count
  Public Sub Add(n)
    Count = Count + n
  End Sub
End Class
Function NewCounter()
  Set NewCounter = New Counter
End Function
</script><% var c = NewCounter(); c.Add(3); c.Add(4); %><%= c.Count %>)P",
       "7"},
  });
}

TEST(VbscriptPages, ErrorsCrossBetweenTheLanguages) {
  expect_pages({
      {"a JScript error reaches VBScript's Err with its number and text",
       R"P(<script language="JScript" runat="server">
function fail() { throw new Error(1234, "bad thing"); }
function undefinedName() { return nowhereAtAll + 1; }
</script><%
On Error Resume Next
fail
Response.Write Err.Number & " " & Err.Description & "|"
Err.Clear
x = undefinedName()
Response.Write Hex(Err.Number) & " " & Err.Description & "|"
%>)P",
       "1234 bad thing|1391 'nowhereAtAll' is undefined|"},
      {"a VBScript error reaches a JScript catch with its number and text",
       R"P(<%@ LANGUAGE="JScript" %><script language="VBScript" runat="server">
Function Boom()
  Err.Raise 5001, "mine", "vb failed"
End Function
Function Divide(a, b)
  Divide = a / b
End Function
</script><%
try { Boom(); } catch (e) { Response.Write((e.number & 0xFFFF) + " " + e.description + "|"); }
try { Divide(1, 0); } catch (e) { Response.Write((e.number >>> 0).toString(16) + " " + e.description + "|"); }
%>)P",
       "5001 vb failed|800a000b Division by zero|"},
  });
}

// Response.End and the time limit reached inside a procedure of the other language end the whole
// page, as they would in the caller's own code.
TEST(VbscriptPages, TheOtherLanguageEndsOrStopsThePage) {
  expect_pages({
      {"Response.End in a JScript function a VBScript page called",
       "<script language=\"JScript\" runat=\"server\">function endHere() { Response.Write(\"b\"); Response.End(); }</script>"
       "<% Response.Write \"a\"\nendHere\nResponse.Write \"never\" %>",
       "ab"},
      {"Response.End in a VBScript Sub a JScript page called",
       "<%@ LANGUAGE=\"JScript\" %><script language=\"VBScript\" runat=\"server\">\nSub EndHere\n  Response.Write \"b\"\n"
       "  Response.End\nEnd Sub\n</script><% Response.Write(\"a\"); EndHere(); Response.Write(\"never\"); %>",
       "ab"},
  });
  TestSite site;
  const struct {
    const char* what;
    const char* page;
    int line;  // of the loop
  } loops[] = {
      {"a JScript loop called from VBScript",
       "<script language=\"JScript\" runat=\"server\">function spin() { while (true) {} }</script><%\nspin\n%>", 1},
      {"a VBScript loop called from JScript",
       "<%@ LANGUAGE=\"JScript\" %><script language=\"VBScript\" runat=\"server\">\nSub Spin\n  Do : Loop\nEnd Sub\n"
       "</script><%\nSpin();\n%>", 3},
  };
  for (const auto& c : loops) {
    const Rendered r = render({"--script-timeout", "1", site.write("p.asp", c.page).string()});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find("error 0x80004004 from Page host: The page ran longer than 1 s and was stopped (/p.asp, line " +
                         std::to_string(c.line) + ")"),
              std::string::npos)
        << c.what << ": " << r.err;
  }
}

// A page that rewrites its own file and then runs itself again gets the new version for the nested
// run, and goes on with its own compiled program and text after it.
TEST(VbscriptPages, APageEditedWhileItRunsFinishesWithItsOwnVersion) {
  TestSite site;
  const std::string page =
      "<% If IsEmpty(Application(\"again\")) Then\n"
      "  Application(\"again\") = 1\n"
      "  Dim fso, f\n"
      "  Set fso = Server.CreateObject(\"Scripting.FileSystemObject\")\n"
      "  Set f = fso.CreateTextFile(Server.MapPath(\"p.asp\"), True)\n"
      "  f.Write \"[new page <\" & \"% Response.Write 1 + 1 %\" & \">]\"\n"
      "  f.Close\n"
      "  Server.Execute \"p.asp\"\n"
      "End If %>[the old page's text after the nested run, long enough to need a block of its own]";
  const Rendered r = render({site.write("p.asp", page).string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[new page 2][the old page's text after the nested run, long enough to need a block of its own]");
}

TEST(VbscriptPages, ErrorPagesShowNumberLineAndCode) {
  TestSite site;
  const struct {
    const char* what;
    const char* page;
    std::vector<std::string> shown;
    bool shows_code;  // only a compile error shows its line's code
  } cases[] = {
      {"a compile error", "<html>\n<% x = 1\nIf x = 1 Then y = (2 + %>\n</html>",
       {"<b>VBScript compilation error</b> '800a03ff'", "<p>Expected expression</p>", "<p>/p.asp, line 3</p>",
        "<pre>If x = 1 Then y = (2 +\r\n----------------------^</pre>", "Error 0x800A03FF (-2146827265)"},
       true},
      {"in a <%= %> block", "a<%= Len( %>b", {"'800a03ff'", "/p.asp, line 1", "<pre>Len(\r\n----^</pre>"}, true},
      {"a call with parentheses", "<%\nSub Two(a, b) : End Sub\nTwo(1, 2)\n%>",
       {"'800a0414'", "Cannot use parentheses when calling a Sub", "/p.asp, line 3", "<pre>Two(1, 2)"}, true},
      {"a run-time error", "<%\nx = \"a\"\ny = x * 2 %>",
       {"<b>VBScript runtime error</b> '800a000d'", "<p>Type mismatch</p>", "<p>/p.asp, line 3</p>"}, false},
      {"a component error", "<% Set nd = Server.CreateObject(\"Tavrelle.NelvoDate\")\nnd.GetDayNameFromNumber 9 %>",
       {"<b>GetDayNameFromNumber error</b> '80040003'", "/p.asp, line 2", "(-2147221501)"}, false},
  };
  for (const auto& c : cases) {
    site.write("p.asp", c.page);
    auto page = std::make_shared<const pages::CompiledPage>(
        pages::compile_page({site.root(), site.root() / "p.asp", "/p.asp"}, testing_support::page_languages()));
    const pages::PageOutcome out = pages::run_page(page, {}, {site.root().string(), {}}, {});
    ASSERT_TRUE(out.failure.has_value()) << c.what;
    const std::string html = pages::failure_report_html(*out.failure);
    for (const std::string& part : c.shown) EXPECT_NE(html.find(part), std::string::npos) << c.what << ": " << part << "\n" << html;
    EXPECT_EQ(html.find("<pre>") != std::string::npos, c.shows_code) << c.what;
  }
}

// The same calls from a VBScript page and a JScript page give the same bytes.
TEST(VbscriptPages, TheComponentWritesTheSameBytesForBothLanguages) {
  TestSite site;
  const std::string vbscript_calendar =
      "<%@ LANGUAGE=\"VBScript\" %><%\n"
      "Set cal = Server.CreateObject(\"Tavrelle.NelvoCalendar\")\n"
      "cal.Language = \"FR\"\ncal.JSEventHandler = \"pick\"\ncal.AutoClose = True\ncal.CloseButton = True\n"
      "cal.FirstDayOfWeek = 2\ncal.DateIn = DateSerial(2002, 3, 15)\ncal.Colors.Item(\"HEADER_BG\") = \"#0B6E92\"\n"
      "cal.SpecialDays.Item(7) = True\ncal.ShowCalendar\n%>";
  const std::string jscript_calendar =
      "<%@ LANGUAGE=\"JScript\" %><%\n"
      "var cal = Server.CreateObject(\"Tavrelle.NelvoCalendar\");\n"
      "cal.Language = \"FR\"; cal.JSEventHandler = \"pick\"; cal.AutoClose = true; cal.CloseButton = true;\n"
      "cal.FirstDayOfWeek = 2; cal.DateIn = new Date(2002, 2, 15); cal.Colors(\"HEADER_BG\", \"#0B6E92\");\n"
      "cal.SpecialDays.Item(7, true); cal.ShowCalendar();\n%>";
  const std::string vbscript_toolbox =
      "<%@ LANGUAGE=\"VBScript\" %><%\n"
      "Set nd = Server.CreateObject(\"Tavrelle.NelvoDate\")\nd = nd.StrToDateTime(\"3/15/2002 14:03:09\")\n"
      "Response.Write nd.FormatDateTime(d, \"dddd d mmmm yyyy hh:nn\") & \"|\" & nd.GetDayNameFromNumber(3) & \"|\"\n"
      "Response.Write nd.GetWeekNumber(d) & \"|\" & nd.DateTimeToGMT(d, \"RFC1123\") & \"|\" & nd.DateTimeToSQL(d) & \"|\"\n"
      "nd.GenJsCheckDate\n%>";
  const std::string jscript_toolbox =
      "<%@ LANGUAGE=\"JScript\" %><%\n"
      "var nd = Server.CreateObject(\"Tavrelle.NelvoDate\"); var d = nd.StrToDateTime(\"3/15/2002 14:03:09\");\n"
      "Response.Write(nd.FormatDateTime(d, \"dddd d mmmm yyyy hh:nn\") + \"|\" + nd.GetDayNameFromNumber(3) + \"|\");\n"
      "Response.Write(nd.GetWeekNumber(d) + \"|\" + nd.DateTimeToGMT(d, \"RFC1123\") + \"|\" + nd.DateTimeToSQL(d) + \"|\");\n"
      "nd.GenJsCheckDate();\n%>";
  const std::pair<std::string, std::string> pairs[] = {{vbscript_calendar, jscript_calendar},
                                                       {vbscript_toolbox, jscript_toolbox}};
  for (const auto& [vbs, js] : pairs) {
    // One file name for both: the calendar posts back to the page's own path.
    const Rendered a = render({site.write("p.asp", vbs).string()});
    const Rendered b = render({site.write("p.asp", js).string()});
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    EXPECT_GT(a.out.size(), 100u);
    EXPECT_EQ(a.out, b.out);
  }
}

}  // namespace
}  // namespace tavrelle::vbscript
