// The scripting objects pages create for themselves, as pages use them: JScript's ActiveXObject and
// the file-system object, each case run as a request the server runs, in VBScript and in JScript.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "host/pages/page_runner.h"
#include "platform/text/unicode.h"
#include "test_site.h"

namespace tavrelle::pages {
namespace {

using testing_support::TestSite;
using testing_support::page_languages;

// Runs `text` as the page /p.asp of `site` in `language`.
PageOutcome run_in(TestSite& site, const std::string& language, const std::string& text,
                   const PageLimits& limits = {}) {
  const auto file = site.write("p.asp", "<%@ LANGUAGE=\"" + language + "\" %>" + text);
  auto page = std::make_shared<const CompiledPage>(compile_page({site.root(), file, "/p.asp"}, page_languages()));
  host::PageRequest request;
  request.server_variables = {{u"SCRIPT_NAME", u"/p.asp"}, {u"REQUEST_METHOD", u"GET"}};
  return run_page(page, std::move(request), {site.root().string(), {}}, limits);
}

// The body of a page that must run to its end.
std::string body_of(TestSite& site, const std::string& language, const std::string& text) {
  const PageOutcome out = run_in(site, language, text);
  EXPECT_FALSE(out.failure) << failure_report_line(*out.failure);
  return out.body;
}

TEST(ActiveXObject, MakesWhatServerCreateObjectMakes) {
  TestSite site;
  struct Case {
    const char* what;
    const char* page;
    const char* want;
  } cases[] = {
      {"a function, also by typeof", "<%= typeof ActiveXObject %>|<%= String(ActiveXObject instanceof Function) %>",
       "function|true"},
      {"the host's dictionary, ProgID case-blind",
       R"(<% var d = new ActiveXObject("scripting.DICTIONARY"); d.Add("a", 1); d("b", 2); %><%= d.Count %>)", "2"},
      {"called without new", R"(<% var d = ActiveXObject("Scripting.Dictionary"); d.Add("k", "v"); %><%= d("k") %>)",
       "v"},
      {"a class of the component library",
       R"(<%= new ActiveXObject("Tavrelle.NelvoDate").Version %>)", "TAVRELLE V3.0"},
      {"one object per call", R"(<% var a = new ActiveXObject("Scripting.Dictionary"), b = new ActiveXObject("Scripting.Dictionary");
            a.Add(1, 1); %><%= a.Count %><%= b.Count %>)",
       "10"},
      {"for an unknown ProgID, the error JScript pages know",
       R"(<% try { new ActiveXObject("Nowhere.Thing"); } catch (e) {
            Response.Write(e.number + "|" + (e.number & 0xFFFF) + "|" + e.description + "|" + e.message + "|" + (e instanceof Error)); } %>)",
       "-2146827859|429|Automation server can't create object|Automation server can't create object|true"},
      {"the same for an empty ProgID", R"(<% try { ActiveXObject(""); } catch (e) { Response.Write(e.number); } %>)",
       "-2146827859"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(body_of(site, "JScript", c.page), c.want);
  }
}

TEST(ActiveXObject, AnUncaughtFailureEndsThePageAsARuntimeError) {
  TestSite site;
  const PageOutcome out = run_in(site, "JScript", "before<% new ActiveXObject(\"Nowhere.Thing\"); %>after");
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->number, hresult(0x800A01AD));
  EXPECT_EQ(out.failure->source, u"JScript runtime error");
  EXPECT_EQ(out.failure->description, u"Automation server can't create object");
  EXPECT_EQ(out.failure->where.line, 1);
  EXPECT_EQ(out.body, "before");
}

// A page in each language doing the same, and what both must write.
struct TwinCase {
  const char* what;
  const char* vbscript;
  const char* jscript;
  const char* want;
  const char* want_jscript = nullptr;  // when JScript writes it otherwise
};

void expect_twins(TestSite& site, const std::vector<TwinCase>& cases) {
  for (const TwinCase& c : cases) {
    for (const auto& [language, text] : {std::pair{"VBScript", c.vbscript}, std::pair{"JScript", c.jscript}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + language);
      EXPECT_EQ(body_of(site, language, text), language == std::string("JScript") && c.want_jscript ? c.want_jscript : c.want);
    }
  }
}

