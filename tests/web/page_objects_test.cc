// The page objects as pages use them, in both languages: each case is one request run as the server
// runs it, a VBScript page and a JScript page doing the same, and what the answer must hold.
#include <gtest/gtest.h>

#include "host/pages/page_runner.h"
#include "host/pages/site_state.h"
#include "host/state/memory_store.h"
#include "platform/services/clock.h"
#include "platform/text/unicode.h"
#include "platform/timezone/time_zone_query.h"
#include "test_site.h"

namespace tavrelle::pages {
namespace {

using testing_support::TestSite;
using testing_support::page_languages;

struct Exchange {
  std::string query = {};           // "a=1&b=2"
  std::string cookie = {};          // the Cookie header
  std::string body = {};            // the request body (a form when `form` is set)
  bool form = false;
};

struct PageCase {
  const char* what;
  Exchange request;
  const char* vbscript;
  const char* jscript;
  const char* want_body;
  std::vector<std::pair<std::string, std::string>> want_headers = {};  // these, in this order, among the headers
  const char* want_jscript_body = nullptr;  // when JScript writes it otherwise (true for True)
  const char* want_content_type = nullptr;
  const char* want_log_text = nullptr;
};

PageOutcome run(TestSite& site, const std::string& text, const Exchange& e, const PageLimits& limits = {},
                SiteState* state = nullptr) {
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
  if (!e.cookie.empty()) r.server_variables.add("HTTP_COOKIE", e.cookie);
  PageCache others(std::shared_ptr<const ScriptLanguages>(&page_languages(), [](const ScriptLanguages*) {}));
  return run_page(page, std::move(r), {site.root().string(), {}}, limits, state, &others);
}

void expect_pages(const std::vector<PageCase>& cases, const std::vector<std::pair<std::string, std::string>>& files = {}) {
  TestSite site;
  for (const auto& [name, text] : files) site.write(name, text);
  for (const PageCase& c : cases) {
    for (const auto& [language, text] : {std::pair{"VBScript", c.vbscript}, std::pair{"JScript", c.jscript}}) {
      SCOPED_TRACE(std::string(c.what) + ", " + language);
      const PageOutcome out = run(site, std::string("<%@ LANGUAGE=\"") + language + "\" %>" + text, c.request);
      ASSERT_FALSE(out.failure) << failure_report_line(*out.failure);
      EXPECT_EQ(out.body, language == std::string("JScript") && c.want_jscript_body ? c.want_jscript_body : c.want_body);
      if (c.want_content_type) {
        EXPECT_EQ(out.content_type, c.want_content_type);
      }
      if (c.want_log_text) {
        EXPECT_EQ(out.log_text, c.want_log_text);
      }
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
       "query|form|cookie|from+query|cookie|POST||0[]", {}, "query|form|cookie|from+query|cookie|POST|undefined|0[]"},
  });
}

// A number given for a field's name is its position among the names, as pages read every field in a
// loop to Count; a text of digits stays a name.
TEST(RequestPageObject, ANumberReadsTheFieldAtThatPosition) {
  const Exchange e{"a=1&1=one&a=2", "", "x=9&y=8", true};
  expect_pages({
      {"Form(i) in a loop to Count", e,
       R"(<% For i = 1 To Request.Form.Count : Response.Write Request.Form.Key(i) & "=" & Request.Form(i) & ";" : Next %>)",
       R"(<% for (var i = 1; i <= Request.Form.Count; i++) Response.Write(Request.Form.Key(i) + "=" + Request.Form(i) + ";"); %>)",
       "x=9;y=8;"},
      {"QueryString(1) is the first name's values; QueryString(\"1\") the field named 1", e,
       R"(<%= Request.QueryString(1) & "|" & Request.QueryString(1).Count & "|" & Request.QueryString("1") & "|" & Request.QueryString(2.0) %>)",
       R"(<%= Request.QueryString(1) + "|" + Request.QueryString(1).Count + "|" + Request.QueryString("1") + "|" + Request.QueryString(2.0) %>)",
       "1, 2|2|one|one"},
      {"ServerVariables(1) is the first variable", e,
       R"(<%= Request.ServerVariables(1) = Request.ServerVariables(Request.ServerVariables.Key(1)) %>)",
       R"(<%= Request.ServerVariables(1) == String(Request.ServerVariables(Request.ServerVariables.Key(1))) %>)",
       "True"},
      {"a position past the names", e,
       R"(<% On Error Resume Next : x = Request.Form(3) : Response.Write Err.Number %>)",
       R"(<% try { Request.Form(3); } catch (err) { Response.Write(err.number & 0xFFFF); } %>)",
       "9"},
  });
}

}  // namespace
}  // namespace tavrelle::pages

