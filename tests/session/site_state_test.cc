// Session and Application as pages see them, through the page runner with a site over the embedded
// store: values across requests with the cookie, Abandon and expiry with Session_OnEnd, the
// application lock, one request of a session at a time, global.asa events, bad cookies, a store that
// is down, and values a store cannot keep.
#include "host/pages/site_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/objects/session_cookie.h"
#include "host/pages/page_runner.h"
#include "host/state/memory_store.h"
#include "platform/automation/error.h"
#include "../web/test_site.h"

namespace tavrelle::pages {
namespace {

using namespace std::chrono_literals;
using testing_support::page_languages;
using testing_support::TestSite;

// The embedded store, with the keys sessions are looked up by and a switch that takes it down.
class WatchedStore final : public state::StateStore {
 public:
  std::shared_ptr<state::StateStore> inner = state::make_memory_store();
  std::mutex mutex;
  std::vector<std::string> looked_up;
  std::atomic<bool> down{false};

  void check() {
    if (down) throw state::StoreUnavailable("The session store test cannot be used: it is down");
  }
  std::string description() const override { return "test"; }
  std::size_t max_value_bytes() const override { return 4096; }
  std::string signing_key() override { return check(), inner->signing_key(); }
  std::optional<std::string> load_session(const std::string& id) override {
    check();
    std::lock_guard lock(mutex);
    looked_up.push_back(id);
    return inner->load_session(id);
  }
  void save_session(const std::string& id, const std::string& r, std::chrono::seconds t) override {
    check(), inner->save_session(id, r, t);
  }
  void touch_session(const std::string& id, std::chrono::seconds t) override { check(), inner->touch_session(id, t); }
  void remove_session(const std::string& id) override { check(), inner->remove_session(id); }
  std::vector<state::ExpiredSession> take_expired(state::Clock::time_point now, std::size_t n) override {
    return check(), inner->take_expired(now, n);
  }
  std::optional<std::string> application_value(const std::string& n) override {
    return check(), inner->application_value(n);
  }
  bool put_application_value(const std::string& n, const std::optional<std::string>& v, const std::string& h) override {
    return check(), inner->put_application_value(n, v, h);
  }
  bool clear_application(const std::string& h) override { return check(), inner->clear_application(h); }
  std::vector<std::pair<std::string, std::string>> application_values() override {
    return check(), inner->application_values();
  }
  bool try_lock_application(const std::string& h, std::chrono::milliseconds l) override {
    return check(), inner->try_lock_application(h, l);
  }
  void unlock_application(const std::string& h) override { check(), inner->unlock_application(h); }
  bool claim_application_start() override { return check(), inner->claim_application_start(); }
  std::int32_t new_session_number() override { return check(), inner->new_session_number(); }
};

struct Answer {
  PageOutcome out;
  std::string cookie;  // the Cookie header a browser sends next, from Set-Cookie (or the one sent)
};

class SiteStateTest : public ::testing::Test {
 protected:
  void SetUp() override { make_site(); }

  void make_site() {
    site_.reset();
    SiteStateOptions o;
    o.root = test_site_.root();
    o.languages = std::shared_ptr<const ScriptLanguages>(&page_languages(), [](const ScriptLanguages*) {});
    o.store = store_;
    o.log = [this](const std::string& line) {
      std::lock_guard lock(log_mutex_);
      log_ += line + "\n";
    };
    site_ = std::make_unique<SiteState>(std::move(o));
  }

  // Writes a JScript page.
  void page(const std::string& name, const std::string& text) {
    test_site_.write(name, "<%@ LANGUAGE=\"JScript\" %>" + text);
  }

  // Runs the page `name` as a request with `cookie`.
  Answer get(const std::string& name, const std::string& cookie = "", const std::string& https = "off") {
    const auto file = test_site_.root() / name;
    auto page = std::make_shared<const CompiledPage>(compile_page({test_site_.root(), file, "/" + name}, page_languages()));
    host::PageRequest request;
    request.server_variables = {{u"HTTP_COOKIE", utf16(cookie)}, {u"HTTPS", utf16(https)}};
    Answer a;
    a.out = run_page(page, std::move(request), {test_site_.root().string(), {}}, limits_, site_.get());
    a.cookie = cookie;
    for (const auto& [n, v] : a.out.headers)
      if (n == "Set-Cookie") a.cookie = v.substr(0, v.find(';'));
    return a;
  }
  std::string body_of(const Answer& a) {
    return a.out.failure ? "failed: " + failure_report_line(*a.out.failure) : a.out.body;
  }