TEST(FileSystemObjectPage, PagesWriteReadAndListFilesUnderTheSite) {
  TestSite site;
  site.write("data/old.txt", "caf\xE9\r\nna\xEFve\rend");  // written on the old platform, windows-1252
  expect_twins(site, {
      {"a file written, then read line by line",
       R"(<% Set fso = CreateObject("Scripting.FileSystemObject")
             p = Server.MapPath("data") & "\log.txt"
             Set ts = fso.CreateTextFile(p, True)
             ts.WriteLine "first" : ts.Write "sec" : ts.WriteLine "ond" : ts.Close
             Set ts = fso.OpenTextFile(p, 8) : ts.WriteLine "third" : ts.Close
             Set ts = fso.OpenTextFile(p)
             Do While Not ts.AtEndOfStream : Response.Write ts.Line & "=" & ts.ReadLine & ";" : Loop
             ts.Close %>)",
       R"(<% var fso = new ActiveXObject("Scripting.FileSystemObject");
             var p = Server.MapPath("data") + "\\log.txt";
             var ts = fso.CreateTextFile(p, true);
             ts.WriteLine("first"); ts.Write("sec"); ts.WriteLine("ond"); ts.Close();
             ts = fso.OpenTextFile(p, 8); ts.WriteLine("third"); ts.Close();
             ts = fso.OpenTextFile(p);
             while (!ts.AtEndOfStream) Response.Write(ts.Line + "=" + ts.ReadLine() + ";");
             ts.Close(); %>)",
       "1=first;2=second;3=third;"},
      {"a file of the old platform, every line end",
       R"(<% Set fso = Server.CreateObject("Scripting.FileSystemObject")
             Set ts = fso.GetFile(Server.MapPath("data/old.txt")).OpenAsTextStream
             Response.Write ts.ReadLine & "|" & ts.ReadLine & "|" & ts.ReadAll %>)",
       R"(<% var fso = Server.CreateObject("Scripting.FileSystemObject");
             var ts = fso.GetFile(Server.MapPath("data/old.txt")).OpenAsTextStream();
             Response.Write(ts.ReadLine() + "|" + ts.ReadLine() + "|" + ts.ReadAll()); %>)",
       "caf\xC3\xA9|na\xC3\xAFve|end"},
      {"the files of a folder, walked",
       R"(<% Set fso = CreateObject("Scripting.FileSystemObject")
             Set folder = fso.GetFolder(Server.MapPath("data"))
             For Each f In folder.Files : Response.Write f.Name & "(" & f.Size & ") " : Next
             Response.Write folder.Files.Count & " " & folder.Files("old.txt").Name & " " & folder.SubFolders.Count %>)",
       R"(<% var fso = new ActiveXObject("Scripting.FileSystemObject");
             var folder = fso.GetFolder(Server.MapPath("data"));
             for (var e = new Enumerator(folder.Files); !e.atEnd(); e.moveNext()) Response.Write(e.item().Name + "(" + e.item().Size + ") ");
             Response.Write(folder.Files.Count + " " + folder.Files("old.txt").Name + " " + folder.SubFolders.Count); %>)",
       "log.txt(22) old.txt(15) 2 old.txt 0"},
      {"a file is its path as text, and the name functions",
       R"(<% Set fso = CreateObject("Scripting.FileSystemObject")
             Set f = fso.GetFile(Server.MapPath("data/old.txt"))
             Response.Write (f = Server.MapPath("data/old.txt")) & " " & fso.GetBaseName(f) & " " & fso.GetExtensionName(f.Path) & " " & fso.FileExists(fso.BuildPath(Server.MapPath("data"), "old.txt")) %>)",
       R"(<% var fso = new ActiveXObject("Scripting.FileSystemObject");
             var f = fso.GetFile(Server.MapPath("data/old.txt"));
             Response.Write(String(f == Server.MapPath("data/old.txt")) + " " + fso.GetBaseName(f) + " " + fso.GetExtensionName(f.Path) + " " + String(fso.FileExists(fso.BuildPath(Server.MapPath("data"), "old.txt")))); %>)",
       "True old txt True", "true old txt true"},
  });
}