namespace tavrelle::pages {
namespace {

TEST(RequestPageObject, ServerVariablesTheHostDerivesFromTheRequest) {
  const Exchange e{"a=1", "c=1"};
  expect_pages({
      {"ALL_HTTP and ALL_RAW list the fields; the constants; authentication is empty", e,
       R"(<% For Each n In Array("ALL_HTTP", "ALL_RAW", "GATEWAY_INTERFACE", "APPL_MD_PATH", "SERVER_PORT_SECURE", "LOGON_USER", "AUTH_TYPE", "REMOTE_USER") : Response.Write n & "=" & Request.ServerVariables(n) & ";" : Next %>)",
       R"(<% var names = ["ALL_HTTP", "ALL_RAW", "GATEWAY_INTERFACE", "APPL_MD_PATH", "SERVER_PORT_SECURE", "LOGON_USER", "AUTH_TYPE", "REMOTE_USER"]; for (var i = 0; i < names.length; i++) Response.Write(names[i] + "=" + Request.ServerVariables(names[i]) + ";"); %>)",
       "ALL_HTTP=HTTP_COOKIE:c=1\r\n;ALL_RAW=Cookie: c=1\r\n;GATEWAY_INTERFACE=CGI/1.1;APPL_MD_PATH=/LM/TAVRELLE/1/ROOT;"
       "SERVER_PORT_SECURE=0;LOGON_USER=;AUTH_TYPE=;REMOTE_USER=;"},
      {"Request(name) reads them too, names case-blind; the collection lists them after the request's own", e,
       R"(<% n = Request.ServerVariables.Count %><%= Request("all_raw") & "|" & Request("Instance_ID") & "|" & Request.ServerVariables("server_port_secure") & "|" & Request.ServerVariables.Key(n - 11) & "," & Request.ServerVariables.Key(n) %>)",
       R"(<% var n = Request.ServerVariables.Count; %><%= Request("all_raw") + "|" + Request("Instance_ID") + "|" + Request.ServerVariables("server_port_secure") + "|" + Request.ServerVariables.Key(n - 11) + "," + Request.ServerVariables.Key(n) %>)",
       "Cookie: c=1\r\n|1|0|ALL_HTTP,REMOTE_USER"},
  });
}

TEST(RequestPageObject, TheSessionCookieIsTheHostsOwnAndCollectionsWithoutANameGiveTheTextAsSent) {
  const Exchange with_session{"a=1&b=x%20y&a=2", "TavrelleSession=0123; theme=dark"};
  expect_pages({
      {"Request.Cookies and Request(name) leave out the session cookie; HTTP_COOKIE keeps it", with_session,
       R"(<%= Request.Cookies.Count & " " & Request.Cookies.Key(1) & "[" & Request("TavrelleSession") & Request.Cookies("TavrelleSession") & "] " & Request.ServerVariables("HTTP_COOKIE") %>)",
       R"(<%= Request.Cookies.Count + " " + Request.Cookies.Key(1) + "[" + Request("TavrelleSession") + Request.Cookies("TavrelleSession") + "] " + Request.ServerVariables("HTTP_COOKIE") %>)",
       "1 theme[] TavrelleSession=0123; theme=dark", {}, "1 theme[undefined] TavrelleSession=0123; theme=dark"},
      {"Request.QueryString and Request.Form without a name: the text as the request carried it",
       {"a=1&b=x%20y&a=2", "", "f=1+2&g=%21", true},
       R"(<%= Request.QueryString & "|" & Request.Form & "|" & Request.QueryString("a") & "|" & Request.QueryString("a").Count & Request.QueryString("a")(2) & "|" & Request.QueryString.Key(2) & Request.QueryString.Count %>)",
       R"(<%= Request.QueryString + "|" + Request.Form + "|" + Request.QueryString("a") + "|" + Request.QueryString("a").Count + Request.QueryString("a")(2) + "|" + Request.QueryString.Key(2) + Request.QueryString.Count %>)",
       "a=1&b=x%20y&a=2|f=1+2&g=%21|1, 2|22|b2"},
      {"a field given once or not at all is a list of one value or none, read as its text (Empty for none)", {"b=x"},
       R"(<%= Request.QueryString("b").Count & Request.Form("none").Count & "[" & Request.QueryString("b") & "|" & Request.QueryString("none") & "|" & Request.QueryString("b")(1) & "]" & (Request.QueryString("b") = "x") %>)",
       R"(<%= Request.QueryString("b").Count + "" + Request.Form("none").Count + "[" + Request.QueryString("b") + "|" + Request.QueryString("none") + "|" + Request.QueryString("b")(1) + "]" + (Request.QueryString("b") == "x") %>)",
       "10[x||x]True", {}, "10[x|undefined|x]true"},
  });
}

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

namespace tavrelle::pages {
namespace {

// "80004005 text" of the error the statement raises, in each language.
std::string vb_error(const std::string& statement) {
  return "On Error Resume Next\n" + statement + "\nResponse.Write Hex(Err.Number) & \" \" & Err.Description\nOn Error GoTo 0\n";
}
std::string js_error(const std::string& statement) {
  return "try { " + statement + "; } catch (e) { Response.Write((e.number >>> 0).toString(16).toUpperCase() + \" \" + e.description); }\n";
}

constexpr const char* kHeadWritten =
    "80004005 The HTTP headers are already written to the client browser. Any HTTP header modifications must be "
    "made before writing page content.";

TEST(ResponsePageObject, BufferFlushAndClearDecideWhatIsSentAndWhenTheHeadIsFixed) {
  const std::string head_written(kHeadWritten);
  const std::string vb_flushed = "<%\nResponse.Write \"a\"\nResponse.Flush\nResponse.Write \"b\"\nResponse.Clear\n" +
                                 vb_error("Response.AddHeader \"X-A\", \"1\"") + vb_error("Response.Cookies(\"c\") = 1") +
                                 vb_error("Response.Redirect \"/x\"") + "%>";
  const std::string js_flushed = "<%\nResponse.Write(\"a\"); Response.Flush(); Response.Write(\"b\"); Response.Clear();\n" +
                                 js_error("Response.AddHeader(\"X-A\", \"1\")") + js_error("Response.Cookies(\"c\", 1)") +
                                 js_error("Response.Redirect(\"/x\")") + "%>";
  const std::string flushed_body = "a" + head_written + head_written + head_written;
  const std::string vb_unbuffered = "<%\nResponse.Buffer = False\nResponse.AddHeader \"X-B\", \"2\"\nResponse.Write \"x\"\n" +
                                    vb_error("Response.Status = \"404 Not Found\"") + vb_error("Response.Clear") +
                                    vb_error("Response.Flush") + vb_error("Response.Buffer = True") + "%>";
  const std::string js_unbuffered = "<%\nResponse.Buffer = false; Response.AddHeader(\"X-B\", \"2\"); Response.Write(\"x\");\n" +
                                    js_error("Response.Status = \"404 Not Found\"") + js_error("Response.Clear()") +
                                    js_error("Response.Flush()") + js_error("Response.Buffer = true") + "%>";
  const std::string unbuffered_body = "x" + head_written + "80004005 Buffering must be on." +
                                      "80004005 Buffering must be on." + head_written;
  const std::string vb_off_late = "<%\nResponse.Write Response.Buffer & \" \"\n" + vb_error("Response.Buffer = False") + "%>";
  const std::string js_off_late = "<%\nResponse.Write(Response.Buffer); Response.Write(\" \");\n" + js_error("Response.Buffer = false") + "%>";
  expect_pages({
      {"Flush fixes the head; Clear keeps what was flushed", {}, vb_flushed.c_str(), js_flushed.c_str(),
       flushed_body.c_str(), {}},
      {"unbuffered output fixes the head at once", {}, vb_unbuffered.c_str(), js_unbuffered.c_str(),
       unbuffered_body.c_str(), {{"X-B", "2"}}},
      {"buffering cannot be turned off once output is buffered", {}, vb_off_late.c_str(), js_off_late.c_str(),
       "True 80004005 Buffering cannot be turned off once it is already turned on.", {}},
  });
}

TEST(ResponsePageObject, DefaultsAndStatusValidation) {
  const char* statuses = "\"200\", \"404 Not Found\", \"99 Low\", \"600 High\", \"20x\", \"404Nope\", \"\"";
  const std::string vb = std::string("<%\nResponse.Write Response.Status & \"|\" & Response.ContentType & \"|\" & Response.Buffer & \"|\" & "
                                     "Response.CodePage & \"|\" & Response.Charset & \"|\"\nOn Error Resume Next\nFor Each s In Array(") +
                         statuses + ")\nErr.Clear\nResponse.Status = s\nResponse.Write Err.Number & \",\"\nNext\nOn Error GoTo 0\n"
                         "Response.Status = \"201 Created\" %>";
  const std::string js = std::string("<%\nResponse.Write(Response.Status + \"|\" + Response.ContentType + \"|\" + Response.Buffer + \"|\" + "
                                     "Response.CodePage + \"|\" + Response.Charset + \"|\");\nvar all = [") +
                         statuses + "];\nfor (var i = 0; i < all.length; i++) { try { Response.Status = all[i]; Response.Write(\"0,\"); } "
                         "catch (e) { Response.Write((e.number >>> 0).toString(16) + \",\"); } }\nResponse.Status = \"201 Created\"; %>";
  expect_pages({{"200 OK, text/html, buffered, UTF-8; a status is a code from 100 to 599 and an optional reason", {}, vb.c_str(),
                 js.c_str(), "200 OK|text/html|True|65001||0,0,5,5,5,5,5,", {}, "200 OK|text/html|true|65001||0,0,80070057,80070057,80070057,80070057,80070057,"}});
  TestSite site;
  const PageOutcome created = run(site, "<% Response.Status = \"201 Created\" %>", {});
  EXPECT_EQ(created.status, 201);
  EXPECT_EQ(created.reason, "Created");
}

TEST(ResponsePageObject, CharsetAndCodePageChooseTheBodysEncodingAndItsContentType) {
  expect_pages({
      {"the default: UTF-8", {}, "<% Response.Write \"caf\u00e9 \u20ac\" %>", "<% Response.Write(\"caf\u00e9 \u20ac\") %>",
       "caf\xC3\xA9 \xE2\x82\xAC", {}, nullptr, "text/html; charset=utf-8"},
      {"Charset as spelled; a character the charset lacks as ?", {},
       "<% Response.Charset = \"ISO-8859-1\" : Response.Write \"caf\u00e9 \u20ac \" & Response.CodePage %>",
       "<% Response.Charset = \"ISO-8859-1\"; Response.Write(\"caf\u00e9 \u20ac \" + Response.CodePage) %>",
       "caf\xE9 ? 28591", {}, nullptr, "text/html; charset=ISO-8859-1"},
      {"CodePage 1252 writes the euro sign; a content type's own charset is replaced", {},
       "<% Response.ContentType = \"text/plain; charset=utf-16\" : Response.CodePage = 1252 : Response.Write \"\u20ac\" %>",
       "<% Response.ContentType = \"text/plain; charset=utf-16\"; Response.CodePage = 1252; Response.Write(\"\u20ac\") %>",
       "\x80", {}, nullptr, "text/plain; charset=windows-1252"},
      {"a charset the server cannot write is refused",
       {},
       ("<%\n" + vb_error("Response.Charset = \"Shift_JIS\"") + vb_error("Response.CodePage = 932") + "%>").c_str(),
       ("<%\n" + js_error("Response.Charset = \"Shift_JIS\"") + js_error("Response.CodePage = 932") + "%>").c_str(),
       "5 The server writes pages in utf-8, windows-1252, iso-8859-1 or us-ascii, not Shift_JIS"
       "5 The server writes pages in code page 65001, 1252, 28591 or 20127, not 932",
       {}, "80070057 The server writes pages in utf-8, windows-1252, iso-8859-1 or us-ascii, not Shift_JIS"
       "80070057 The server writes pages in code page 65001, 1252, 28591 or 20127, not 932", "text/html; charset=utf-8"},
  });
}

TEST(ResponsePageObject, RedirectAnswers302WithALinkAndPicsIsAField) {
  expect_pages({
      {"Redirect: the status, Location as given and a body that links it; what was written is dropped", {},
       "<% Response.Write \"gone\" : Response.Redirect \"/next.asp?a=1&b=2\" : Response.Write \"never\" %>",
       "<% Response.Write(\"gone\"); Response.Redirect(\"/next.asp?a=1&b=2\"); Response.Write(\"never\"); %>",
       "<html><head><title>Object moved</title></head><body><h1>Object moved</h1><p>The page is now at "
       "<a href=\"/next.asp?a=1&amp;b=2\">/next.asp?a=1&amp;b=2</a>.</p></body></html>\r\n",
       {{"Location", "/next.asp?a=1&b=2"}}},
      {"PICS adds its label as a field", {},
       "<% Response.PICS(\"(PICS-1.1 l r (v 0))\") %>", "<% Response.PICS(\"(PICS-1.1 l r (v 0))\"); %>", "",
       {{"PICS-Label", "(PICS-1.1 l r (v 0))"}}},
  });
  TestSite site;
  const PageOutcome moved = run(site, "<% Response.Redirect \"http://example.org/\" %>", {});
  EXPECT_EQ(moved.status, 302);
  EXPECT_EQ(moved.reason, "Object moved");
}

TEST(ResponsePageObject, ExpiryAndCacheControlGoOutAsFields) {
  const FixedTimeZone utc(ZoneInformation{});
  ScopedTimeZone pin_zone(utc);
  FixedClock clock(37261.5);  // 5 January 2002 12:00
  ScopedClock pin_clock(clock);
  expect_pages({
      {"the defaults: private, no expiry", {}, "<%= IsEmpty(Response.Expires) & Response.CacheControl %>",
       "<%= (Response.Expires === undefined) + Response.CacheControl %>", "Trueprivate", {{"Cache-Control", "private"}},
       "trueprivate"},
      {"Expires in minutes from now; CacheControl", {},
       "<% Response.Expires = 90 : Response.CacheControl = \"no-cache\" %><%= Response.Expires %>",
       "<% Response.Expires = 90; Response.CacheControl = \"no-cache\"; %><%= Response.Expires %>", "90",
       {{"Cache-Control", "no-cache"}, {"Expires", "Sat, 05 Jan 2002 13:30:00 GMT"}}},
      {"ExpiresAbsolute; the earlier of two expiries wins", {},
       "<% Response.ExpiresAbsolute = #1/5/2002 12:10:00# : Response.Expires = 60 %><%= Response.ExpiresAbsolute %>",
       "<% Response.ExpiresAbsolute = new Date(2002, 0, 5, 12, 10).getVarDate(); Response.Expires = 60; %><%= Response.ExpiresAbsolute %>",
       "1/5/2002 12:10:00 PM", {{"Expires", "Sat, 05 Jan 2002 12:10:00 GMT"}}},
      {"a time alone is today; a date alone its midnight", {},
       "<% Response.ExpiresAbsolute = #6:00:00 PM# %>", "<% Response.ExpiresAbsolute = new Date(1899, 11, 30, 18, 0).getVarDate(); %>", "",
       {{"Expires", "Sat, 05 Jan 2002 18:00:00 GMT"}}},
      {"Expires in the past", {}, "<% Response.Expires = -1440 %>", "<% Response.Expires = -1440; %>", "",
       {{"Expires", "Fri, 04 Jan 2002 12:00:00 GMT"}}},
  });
}

TEST(ResponsePageObject, BinaryWriteLcidAndTheLog) {
  expect_pages({
      {"the request body read as bytes and written back", {"", "", "a\xFF\x01z"},
       "<% Response.Write \"[\" : n = Request.TotalBytes : Response.BinaryWrite Request.BinaryRead(n) : Response.Write \"]\" & n %>",
       "<% Response.Write(\"[\"); Response.BinaryWrite(Request.BinaryRead(Request.TotalBytes)); Response.Write(\"]\" + Request.TotalBytes); %>",
       "[a\xFF\x01z]4", {}},
      {"bytes written before a Clear are dropped with the text", {},
       "<% Response.BinaryWrite Array(72, 105) : Response.Clear : Response.BinaryWrite Array(79, 75) %>",
       "<% Response.BinaryWrite(Request.BinaryRead(0)); Response.Write(\"x\"); Response.Clear(); Response.Write(\"OK\"); %>",
       "OK", {}},
      {"LCID sets the request's locale", {},
       "<% Response.LCID = 1036 : Response.Write Response.LCID & \" \" & 0.5 %>",
       "<% Response.LCID = 1036; Response.Write(Response.LCID); Response.Write(\" \"); Response.Write(0.5); %>",
       "1036 0,5", {}},
      {"AppendToLog adds to the access log line, 80 characters at most; the client is connected", {},
       "<% Response.AppendToLog \"a,b \" : Response.AppendToLog String(100, \"x\") : Response.Write Response.IsClientConnected %>",
       "<% Response.AppendToLog(\"a,b \"); Response.AppendToLog(new Array(101).join(\"x\")); Response.Write(Response.IsClientConnected); %>",
       "True", {}, nullptr, nullptr, "a,b xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
  });
}

}  // namespace
}  // namespace tavrelle::pages

namespace tavrelle::pages {
namespace {

TEST(ServerPageObject, ExecuteAndTransferRunOtherPagesOfTheSiteWithTheSameObjects) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"parts/vb.asp", "<%@ LANGUAGE=\"VBScript\" %>[vb <%= Request(\"q\") %><% Response.Cookies(\"seen\") = \"vb\" %>]"},
      {"parts/js.asp", "<%@ LANGUAGE=\"JScript\" %>[js <%= Request(\"q\") %>]"},
      {"parts/ends.asp", "<% Response.Write \"[ends]\" : Response.End %>"},
      {"parts/fails.asp", "<% Response.Write \"[fails]\"\nx = 1 / 0 %>"},
      {"other.asp", "<%@ LANGUAGE=\"JScript\" %>[other <%= Request.ServerVariables(\"SCRIPT_NAME\") %>]"},
  };
  const Exchange q{"q=1"};
  expect_pages(
      {
          {"Execute runs the page and comes back; paths from the page's folder or the root", q,
           "<% Response.Write \"a\" : Server.Execute \"parts/vb.asp\" : Server.Execute \"/parts/js.asp\" : Response.Write \"b\" %>",
           "<% Response.Write(\"a\"); Server.Execute(\"parts/vb.asp\"); Server.Execute(\"./parts/../parts/vb.asp\"); Response.Write(\"b\"); %>",
           "a[vb 1][js 1]b", {{"Set-Cookie", "seen=vb; path=/"}}, "a[vb 1][vb 1]b"},
          {"Response.End in an executed page ends the response", q,
           "<% Server.Execute \"parts/ends.asp\" : Response.Write \"never\" %>",
           "<% Server.Execute(\"parts/ends.asp\"); Response.Write(\"never\"); %>", "[ends]", {}},
          {"Transfer ends the page and runs the other in its place", q,
           "<% Response.Write \"a\" : Server.Transfer \"other.asp\" : Response.Write \"never\" %>",
           "<% Response.Write(\"a\"); Server.Transfer(\"/other.asp\"); Response.Write(\"never\"); %>", "a[other /p.asp]", {}},
          {"a missing page or one outside the root is an error the page can catch", q,
           ("<%\n" + vb_error("Server.Execute \"nothing.asp\"") + vb_error("Server.Transfer \"../../etc/passwd\"") + "%>").c_str(),
           ("<%\n" + js_error("Server.Execute(\"nothing.asp\")") + js_error("Server.Transfer(\"../../etc/passwd\")") + "%>").c_str(),
           "80004005 There is no page at nothing.asp80004005 The path leads outside the site root: ../../etc/passwd", {}},
          {"ScriptTimeout reads the time limit in seconds and sets it", q,
           "<% Response.Write Server.ScriptTimeout : Server.ScriptTimeout = 120 : Response.Write \" \" & Server.ScriptTimeout %>",
           "<% Response.Write(Server.ScriptTimeout); Server.ScriptTimeout = 120; Response.Write(\" \" + Server.ScriptTimeout); %>",
           "10 120", {}},
          {"GetLastError: the object of no error; URLPathEncode", q,
           "<% Set e = Server.GetLastError() : Response.Write e.Number & e.Line & e.Column & \"[\" & e.Description & e.ASPCode & \"] \" & Server.URLPathEncode(\"/a b/\u00e9.asp?x=a b\") %>",
           "<% var e = Server.GetLastError(); Response.Write(e.Number + \"\" + e.Line + e.Column + \"[\" + e.Description + e.ASPCode + \"] \" + Server.URLPathEncode(\"/a b/\u00e9.asp?x=a b\")); %>",
           "00-1[] /a%20b/%C3%A9.asp?x=a b", {}},
      },
      files);
}

TEST(ServerPageObject, ErrorsOfAnExecutedPageEndTheRequestAndJScriptCannotNestJScript) {
  TestSite site;
  site.write("fails.asp", "<% Response.Write \"[fails]\"\nx = 1 / 0 %>");
  site.write("js.asp", "<%@ LANGUAGE=\"JScript\" %>[js]");
  const PageOutcome failed = run(site, "<% On Error Resume Next\nServer.Execute \"fails.asp\"\nResponse.Write \"never\" %>", {});
  ASSERT_TRUE(failed.failure);
  EXPECT_EQ(failed.failure->where.file, "/fails.asp");
  EXPECT_EQ(failed.failure->where.line, 2);
  EXPECT_EQ(failed.body, "[fails]");
  const PageOutcome nested = run(site, "<%@ LANGUAGE=\"JScript\" %><% try { Server.Execute(\"js.asp\"); } catch (e) { Response.Write(e.description); } %>", {});
  ASSERT_FALSE(nested.failure);
  EXPECT_EQ(nested.body, "A JScript page cannot execute another JScript page on this server");
}

TEST(ServerPageObject, HtmlAndUrlEncodingWriteInTheResponsesCodePage) {
  // The text is "<é€Ω😀>" with a quote and an ampersand: Latin-1, a windows-1252 extra, a
  // character no single-byte page holds, and one beyond the 16-bit range.
  const char* vb_text = "\"\"\"\" & ChrW(233) & ChrW(8364) & ChrW(937) & ChrW(&HD83D) & ChrW(&HDE00) & \"&<>\"";
  const char* js_text = "'\"\\u00e9\\u20ac\\u03a9\\ud83d\\ude00&<>'";
  auto vb = [&](const char* code_page) {
    return "<% Response.CodePage = " + std::string(code_page) + " : t = " + vb_text +
           " %><%= Server.HTMLEncode(t) & \"|\" & Server.URLEncode(Mid(t, 1, 3) & \" -_.*~\") %>";
  };
  auto js = [&](const char* code_page) {
    return "<% Response.CodePage = " + std::string(code_page) + "; var t = " + js_text +
           "; %><%= Server.HTMLEncode(t) + \"|\" + Server.URLEncode(t.substr(0, 3) + \" -_.*~\") %>";
  };
  const std::string vb_utf8 = vb("65001"), js_utf8 = js("65001"), vb_1252 = vb("1252"), js_1252 = js("1252"),
                    vb_latin1 = vb("28591"), js_latin1 = js("28591");
  expect_pages({
      {"UTF-8: only the four marks; URLEncode escapes the UTF-8 bytes", {}, vb_utf8.c_str(), js_utf8.c_str(),
       "&quot;\xC3\xA9\xE2\x82\xAC\xCE\xA9\xF0\x9F\x98\x80&amp;&lt;&gt;|%22%C3%A9%E2%82%AC+%2D%5F%2E%2A%7E"},
      {"windows-1252: every character from 0x80 up as its number; URLEncode escapes the page's bytes", {},
       vb_1252.c_str(), js_1252.c_str(), "&quot;&#233;&#8364;&#937;&#128512;&amp;&lt;&gt;|%22%E9%80+%2D%5F%2E%2A%7E"},
      {"ISO-8859-1: the same references; a character the page lacks is escaped as ?", {}, vb_latin1.c_str(),
       js_latin1.c_str(), "&quot;&#233;&#8364;&#937;&#128512;&amp;&lt;&gt;|%22%E9%3F+%2D%5F%2E%2A%7E"},
  });
}

TEST(PageDirective, CodePageAndLcidHoldForThePageAndTransactionIsAccepted) {
  TestSite site;
  struct Case {
    const char* page;
    const char* want_body;
    const char* want_charset;  // of the content type
  } cases[] = {
      {"<%@ LANGUAGE=\"VBScript\" CODEPAGE=1252 LCID=1036 ENABLESESSIONSTATE=False %><%= Response.CodePage & \" \" & "
       "GetLocale() & \" \" & 1.5 & \" \" & Server.HTMLEncode(ChrW(233)) & ChrW(233) %>",
       "1252 1036 1,5 &#233;\xE9", "windows-1252"},
      {"<%@ Language=JScript CodePage=\"28591\" lcid=\"1031\" Transaction=Required %><%= Response.CodePage + \" \" + "
       "Response.LCID + \" \" + 2.5 %>",
       "28591 1031 2.5", "iso-8859-1"},  // JScript joins the number itself
      {"<%@ CODEPAGE=65001 %><% Response.CodePage = 1252 %>\u00e9", "\xE9", "windows-1252"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    const PageOutcome out = run(site, c.page, {});
    ASSERT_FALSE(out.failure) << failure_report_line(*out.failure);
    EXPECT_EQ(out.body, c.want_body);
    EXPECT_EQ(out.content_type, std::string("text/html; charset=") + c.want_charset);
  }
  // A code page the response cannot be written in, or a value that is no number, stops the page before
  // it runs; an LCID no locale answers to, when it starts.
  for (const char* bad : {"<%@ CODEPAGE=932 %>x", "<%@ LCID=french %>x"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(run(site, bad, {}), PageSyntaxError);
  }
  const PageOutcome unknown = run(site, "<%@ LCID=12345 %>x", {});
  ASSERT_TRUE(unknown.failure);
  EXPECT_EQ(unknown.body, "");
}

TEST(ServerPageObject, MapPathResolvesRelativePathsAndRefusesToLeaveTheRoot) {
  const std::string vb = "<%\nr = Server.MapPath(\"/\")\nResponse.Write (Server.MapPath(\".\") = r) & \" \" & "
                         "(Server.MapPath(\"img/a.gif\") = r & \"/img/a.gif\") & \" \" & (Server.MapPath(\"/img/../b.txt\") = r & \"/b.txt\") & \" \"\n" +
                         vb_error("Server.MapPath \"..\"") + "%>";
  const std::string js = "<%\nvar r = Server.MapPath(\"/\");\nResponse.Write((Server.MapPath(\".\") == r) + \" \" + "
                         "(Server.MapPath(\"img/a.gif\") == r + \"/img/a.gif\") + \" \" + (Server.MapPath(\"/img/../b.txt\") == r + \"/b.txt\") + \" \");\n" +
                         js_error("Server.MapPath(\"..\")") + "%>";
  expect_pages({{"/, ., a path from the page's folder, .. inside the root; .. above it is refused", {}, vb.c_str(), js.c_str(),
                 "True True True 80004005 The path leads outside the site root: ..", {},
                 "true true true 80004005 The path leads outside the site root: .."}});
}

TEST(ServerPageObject, TheTimeLimitFollowsScriptTimeout) {
  TestSite site;
  PageLimits limits;
  limits.script_timeout = std::chrono::seconds(60);
  for (const char* page : {"<% Server.ScriptTimeout = 1\nDo\nLoop %>",
                           "<%@ LANGUAGE=\"JScript\" %><% Server.ScriptTimeout = 1; while (true) {} %>"}) {
    SCOPED_TRACE(page);
    const PageOutcome out = run(site, page, {}, limits);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->number, kScriptTimedOut);
    EXPECT_EQ(utf8(out.failure->description), "The page ran longer than 1 s and was stopped");
  }
}

}  // namespace
}  // namespace tavrelle::pages

namespace tavrelle::pages {
namespace {

SiteStateOptions site_options(const TestSite& site) {
  SiteStateOptions options;
  options.root = site.root();
  options.languages = std::shared_ptr<const ScriptLanguages>(&page_languages(), [](const ScriptLanguages*) {});
  options.store = state::make_memory_store();
  return options;
}

TEST(PageObjectNames, TypeNameGivesTheDocumentedInterfaceOfEachObjectAndCollection) {
  // Pages test these names (If TypeName(x) = "IStringList" Then ...): each row is one expression.
  const std::pair<const char*, const char*> rows[] = {
      {"Request", "IRequest"},
      {"Response", "IResponse"},
      {"Server", "IServer"},
      {"Session", "ISessionObject"},
      {"Application", "IApplicationObject"},
      {"Request.QueryString", "IRequestDictionary"},
      {"Request.Form", "IRequestDictionary"},
      {"Request.ServerVariables", "IRequestDictionary"},
      {"Request.Cookies", "IRequestDictionary"},
      {"Request.ClientCertificate", "IRequestDictionary"},
      {"Response.Cookies", "IRequestDictionary"},
      {"Request.QueryString(\"a\")", "IStringList"},
      {"Request.Form(\"none\")", "IStringList"},
      {"Request.Cookies(\"c\")", "IReadCookie"},
      {"Response.Cookies(\"c\")", "IWriteCookie"},
      {"Session.Contents", "IVariantDictionary"},
      {"Session.StaticObjects", "IVariantDictionary"},
      {"Application.Contents", "IVariantDictionary"},
      {"Application.StaticObjects", "IVariantDictionary"},
      {"Server.GetLastError()", "IPageError"},
  };
  std::string page = "<%@ LANGUAGE=\"VBScript\" %><%\n", want;
  for (const auto& [expression, name] : rows) {
    page += std::string("Response.Write TypeName(") + expression + ") & \";\"\n";
    want += std::string(name) + ";";
  }
  TestSite site;
  SiteState state(site_options(site));
  const PageOutcome out = run(site, page + "%>", {"a=1", "c=1"}, {}, &state);
  ASSERT_FALSE(out.failure) << failure_report_line(*out.failure);
  EXPECT_EQ(out.body, want);
}

TEST(RequestPageObject, AFieldFoundNowhereIsEmptyInVBScriptAndUndefinedInJScript) {
  const Exchange e{"q=1&q=2&blank=", "", "f=x", true};
  expect_pages({
      {"absent fields of Form, QueryString and Request(name): Empty, equal to the empty text; the lists Count 0", e,
       R"(<%= IsEmpty(Request.Form("x")) & IsEmpty(Request.QueryString("x")) & IsEmpty(Request("x")) & (Request.Form("x") = "") & (Request("x") = "") & Request.Form("x").Count & Request.QueryString("x").Count & "[" & Request.QueryString("x") & "]" & VarType(Request.Form("x")) & IsEmpty(Request.QueryString("q")) %>)",
       R"(<%= String(Request.Form("x")) + String(Request.QueryString("x")) + String(Request("x")) + (Request.Form("x") == "") + typeof Request.Form("x") + Request.Form("x").Count + Request.QueryString("x").Count + "[" + (Request.QueryString("x").Count ? Request.QueryString("x") : "") + "]" + (Request("x") === undefined) %>)",
       "TrueTrueTrueTrueTrue00[]0False", {}, "undefinedundefinedundefinedfalseobject00[]true"},
      {"a field given empty is the empty text; fields found are their values", e,
       R"(<%= IsEmpty(Request.QueryString("blank")) & Request.QueryString("blank").Count & "[" & Request("blank") & "]" & Request("q") & "|" & Request.QueryString("q").Count & "|" & Request("f") & Request.Form("f").Count %>)",
       R"(<%= (Request.QueryString("blank") == undefined) + "" + Request.QueryString("blank").Count + "[" + Request("blank") + "]" + Request("q") + "|" + Request.QueryString("q").Count + "|" + Request("f") + Request.Form("f").Count %>)",
       "False1[]1, 2|2|x1", {}, "false1[]1, 2|2|x1"},
  });
}

TEST(RequestPageObject, SessionAndApplicationKeepARequestFieldAsItsText) {
  // JScript hands the field over as the list of its values; VBScript's assignment takes its value.
  TestSite site;
  SiteState state(site_options(site));
  for (const char* page :
       {"<%@ LANGUAGE=\"JScript\" %><% Session(\"u\", Request(\"u\")); Session.Contents(\"n\", Request.Form(\"none\")); "
        "Application(\"q\", Request.QueryString(\"u\")); %><%= Session(\"u\") + (Session(\"n\") === undefined) + Application(\"q\") %>",
        "<% Session(\"u\") = Request(\"u\") : Session.Contents(\"n\") = Request.Form(\"none\") : "
        "Application(\"q\") = Request.QueryString(\"u\") %><%= Session(\"u\") & LCase(IsEmpty(Session(\"n\"))) & Application(\"q\") %>"}) {
    SCOPED_TRACE(page);
    const PageOutcome out = run(site, page, {"u=ada"}, {}, &state);
    ASSERT_FALSE(out.failure) << failure_report_line(*out.failure);
    EXPECT_EQ(out.body, "adatrueada");
  }
}

TEST(ResponsePageObject, CookiesWithoutANameIsTheCollectionOfTheCookiesSet) {
  expect_pages({
      {"Count, Key, For Each over the names, Item by position; a cookie's For Each over its keys", {},
       "<%\nResponse.Cookies(\"a\") = \"1\"\nResponse.Cookies(\"b\")(\"x\") = \"2\"\nResponse.Cookies(\"b\")(\"y\") = \"3\"\n"
       "For Each n In Response.Cookies : Response.Write n & \",\" : Next\n"
       "For Each k In Response.Cookies(\"b\") : Response.Write k & \";\" : Next\n"
       "Response.Write Response.Cookies.Count & Response.Cookies.Key(2) & Response.Cookies(2).HasKeys %>",
       "<%\nResponse.Cookies(\"a\", \"1\");\nResponse.Cookies(\"b\")(\"x\", \"2\");\nResponse.Cookies(\"b\")(\"y\", \"3\");\n"
       "for (var e = new Enumerator(Response.Cookies); !e.atEnd(); e.moveNext()) Response.Write(e.item() + \",\");\n"
       "for (var k = new Enumerator(Response.Cookies(\"b\")); !k.atEnd(); k.moveNext()) Response.Write(k.item() + \";\");\n"
       "Response.Write(Response.Cookies.Count + Response.Cookies.Key(2) + Response.Cookies(2).HasKeys); %>",
       "a,b,x;y;2bTrue", {{"Set-Cookie", "a=1; path=/"}, {"Set-Cookie", "b=x=2&y=3; path=/"}}, "a,b,x;y;2btrue"},
  });
}

TEST(ContentType, TextTypesDeclareTheBodysCharsetInPlaceOfTheirOwn) {
  const struct {
    const char* type;
    const char* charset;
    const char* sent;
  } cases[] = {
      {"text/html", "utf-8", "text/html; charset=utf-8"},
      {"Text/HTML", "windows-1252", "Text/HTML; charset=windows-1252"},  // spelled as the page spelled it
      {"text/plain; charset=utf-16", "utf-8", "text/plain; charset=utf-8"},
      {"text/plain;CHARSET=x; format=flowed", "utf-8", "text/plain; format=flowed; charset=utf-8"},
      {"text/plain ;  level=1;", "utf-8", "text/plain; level=1; charset=utf-8"},
      {"application/JSON", "utf-8", "application/JSON; charset=utf-8"},
      {"application/javascript", "utf-8", "application/javascript; charset=utf-8"},
      {"application/xml", "utf-8", "application/xml; charset=utf-8"},
      {"image/svg+XML", "utf-8", "image/svg+XML; charset=utf-8"},
      {"image/png", "utf-8", "image/png"},                            // not text: as it stands
      {"application/octet-stream; charset=x", "utf-8", "application/octet-stream; charset=x"},
      {"application/json-seq", "utf-8", "application/json-seq"},
      {"", "utf-8", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_with_charset(c.type, c.charset), c.sent) << c.type;
}

}  // namespace
}  // namespace tavrelle::pages
