// The page objects as pages use them, in both languages: each case is one request run as the server
// runs it, a VBScript page and a JScript page doing the same, and what the answer must hold.
#include <gtest/gtest.h>

#include "host/pages/page_runner.h"
#include "platform/text/unicode.h"
#include "platform/timezone/time_zone_query.h"
#include "test_site.h"

namespace tavrelle::pages {
namespace {

using testing_support::TestSite;
using testing_support::page_languages;

struct Exchange {
  std::string query;                // "a=1&b=2"
  std::string cookie;               // the Cookie header
  std::string body;                 // the request body (a form when `form` is set)
  bool form = false;
};

struct PageCase {
  const char* what;
  Exchange request;
  const char* vbscript;
  const char* jscript;
  const char* want_body;
  std::vector<std::pair<std::string, std::string>> want_headers;  // these, in this order, among the headers
  const char* want_jscript_body = nullptr;  // when JScript writes it otherwise (true for True)
};

PageOutcome run(TestSite& site, const std::string& text, const Exchange& e) {
  const auto file = site.write("p.asp", text);
  auto page = std::make_shared<const CompiledPage>(compile_page({site.root(), file, "/p.asp"}, page_languages()));
  host::PageRequest r;
  auto fields = [](const std::string& s) {
    std::vector<std::pair<String, String>> out;
    std::size_t at = 0;
    while (at < s.size()) {
      std::size_t end = s.find('&', at);
      if (end == std::string::npos) end = s.size();
      const std::string pair = s.substr(at, end - at);
      const std::size_t eq = pair.find('=');
      out.emplace_back(utf16(pair.substr(0, eq)), utf16(eq == std::string::npos ? "" : pair.substr(eq + 1)));
      at = end + 1;
    }
    return out;
  };
  r.query = fields(e.query);
  if (e.form) r.form = fields(e.body);
  r.body = e.body;
  r.server_variables = {{u"SCRIPT_NAME", u"/p.asp"}, {u"REQUEST_METHOD", e.body.empty() ? u"GET" : u"POST"},
                        {u"QUERY_STRING", utf16(e.query)}};
  if (!e.cookie.empty()) r.server_variables.emplace_back(u"HTTP_COOKIE", utf16(e.cookie));
  return run_page(page, std::move(r), {site.root().string(), {}}, PageLimits{});
}

void expect_pages(const std::vector<PageCase>& cases) {
  TestSite site;
  for (const PageCase& c : cases) {
    for (const auto& [language, text] : {std::pair{"VBScript", c.vbscript}, std::pair{"JScript", c.jscript}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + language);
      const PageOutcome out = run(site, std::string("<%@ LANGUAGE=\"") + language + "\" %>" + text, c.request);
      ASSERT_FALSE(out.failure) << failure_report_line(*out.failure);
      EXPECT_EQ(out.body, language == std::string("JScript") && c.want_jscript_body ? c.want_jscript_body : c.want_body);
      std::size_t at = 0;
      for (const auto& want : c.want_headers) {
        auto found = std::find(out.headers.begin() + static_cast<std::ptrdiff_t>(at), out.headers.end(), want);
        ASSERT_NE(found, out.headers.end()) << want.first << ": " << want.second;
        at = static_cast<std::size_t>(found - out.headers.begin()) + 1;
      }
    }
  }
}

TEST(RequestPageObject, ReadsCookiesAndSearchesEveryCollectionInOrder) {
  const Exchange cookies{"q=query&both=from+query", "a=v+1%21; b=k1=x+y&k2=2; A=second; both=cookie"};
  expect_pages({
      {"a cookie, a key, HasKeys", cookies,
       R"(<%= Request.Cookies("A") & "|" & Request.Cookies("b")("K1") & "|" & Request.Cookies("b").HasKeys & "|" & Request.Cookies("a").HasKeys %>)",
       R"(<%= Request.Cookies("A") + "|" + Request.Cookies("b")("K1") + "|" + Request.Cookies("b").HasKeys + "|" + Request.Cookies("a").HasKeys %>)",
       "v 1!|x y|True|False", {}, "v 1!|x y|true|false"},
      {"a cookie with keys reads as sent; an absent one is empty", cookies,
       R"(<%= Request.Cookies("b") & "|" & Request.Cookies("none") & "|" & Request.Cookies("none")("k") & "|" & Request.Cookies("b").Count %>)",
       R"(<%= Request.Cookies("b") + "|" + Request.Cookies("none") + "|" + Request.Cookies("none")("k") + "|" + Request.Cookies("b").Count %>)",
       "k1=x+y&k2=2|||2"},
      {"the collection: Count, Key, names in order, the first of a name twice", cookies,
       R"(<% For Each n In Request.Cookies : Response.Write n & "," : Next %><%= Request.Cookies.Count & " " & Request.Cookies.Key(2) %>)",
       R"(<% for (var e = new Enumerator(Request.Cookies); !e.atEnd(); e.moveNext()) Response.Write(e.item() + ","); %><%= Request.Cookies.Count + " " + Request.Cookies.Key(2) %>)",
       "a,b,both,3 b"},
      {"Request(name): query string, form, cookies, client certificate, server variables",
       {"q=query&both=from+query", "a=cookie; both=cookie; SCRIPT_NAME=cookie", "f=form&q=form", true},
       R"(<%= Request("q") & "|" & Request("f") & "|" & Request("a") & "|" & Request("both") & "|" & Request("script_name") & "|" & Request("request_method") & "|" & Request("none") & "|" & Request.ClientCertificate.Count & "[" & Request.ClientCertificate("Subject") & "]" %>)",
       R"(<%= Request("q") + "|" + Request("f") + "|" + Request("a") + "|" + Request("both") + "|" + Request("script_name") + "|" + Request("request_method") + "|" + Request("none") + "|" + Request.ClientCertificate.Count + "[" + Request.ClientCertificate("Subject") + "]" %>)",
       "query|form|cookie|from+query|cookie|POST||0[]"},
  });
}

}  // namespace
}  // namespace tavrelle::pages