  TestSite test_site_;
  std::shared_ptr<WatchedStore> store_ = std::make_shared<WatchedStore>();
  std::unique_ptr<SiteState> site_;
  PageLimits limits_;
  std::mutex log_mutex_;
  std::string log_;
};

TEST_F(SiteStateTest, ValuesFollowTheCookieAndStayWithTheirSession) {
  page("count.asp",
                   "<% var n = Session(\"N\"); Session(\"n\", (n == null ? 0 : n) + 1); %>"
                   "<%= Session(\"n\") %>|<%= Session.Contents.Count %>|<%= Session.Contents.Key(1) %>");
  Answer first = get("count.asp");
  EXPECT_EQ(body_of(first), "1|1|n");
  ASSERT_TRUE(first.cookie.starts_with("TavrelleSession=")) << first.cookie;
  Answer second = get("count.asp", first.cookie);
  EXPECT_EQ(body_of(second), "2|1|n");
  for (const auto& [n, v] : second.out.headers) EXPECT_NE(n, "Set-Cookie") << "a known session got a new cookie";
  // Another browser has a session of its own.
  EXPECT_EQ(body_of(get("count.asp")), "1|1|n");
  EXPECT_EQ(body_of(get("count.asp", first.cookie)), "3|1|n");
}

TEST_F(SiteStateTest, VBScriptValuesOfEveryKeptTypeComeBackOnTheNextRequest) {
  test_site_.write("set.asp",
                   "<%\nSession(\"a\") = Array(1, \"two\", 3.5)\nSession(\"d\") = DateSerial(2002, 3, 15)\n"
                   "Session(\"c\") = CCur(\"12.3456\")\nSession(\"b\") = True\nSession(\"n\") = Null\n"
                   "Session.Contents(\"x\") = \"y\"\nApplication.Contents(\"z\") = 3\n%>");
  test_site_.write("get.asp",
                   "<%= TypeName(Session(\"a\")) & UBound(Session(\"a\")) & Session(\"a\")(1) & \"|\" & "
                   "TypeName(Session(\"d\")) & Year(Session(\"d\")) & \"|\" & TypeName(Session(\"c\")) & "
                   "\"|\" & TypeName(Session(\"b\")) & \"|\" & IsNull(Session(\"n\")) & \"|\" & "
                   "Session.Contents(\"X\") & Session.Contents.Count & \"|\" & Application.Contents(\"z\") %>");
  Answer set = get("set.asp");
  ASSERT_FALSE(set.out.failure) << body_of(set);
  EXPECT_EQ(body_of(get("get.asp", set.cookie)), "Variant()2two|Date2002|Currency|Boolean|True|y6|3");
}

// A JScript page reads what a VBScript page kept: arrays through VBArray, dates as Dates, and the
// names of Session.Contents and Application.Contents through Enumerator.
TEST_F(SiteStateTest, JScriptReadsVBScriptArraysAndWalksTheContents) {
  test_site_.write("set.asp",
                   "<%\nSession(\"a\") = Array(1, \"two\", 3.5)\nDim g(1, 2)\ng(1, 2) = \"corner\"\n"
                   "Session(\"g\") = g\nSession(\"d\") = DateSerial(2002, 3, 15)\n"
                   "Application.Contents(\"z\") = 3\nApplication(\"y\") = 4\n%>");
  page("get.asp",
       "<% function walk(c) { var s = []; for (var e = new Enumerator(c); !e.atEnd(); e.moveNext()) s.push(e.item());"
       " return s.join(','); }\n"
       "var a = new VBArray(Session('a')), g = new VBArray(Session('g'));\n"
       "Response.Write([a.dimensions(), a.lbound(), a.ubound(), a.getItem(1), a.toArray().join(' '),\n"
       "  g.dimensions(), g.ubound(1), g.ubound(2), g.getItem(1, 2), g.toArray().length,\n"
       "  Session('d').getFullYear(), Session('d').getMonth(), walk(Session.Contents), walk(Application.Contents)].join('|'));\n"
       "var e = new Enumerator(Session.Contents); e.moveNext(); e.moveNext(); e.moveFirst();\n"
       "Response.Write('|' + e.item()); %>");
  Answer set = get("set.asp");
  ASSERT_FALSE(set.out.failure) << body_of(set);
  EXPECT_EQ(body_of(get("get.asp", set.cookie)), "1|0|2|two|1 two 3.5|2|1|2|corner|6|2002|2|a,g,d|z,y|a");
}

// Session.LCID sets the request's locale from where it is written on, in both languages, and the
// session's next requests start in it; the thread is back in the server's locale after each page.
TEST_F(SiteStateTest, SessionLcidSetsThePageLocaleAndCarriesToTheSessionsNextRequests) {
  const std::string written = "FormatDateTime(DateSerial(2002, 3, 15), 1) & \"|\" & (1.5 & \"\") & \"|\" & "
                              "FormatNumber(1234.5, 1) & \"|\" & FormatCurrency(-2.5) & \"|\" & CDate(\"15/03/2002\") & \"|\" & GetLocale() & "
                              "\"|\" & Session.LCID";
  test_site_.write("fr.asp", "<%= GetLocale() & \" \" %><% Session.LCID = 1036 %><%= " + written + " %>");
  test_site_.write("again.asp", "<%= " + written + " %>");
  page("de.asp", "<% Session.LCID = 1031; var d = new Date(2002, 2, 15, 13, 5).getVarDate(); %>"
                 "<%= d %>|<%= \"at \" + d %>|<%= 2.5 %>");
  Answer fr = get("fr.asp");
  const std::string french = "vendredi 15 mars 2002|1,5|1\u202F234,5|-2,50 \u20AC|15/03/2002|1036|1036";  // glibc groups with a narrow blank
  EXPECT_EQ(body_of(fr), "1033 " + french);
  EXPECT_EQ(&server_locale(), &process_locale());
  EXPECT_EQ(body_of(get("again.asp", fr.cookie)), french);
  EXPECT_EQ(body_of(get("again.asp")), "Friday, March 15, 2002|1.5|1,234.5|($2.50)|3/15/2002|1033|1033");
  EXPECT_EQ(body_of(get("de.asp")), "15.03.2002 13:05:00|at 15.03.2002 13:05:00|2,5")
      << "JScript's dates and the values it hands to Response.Write convert by the locale";
}

TEST_F(SiteStateTest, AnLcidNoLocaleAnswersToIsRefused) {
  test_site_.write("bad.asp", "<%\nSession.LCID = 9999\n%>");
  Answer a = get("bad.asp");
  ASSERT_TRUE(a.out.failure);
  EXPECT_EQ(a.out.failure->where.line, 2);
  EXPECT_EQ(utf8(a.out.failure->description), "The LCID 9999 names no locale this server knows");
  test_site_.write("default.asp", "<% Session.LCID = 2048 %><%= FormatDateTime(DateSerial(2002, 3, 15), 2) %>");
  EXPECT_EQ(body_of(get("default.asp")), "3/15/2002") << "the system default is the server's locale";
}

// What a site moved unchanged relies on: SessionID a Long of its own (not the cookie's secret),
// the same for the session's life and another for each session; StaticObjects present and empty;
// missing names Empty; Contents.Remove and RemoveAll on both objects; For Each over the names.
TEST_F(SiteStateTest, SessionAndApplicationBehaveAsClassicPagesExpect) {
  test_site_.write("id.asp", "<%= TypeName(Session.SessionID) & \" \" & Session.SessionID %>");
  test_site_.write("objects.asp",
                   "<%\nDim n : n = 0\nFor Each x In Session.StaticObjects : n = n + 1 : Next\n"
                   "Response.Write Session.StaticObjects.Count & Application.StaticObjects.Count & n & \"|\"\n"
                   "Response.Write IsEmpty(Session(\"missing\")) & IsEmpty(Application(\"missing\")) & \"|\"\n"
                   "Application(\"a\") = 1 : Application(\"B\") = 2 : Application(\"c\") = 3\n"
                   "Application.Contents.Remove \"b\"\n"
                   "Response.Write Application.Contents.Count & Application.Contents.Key(2) & \"|\"\n"
                   "Application.Contents.RemoveAll\n"
                   "Response.Write Application.Contents.Count & \"|\" & IsEmpty(Application(\"A\")) & \"|\"\n"
                   "Session(\"p\") = 1 : Session(\"Q\") = Array(2, 3)\n"
                   "For Each k In Session.Contents : Response.Write k : Next\n%>");
  Answer first = get("id.asp");
  const std::string id = body_of(first);
  ASSERT_TRUE(id.starts_with("Long ")) << id;
  EXPECT_EQ(id.find_first_not_of("0123456789", 5), std::string::npos) << "SessionID is not a number: " << id;
  EXPECT_EQ(body_of(get("id.asp", first.cookie)), id);
  const std::string other = body_of(get("id.asp"));
  EXPECT_NE(other, id);
  EXPECT_TRUE(other.starts_with("Long ")) << other;
  EXPECT_EQ(body_of(get("objects.asp")), "000|TrueTrue|2c|0|True|pQ");
}

// Session.CodePage is the code page the session's answers are written in, from the page that sets it
// on; a page's CODEPAGE directive holds for that page alone.
TEST_F(SiteStateTest, SessionCodePageWritesTheSessionsAnswersAndADirectiveHoldsForItsPage) {
  test_site_.write("set.asp", "<%= Session.CodePage & \" \" %><% Session.CodePage = 1252 %><%= Response.CodePage & \" \u00e9\" %>");
  test_site_.write("next.asp", "<%= Session.CodePage & \" \u00e9 \" & Server.HTMLEncode(\"\u00e9\") %>");
  test_site_.write("own.asp", "<%@ CODEPAGE=65001 %><%= Session.CodePage & \" \u00e9\" %>");
  test_site_.write("bad.asp", "<%\nSession.CodePage = 932\n%>");
  Answer first = get("set.asp");
  EXPECT_EQ(body_of(first), "65001 1252 \xE9");
  EXPECT_NE(first.out.content_type.find("windows-1252"), std::string::npos) << first.out.content_type;
  EXPECT_EQ(body_of(get("next.asp", first.cookie)), "1252 \xE9 &#233;");
  EXPECT_EQ(body_of(get("own.asp", first.cookie)), "1252 \xC3\xA9");
  Answer bad = get("bad.asp");
  ASSERT_TRUE(bad.out.failure);
  EXPECT_EQ(bad.out.failure->where.line, 2);
  EXPECT_EQ(utf8(bad.out.failure->description), "The server writes pages in code page 65001, 1252, 28591 or 20127, not 932");
}

TEST_F(SiteStateTest, TheCookieIsSecureOnlyOverHttps) {
  page("p.asp", "x");
  auto set_cookie = [](const Answer& a) {
    for (const auto& [n, v] : a.out.headers)
      if (n == "Set-Cookie") return v;
    return std::string();
  };
  EXPECT_EQ(set_cookie(get("p.asp")).find("Secure"), std::string::npos);
  const std::string secure = set_cookie(get("p.asp", "", "on"));
  EXPECT_NE(secure.find("; HttpOnly; SameSite=Lax; Secure"), std::string::npos) << secure;
}

TEST_F(SiteStateTest, ContentsReachesTheValuesByNameAndPosition) {
  page("contents.asp",
                   "<% Session(\"a\", 1); Session(\"B\", \"two\"); Session(\"c\", true);"
                   "var c = Session.Contents; c.Remove(\"A\"); c(2, false); c.Item(\"d\", null);"
                   "var s = c.Count + \":\"; for (var i = 1; i <= c.Count; i++) s += c.Key(i) + \"=\" + c(i) + \",\";"
                   "Response.Write(s); c.RemoveAll(); Response.Write(\"|\" + c.Count); %>");
  EXPECT_EQ(body_of(get("contents.asp")), "3:B=two,c=false,d=null,|0");
}

TEST_F(SiteStateTest, AbandonEndsTheSessionAfterThePageWithSessionOnEnd) {
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">\n"
                   "function Session_OnEnd() { Application(\"ended\", Session(\"who\") + \" \" + Session.SessionID); }\n"
                   "</SCRIPT>\n");
  page("login.asp", "<% Session(\"who\", \"ann\"); %><%= Session.SessionID %>");
  page("logout.asp", "<% Session.Abandon(); %><%= Session(\"who\") %>");
  page("who.asp", "<%= Session(\"who\") %>|<%= Application(\"ended\") %>");
  Answer login = get("login.asp");
  const std::string id = body_of(login);
  EXPECT_EQ(body_of(get("logout.asp", login.cookie)), "ann") << "values stay readable until the page ends";
  Answer after = get("who.asp", login.cookie);
  EXPECT_EQ(body_of(after), "|ann " + id);
  EXPECT_NE(after.cookie, login.cookie) << "the old cookie must not bring the session back";
}

TEST_F(SiteStateTest, ASessionWhoseTimeRunsOutIsEndedOnceWithSessionOnEnd) {
  test_site_.write("global.asa",
                   "<script runat=server language=jscript>\n"
                   "function Session_OnEnd() { Application(\"ends\", (Application(\"ends\") || \"\") + Session(\"who\")); }\n"
                   "</script>\n");
  page("short.asp", "<% Session.Timeout = 1; Session(\"who\", \"bo\"); %><%= Session.Timeout %>");
  page("ends.asp", "<%= Application(\"ends\") %>|<%= Session(\"who\") %>");
  Answer a = get("short.asp");
  EXPECT_EQ(body_of(a), "1");
  EXPECT_EQ(site_->end_expired_sessions(state::Clock::now() + 30s), 0u) << "ended before its minute";
  EXPECT_EQ(site_->end_expired_sessions(state::Clock::now() + 61s), 1u);
  EXPECT_EQ(site_->end_expired_sessions(state::Clock::now() + 61s), 0u);
  EXPECT_EQ(body_of(get("ends.asp", a.cookie)), "bo|");
}

TEST_F(SiteStateTest, GlobalAsaStartsTheApplicationOnceAndEachSession) {
  test_site_.write("global.asa",
                   "<OBJECT RUNAT=Server ID=x PROGID=\"Scripting.Dictionary\"></OBJECT>\n"
                   "<SCRIPT LANGUAGE=\"JavaScript\">client-side text, not run</SCRIPT>\n"
                   "<SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">\n"
                   "function Application_OnStart() { Application(\"starts\", (Application(\"starts\") || 0) + 1); }\n"
                   "function Session_OnStart() {\n"
                   "  Application(\"sessions\", (Application(\"sessions\") || 0) + 1);\n"
                   "  Session(\"from\", Request.ServerVariables(\"HTTPS\"));\n"
                   "}\n"
                   "</SCRIPT>\n");
  page("p.asp", "<%= Application(\"starts\") %>/<%= Application(\"sessions\") %>/<%= Session(\"from\") %>");
  Answer a = get("p.asp");
  EXPECT_EQ(body_of(a), "1/1/off");
  EXPECT_EQ(body_of(get("p.asp", a.cookie)), "1/1/off");
  EXPECT_EQ(body_of(get("p.asp")), "1/2/off");
  std::lock_guard lock(log_mutex_);
  EXPECT_NE(log_.find("/global.asa line 1: ID x: a server <OBJECT> makes no object"), std::string::npos) << log_;
}

// The same events in VBScript blocks, beside a JScript block, and a block that defines none of them.
TEST_F(SiteStateTest, GlobalAsaEventsRunInVBScript) {
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"VBScript\" RUNAT=\"Server\">\n"
                   "Sub Application_OnStart\n"
                   "  Application(\"starts\") = Application(\"starts\") + 1\n"
                   "End Sub\n"
                   "Sub session_onstart()\n"
                   "  Application(\"sessions\") = Application(\"sessions\") + 1\n"
                   "  Session(\"n\") = Application(\"sessions\")\n"
                   "End Sub\n"
                   "</SCRIPT>\n"
                   "<script runat=server language=vbscript>\n"
                   "Function Session_OnEnd()\n"
                   "  Application(\"ended\") = Application(\"ended\") & Session(\"n\") & \";\"\n"
                   "End Function\n"
                   "</script>\n"
                   "<script runat=server language=vbscript>\n"
                   "Sub Helper\n"
                   "End Sub\n"
                   "</script>\n"
                   "<SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">\n"
                   "function Session_OnStart() { Session(\"js\", \"yes\"); }\n"
                   "</SCRIPT>\n");
  test_site_.write("p.asp", "<%= Application(\"starts\") & \"/\" & Session(\"n\") & Session(\"js\") & \"/\" & "
                            "Application(\"ended\") %>");
  test_site_.write("short.asp", "<% Session.Timeout = 1 %>");
  test_site_.write("bye.asp", "<% Session.Abandon %>");
  Answer first = get("p.asp");
  EXPECT_EQ(body_of(first), "1/1yes/");
  EXPECT_EQ(body_of(get("p.asp", first.cookie)), "1/1yes/");
  Answer second = get("short.asp");
  EXPECT_FALSE(second.out.failure) << body_of(second);
  get("bye.asp", first.cookie);
  Answer third = get("p.asp", first.cookie);
  EXPECT_EQ(body_of(third), "1/3yes/1;") << "Abandon ends the session with Session_OnEnd";
  EXPECT_EQ(site_->end_expired_sessions(state::Clock::now() + 61s), 1u);
  EXPECT_EQ(body_of(get("p.asp", third.cookie)), "1/3yes/1;2;") << "expiry ends it with Session_OnEnd";
}

