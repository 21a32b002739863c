// The scripting objects pages create for themselves, as pages use them: JScript's ActiveXObject, and
// each case run as a request the server runs, in VBScript and in JScript where both have it.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace tavrelle::pages