namespace tavrelle::pages {
namespace {

TEST(ResponsePageObject, CookiesLeaveAsSetCookieFieldsEncodedSoNothingCanBeInjected) {
  // Europe/Paris: expiry dates are local and go out in GMT.
  const auto paris = named_time_zone("Europe/Paris");
  ScopedTimeZone pin(*paris);
  expect_pages({
      {"a value, keys, attributes",
       {},
       "<%\nResponse.Cookies(\"plain\") = \"hello world & more\"\nResponse.Cookies(\"k\")(\"x\") = \"1 2\"\n"
       "Response.Cookies(\"k\")(\"y\") = \"a=b\"\nResponse.Cookies(\"K\").Expires = #1/5/2003 14:30:00#\n"
       "Response.Cookies(\"k\").Domain = \"example.org\"\nResponse.Cookies(\"k\").Secure = True\n"
       "Response.Write Response.Cookies(\"k\").HasKeys & Response.Cookies(\"plain\").HasKeys %>",
       "<%\nResponse.Cookies(\"plain\", \"hello world & more\");\nResponse.Cookies(\"k\")(\"x\", \"1 2\");\n"
       "Response.Cookies(\"k\")(\"y\", \"a=b\");\nResponse.Cookies(\"K\").Expires = new Date(2003, 0, 5, 14, 30).getVarDate();\n"
       "Response.Cookies(\"k\").Domain = \"example.org\";\nResponse.Cookies(\"k\").Secure = true;\n"
       "Response.Write(Response.Cookies(\"k\").HasKeys); Response.Write(Response.Cookies(\"plain\").HasKeys); %>",
       "TrueFalse",
       {{"Set-Cookie", "plain=hello+world+%26+more; path=/"},
        {"Set-Cookie", "k=x=1+2&y=a%3Db; expires=Sun, 05-Jan-2003 13:30:00 GMT; domain=example.org; path=/; secure"}}},
      {"a value replaces keys; a path may carry HttpOnly; names are encoded",
       {},
       "<%\nResponse.Cookies(\"c\")(\"k\") = 1\nResponse.Cookies(\"c\") = \"v\"\nResponse.Cookies(\"c\").Path = \"/app; HttpOnly\"\n"
       "Response.Cookies(\"a b;c=d\") = \"x\"\nResponse.Cookies(\"h\") = \"1\"\nResponse.Cookies(\"h\").HttpOnly = True %>",
       "<%\nResponse.Cookies(\"c\")(\"k\", 1);\nResponse.Cookies(\"c\", \"v\");\nResponse.Cookies(\"c\").Path = \"/app; HttpOnly\";\n"
       "Response.Cookies(\"a b;c=d\", \"x\");\nResponse.Cookies(\"h\", \"1\");\nResponse.Cookies(\"h\").HttpOnly = true; %>",
       "",
       {{"Set-Cookie", "c=v; path=/app; HttpOnly"}, {"Set-Cookie", "a+b%3Bc%3Dd=x; path=/"},
        {"Set-Cookie", "h=1; path=/; HttpOnly"}}},
      {"line breaks in a value are encoded, in an attribute refused",
       {},
       "<%\nResponse.Cookies(\"c\") = \"a\" & vbCrLf & \"Location: x\"\nOn Error Resume Next\n"
       "Response.Cookies(\"c\").Domain = \"x\" & vbCrLf & \"y\"\nResponse.Write Hex(Err.Number) & \" \" & Err.Description %>",
       "<%\nResponse.Cookies(\"c\", \"a\\r\\nLocation: x\");\n"
       "try { Response.Cookies(\"c\").Domain = \"x\\r\\ny\"; } catch (e) { Response.Write((e.number >>> 0).toString(16).toUpperCase() + \" \" + e.description); } %>",
       "5 The domain holds a character that a header cannot carry",  // VBScript's number for an invalid argument
       {{"Set-Cookie", "c=a%0D%0ALocation%3A+x; path=/"}},
       "80070057 The domain holds a character that a header cannot carry"},
  });
}

}  // namespace
}  // namespace tavrelle::pages