TEST_F(SiteStateTest, AFailingEventFailsThePageWithItsPlaceInGlobalAsa) {
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">\n"
                   "function Session_OnStart() {\n"
                   "  nosuchthing();\n"
                   "}\n"
                   "</SCRIPT>\n");
  page("p.asp", "page");
  Answer a = get("p.asp");
  ASSERT_TRUE(a.out.failure);
  EXPECT_EQ(a.out.failure->where.file, "/global.asa");
  EXPECT_EQ(a.out.failure->where.line, 3);
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"VBScript\" RUNAT=\"Server\">\n"
                   "Sub Session_OnStart\n"
                   "  x = 1 / 0\n"
                   "End Sub\n"
                   "Sub Session_OnEnd\n"
                   "  If Then\n"
                   "End Sub\n"
                   "</SCRIPT>\n");
  a = get("p.asp");
  ASSERT_TRUE(a.out.failure);
  EXPECT_EQ(a.out.failure->where.file, "/global.asa");
  EXPECT_EQ(a.out.failure->where.line, 6) << "a syntax error is reported before any event runs";
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"VBScript\" RUNAT=\"Server\">\n"
                   "Sub Session_OnStart\n"
                   "  x = 1 / 0\n"
                   "End Sub\n"
                   "</SCRIPT>\n");
  a = get("p.asp");
  ASSERT_TRUE(a.out.failure);
  EXPECT_EQ(a.out.failure->where.line, 3);
  EXPECT_EQ(a.out.failure->number, hresult(0x800A000B));  // division by zero
  test_site_.write("global.asa", "<SCRIPT LANGUAGE=\"Nonesuch\" RUNAT=\"Server\">\n</SCRIPT>\n");
  a = get("p.asp");
  ASSERT_TRUE(a.out.failure);
  EXPECT_NE(utf8(a.out.failure->description).find("Nonesuch"), std::string::npos);
}

