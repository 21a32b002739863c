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
      {"a second language in one page", "<%@ LANGUAGE=\"VBScript\" %><SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">var a;</SCRIPT>",
       "", "one page has one language"},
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