TEST(FileSystemObjectPage, FailuresCarryTheRunTimeErrorNumbersPagesTestFor) {
  TestSite site;
  site.write("data/a.txt", "a");
  expect_twins(site, {
      {"each failure with its number and text",
       R"(<% Set fso = CreateObject("Scripting.FileSystemObject")
             root = Server.MapPath("data")
             On Error Resume Next
             fso.OpenTextFile root & "/none.txt" : Response.Write Err.Number & " " & Err.Description & ";" : Err.Clear
             fso.CreateTextFile root & "/a.txt", False : Response.Write Err.Number & " " & Err.Description & ";" : Err.Clear
             fso.GetFolder root & "/none" : Response.Write Err.Number & " " & Err.Description & ";" : Err.Clear
             Set ts = fso.OpenTextFile(root & "/a.txt") : ts.ReadAll : ts.ReadAll : Response.Write Err.Number & " " & Err.Description & ";" : Err.Clear
             fso.OpenTextFile root & "/a.txt", 5 : Response.Write Err.Number & " " & Err.Source %>)",
       R"(<% var fso = new ActiveXObject("Scripting.FileSystemObject"), root = Server.MapPath("data");
             function attempt(f) { try { f(); Response.Write("0;"); } catch (e) { Response.Write((e.number & 0xFFFF) + " " + e.description + ";"); } }
             attempt(function () { fso.OpenTextFile(root + "/none.txt"); });
             attempt(function () { fso.CreateTextFile(root + "/a.txt", false); });
             attempt(function () { fso.GetFolder(root + "/none"); });
             attempt(function () { var ts = fso.OpenTextFile(root + "/a.txt"); ts.ReadAll(); ts.ReadAll(); });
             try { fso.OpenTextFile(root + "/a.txt", 5); } catch (e) { Response.Write(e.number); } %>)",
       "53 File not found;58 File already exists;76 Path not found;62 Input past end of file;5 VBScript runtime error",
       "53 File not found;58 File already exists;76 Path not found;62 Input past end of file;-2146828283"},
  });
}

// The scripting objects' failures read as the page language's own run-time errors, as the classic
// host reported them.
TEST(ScriptingObjectsPage, AnUncaughtFailureIsTheLanguagesRunTimeError) {
  TestSite site;
  const struct {
    const char* language;
    const char* text;
    const char16_t* source;
    std::uint32_t number;
    const char16_t* description;
  } cases[] = {
      {"VBScript", R"(<% CreateObject("Scripting.FileSystemObject").GetFile Server.MapPath("none.txt") %>)",
       u"VBScript runtime error", 0x800A0035, u"File not found"},
      {"JScript", R"(<% new ActiveXObject("Scripting.FileSystemObject").GetFile(Server.MapPath("none.txt")); %>)",
       u"JScript runtime error", 0x800A0035, u"File not found"},
      {"VBScript", R"(<% Set d = CreateObject("Scripting.Dictionary"): d.Add "k", 1: d.Add "k", 2 %>)",
       u"VBScript runtime error", 0x800A01C9, u"This key is already associated with an element of this collection"},
      {"JScript", R"(<% var d = new ActiveXObject("Scripting.Dictionary"); d.Remove("none"); %>)",
       u"JScript runtime error", 0x800A802B, u"Element not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const PageOutcome out = run_in(site, c.language, c.text);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->number, hresult(c.number));
    EXPECT_EQ(out.failure->source, c.source);
    EXPECT_EQ(out.failure->description, c.description);
  }
}

TEST(FileSystemObjectPage, TextReadAtOnceCountsAgainstThePageMemoryLimit) {
  TestSite site;
  site.write("big.txt", std::string(3 << 20, 'x'));
  PageLimits limits;
  limits.max_page_memory_bytes = 1 << 20;
  for (const auto& [language, text] :
       {std::pair{"VBScript", R"(<% s = CreateObject("Scripting.FileSystemObject").OpenTextFile(Server.MapPath("big.txt")).ReadAll %>never)"},
        std::pair{"JScript", R"(<% var s = new ActiveXObject("Scripting.FileSystemObject").OpenTextFile(Server.MapPath("big.txt")).ReadAll(); %>never)"}}) {
    SCOPED_TRACE(language);
    const PageOutcome out = run_in(site, language, text, limits);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->number, kPageOutOfMemory);
    EXPECT_EQ(out.failure->description, u"The page used more than 1 MiB and was stopped");
    EXPECT_EQ(out.body, "");
  }
}

}  // namespace
}  // namespace tavrelle::pages