TEST_F(SiteStateTest, ApplicationLockSerialisesPagesAndIsReleasedWhenAPageEndsOrFails) {
  // Read, wait, write: without the lock two pages read the same count and one increment is lost.
  page("add.asp",
                   "<% Application.Lock(); var n = Application(\"n\") || 0;"
                   "var until = new Date().getTime() + 150; while (new Date().getTime() < until) {}"
                   "Application(\"n\", n + 1); Application.Unlock(); %>");
  page("fail.asp", "<% Application.Lock(); throw new Error(\"gone\"); %>");
  test_site_.write("forget.asp", "<% Application.Lock %>");
  page("n.asp", "<% Application(\"n\", Application(\"n\") + 10); %><%= Application(\"n\") %>");
  std::vector<std::thread> pages;
  for (int i = 0; i < 3; ++i) pages.emplace_back([&] { EXPECT_FALSE(get("add.asp").out.failure); });
  for (auto& t : pages) t.join();
  ASSERT_TRUE(get("fail.asp").out.failure);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(body_of(get("n.asp")), "13");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the failed page kept the lock";
  ASSERT_FALSE(get("forget.asp").out.failure);
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(body_of(get("n.asp")), "23");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "a page that did not unlock kept the lock";
}

TEST_F(SiteStateTest, RequestsOfOneSessionRunOneAtATime) {
  page("append.asp",
                   "<% var log = Session(\"log\") || \"\";"
                   "var until = new Date().getTime() + 100; while (new Date().getTime() < until) {}"
                   "Session(\"log\", log + Request.ServerVariables(\"HTTPS\").charAt(0)); %><%= Session(\"log\") %>");
  Answer first = get("append.asp");
  std::vector<std::thread> pages;
  for (int i = 0; i < 3; ++i) pages.emplace_back([&] { EXPECT_FALSE(get("append.asp", first.cookie).out.failure); });
  for (auto& t : pages) t.join();
  EXPECT_EQ(body_of(get("append.asp", first.cookie)), "ooooo");
}

// A page that declares ENABLESESSIONSTATE=False has Application but no session: it looks none up,
// starts none, sets no cookie, does not wait for the session's other requests, and its Session fails.
TEST_F(SiteStateTest, APageWithoutSessionStateNeitherStartsNorWaitsForASession) {
  test_site_.write("global.asa",
                   "<SCRIPT LANGUAGE=\"JScript\" RUNAT=\"Server\">\n"
                   "function Application_OnStart() { Application(\"started\", \"yes\"); }\n"
                   "function Session_OnStart() { Application(\"sessions\", (Application(\"sessions\") || 0) + 1); }\n"
                   "</SCRIPT>\n");
  test_site_.write("off.asp", "<%@ LANGUAGE=\"JScript\" EnableSessionState=false %>"
                              "<%= Application(\"started\") %>|<%= Application(\"sessions\") %>");
  test_site_.write("release.asp", "<%@ ENABLESESSIONSTATE=False LANGUAGE=JScript %><% Application(\"go\", 1); %>done");
  page("on.asp", "<% Session(\"x\", 1); %>");
  // Loops until release.asp has run, so it ends only if release.asp did not wait for this session.
  page("waits.asp", "<% Session(\"x\", 2); while (!Application(\"go\")) {} %>ran");
  const Answer with_session = get("on.asp");
  store_->looked_up.clear();
  for (const std::string& cookie : {std::string(), with_session.cookie}) {
    const Answer a = get("off.asp", cookie);
    EXPECT_EQ(body_of(a), "yes|1");
    for (const auto& [n, v] : a.out.headers) EXPECT_NE(n, "Set-Cookie") << v;
  }
  EXPECT_TRUE(store_->looked_up.empty()) << "looked up: " << store_->looked_up.front();

  limits_.script_timeout = 5s;
  std::thread held([&] { EXPECT_EQ(body_of(get("waits.asp", with_session.cookie)), "ran"); });
  std::this_thread::sleep_for(50ms);  // lets waits.asp take the session first, most of the time
  EXPECT_EQ(body_of(get("release.asp", with_session.cookie)), "done");
  held.join();

  struct Row {
    const char* name;
    const char* page;
  };
  const Row uses[] = {
      {"JScript default member", "<%@ LANGUAGE=JScript ENABLESESSIONSTATE=False %><%= Session(\"x\") %>"},
      {"JScript member", "<%@ LANGUAGE=JScript ENABLESESSIONSTATE=False %><%= Session.SessionID %>"},
      {"VBScript default member", "<%@ ENABLESESSIONSTATE=False LANGUAGE=VBScript %><% Session(\"x\") = 1 %>"},
      {"VBScript member", "<%@ ENABLESESSIONSTATE=False LANGUAGE=VBScript %><%= Session.Contents.Count %>"},
  };
  for (const Row& row : uses) {
    test_site_.write("uses.asp", row.page);
    const Answer a = get("uses.asp");
    ASSERT_TRUE(a.out.failure) << row.name << ": " << a.out.body;
    EXPECT_EQ(utf8(a.out.failure->source), "Session") << row.name;
    EXPECT_NE(utf8(a.out.failure->description).find("not available on a page that declares ENABLESESSIONSTATE=False"),
              std::string::npos)
        << row.name << ": " << failure_report_line(*a.out.failure);
    for (const auto& [n, v] : a.out.headers) EXPECT_NE(n, "Set-Cookie") << row.name;
  }
}

TEST_F(SiteStateTest, BadCookiesStartANewSessionAndNeverReachTheStore) {
  page("p.asp", "<%= Session(\"x\") %><% Session(\"x\", 1); %>");
  const Answer good = get("p.asp");
  const std::string value = good.cookie.substr(good.cookie.find('=') + 1);
  store_->looked_up.clear();
  const std::string forged[] = {
      "TavrelleSession=" + std::string(48, '0'),
      "TavrelleSession=" + value.substr(0, 40),
      "TavrelleSession=" + value + std::string(4000, 'a'),
      "TavrelleSession=" + value.substr(0, 47) + (value.back() == '0' ? "1" : "0"),
      "TavrelleSession=../../etc/passwd",
      "TavrelleSession=" + value.substr(0, 32) + "*",
  };
  for (const std::string& cookie : forged) {
    Answer a = get("p.asp", cookie);
    EXPECT_EQ(body_of(a), "") << cookie.substr(0, 80);
    EXPECT_NE(a.cookie, cookie) << "no new cookie for " << cookie.substr(0, 80);
  }
  EXPECT_TRUE(store_->looked_up.empty()) << "looked up: " << store_->looked_up.front();
  EXPECT_EQ(body_of(get("p.asp", good.cookie)), "1");
}

TEST_F(SiteStateTest, AStoreThatIsDownFailsThePageWithTheReasonUntilItIsBack) {
  page("p.asp", "<% Session(\"x\", (Session(\"x\") || 0) + 1); %><%= Session(\"x\") %>");
  Answer a = get("p.asp");
  store_->down = true;
  Answer down = get("p.asp", a.cookie);
  ASSERT_TRUE(down.out.failure);
  EXPECT_EQ(utf8(down.out.failure->source), "Session state");
  EXPECT_NE(utf8(down.out.failure->description).find("it is down"), std::string::npos);
  store_->down = false;
  EXPECT_EQ(body_of(get("p.asp", a.cookie)), "2");
}

TEST_F(SiteStateTest, ValuesAStoreCannotKeepAreRefusedWhereTheyAreWritten) {
  struct Row {
    const char* page;
    const char* text;
    const char* expected;  // in the description
  };
  const Row rows[] = {
      {"object.asp", "<%\n Session(\"d\", Server.CreateObject(\"Scripting.Dictionary\")); %>", "object"},
      {"large.asp", "<%\n var s = \"x\"; while (s.length < 4096) s += s; Session(\"big\", s); %>", "limit of 4096 bytes"},
      {"app.asp", "<%\n var s = \"x\"; while (s.length < 4096) s += s; Application(\"big\", s); %>", "limit of 4096 bytes"},
      {"timeout.asp", "<%\n Session.Timeout = 0; %>", "1 to 525600"},
  };
  for (const Row& row : rows) {
    page(row.page, row.text);
    Answer a = get(row.page);
    ASSERT_TRUE(a.out.failure) << row.page;
    EXPECT_EQ(a.out.failure->where.line, 2) << row.page;
    EXPECT_NE(utf8(a.out.failure->description).find(row.expected), std::string::npos)
        << row.page << ": " << utf8(a.out.failure->description);
  }
}

}  // namespace
}  // namespace tavrelle::pages
