// The script engine and its binding of automation objects, run against the in-memory page: writes,
// request values, the dictionary, value mapping, default members, by-reference holders, errors, the
// time limit, Response.End and what one page leaves for the next.
#include "host/jscript/jscript_engine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <future>
#include <map>
#include <span>
#include <thread>

#include "host/objects/in_memory_page.h"
#include "host/pages/page_stop.h"
#include "platform/automation/error.h"
#include "platform/binding/invoke.h"
#include "platform/automation/safe_array.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"
#include "platform/timezone/time_zone_query.h"
#include "support/stub_dispatch.h"
#include "test_site.h"

namespace tavrelle::jscript {
namespace {

using namespace std::chrono_literals;
using testing_support::TestSite;

// A described object with the shapes of members the binding must tell apart.
class IProbe : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult put_Item(const Variant& key, const Variant& value) = 0;
  virtual HResult Echo(const Variant& v, Variant* result) = 0;
  virtual HResult TypeOf(const Variant& v, String* result) = 0;
  virtual HResult Split(std::int32_t n, Variant* tens, Variant* units) = 0;
  virtual HResult Fail() = 0;
  virtual HResult get_Name(String* result) = 0;
  virtual HResult put_Name(const String& value) = 0;
  virtual HResult put_Secret(const String& value) = 0;
  virtual HResult get_Self(Variant* result) = 0;
  virtual HResult get_Fixed(double* result) = 0;

 protected:
  ~IProbe() = default;
};

using K = MemberKind;
using T = VarType;
constexpr ParamDesc kKey[] = {{"key", T::Variant}};
constexpr ParamDesc kKeyValue[] = {{"key", T::Variant}, {"value", T::Variant}};
constexpr ParamDesc kV[] = {{"v", T::Variant}};
constexpr ParamDesc kSplit[] = {{"n", T::I4}, {"tens", T::Variant, true}, {"units", T::Variant, true}};
constexpr ParamDesc kText[] = {{"value", T::String}};
constexpr FuncDesc kProbeMembers[] = {
    {0, "Item", K::PropertyGet, kKey, T::Variant},
    {0, "Item", K::PropertyPut, kKeyValue, T::Empty},
    {1, "Echo", K::Method, kV, T::Variant},
    {2, "TypeOf", K::Method, kV, T::String},
    {3, "Split", K::Method, kSplit, T::Empty},
    {4, "Fail", K::Method, {}, T::Empty},
    {5, "Name", K::PropertyGet, {}, T::String},
    {5, "Name", K::PropertyPut, kText, T::Empty},
    {6, "Secret", K::PropertyPut, kText, T::Empty},
    {7, "Self", K::PropertyGet, {}, T::Variant},
    {8, "Fixed", K::PropertyGet, {}, T::Date},
};
constexpr InterfaceDesc kProbe{"IProbe", {0x5e1f0001, 0x1, 0x2, {3, 3, 3, 3, 3, 3, 3, 3}}, 0x1140, kProbeMembers};

class Probe final : public DispatchObject<Probe, IProbe> {
 public:
  static const InterfaceDesc& interface_desc() { return kProbe; }
  static std::span<const Thunk> thunks() {
    static constexpr Thunk k[] = {thunk_of<&IProbe::get_Item>,  thunk_of<&IProbe::put_Item>,  thunk_of<&IProbe::Echo>,
                                  thunk_of<&IProbe::TypeOf>,    thunk_of<&IProbe::Split>,     thunk_of<&IProbe::Fail>,
                                  thunk_of<&IProbe::get_Name>,  thunk_of<&IProbe::put_Name>,  thunk_of<&IProbe::put_Secret>,
                                  thunk_of<&IProbe::get_Self>,  thunk_of<&IProbe::get_Fixed>};
    return k;
  }
  HResult get_Item(const Variant& key, Variant* result) override {
    auto it = items_.find(key.is_string() ? key.as_string() : u"#");
    if (it != items_.end()) *result = it->second;
    return S_OK;
  }
  HResult put_Item(const Variant& key, const Variant& value) override {
    items_[key.is_string() ? key.as_string() : u"#"] = value.value();
    return S_OK;
  }
  HResult Echo(const Variant& v, Variant* result) override {
    *result = v.value();
    return S_OK;
  }
  HResult TypeOf(const Variant& v, String* result) override {
    *result = utf16(var_type_name(v.type()));
    return S_OK;
  }
  // Fails for a negative number, after it has written its outputs.
  HResult Split(std::int32_t n, Variant* tens, Variant* units) override {
    *tens = Variant::i4(n / 10);
    *units = Variant::i4(n % 10);
    if (n < 0) return catch_at_boundary([] { throw AutomationError(hresult(0x80040002), u"Split", u"negative"); });
    return S_OK;
  }
  HResult Fail() override {
    return catch_at_boundary([] { throw AutomationError(hresult(0x80040001), u"Fail", u"it failed"); });
  }
  HResult get_Name(String* result) override {
    *result = name_;
    return S_OK;
  }
  HResult put_Name(const String& value) override {
    name_ = value;
    return S_OK;
  }
  HResult put_Secret(const String& value) override {
    secret_ = value;
    return S_OK;
  }
  HResult get_Self(Variant* result) override {
    *result = Variant::object(this);
    return S_OK;
  }
  HResult get_Fixed(double* result) override {
    *result = *date_from_parts({2002, 3, 15, 10, 30, 5, 0});
    return S_OK;
  }

  std::uint32_t references() {
    AddRef();
    return Release();
  }
  String secret_;

 private:
  std::map<String, Variant> items_;
  String name_ = u"probe";
};

// An object without a type description: Count (1) and Twice (2). It records the flags of each call.
class Bare final : public IDispatch {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    if (--refs_ == 0) {
      delete this;
      return 0;
    }
    return refs_;
  }
  HResult GetTypeInfoCount(std::uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc**) override { return E_NOTIMPL; }
  HResult GetIDsOfNames(StringView name, DispId* out) override {
    if (names_equal(name, "Count")) return *out = 1, S_OK;
    if (names_equal(name, "Twice")) return *out = 2, S_OK;
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo*,
                 std::uint32_t*) override {
    last_flags = flags;
    if (id == 1) {
      *result = Variant::i4(3);
      return S_OK;
    }
    if (id == 2 && args.size() == 1) {
      *result = Variant::i4(args[0].as_i4() * 2);
      return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
  }
  std::uint16_t last_flags = 0;

 private:
  std::uint32_t refs_ = 1;
};

struct Outcome {
  String written;
  std::optional<ScriptFailure> failure;
};

struct ScriptEngineTest : ::testing::Test {
  TestSite site;
  ComPtr<Probe> probe = ComPtr<Probe>::adopt(new Probe());
  ComPtr<Bare> bare = ComPtr<Bare>::adopt(new Bare());
  std::vector<std::pair<std::string, IDispatch*>> extra_objects;  // more globals for a test's own objects

  Outcome run(std::string_view text, host::PageRequest request = {}, std::chrono::milliseconds limit = 5s,
              const std::string& name = "p.asp", std::size_t memory_limit = pages::PageLimits{}.max_page_memory_bytes) {
    // These are JScript pages: the directive shares the first line, so that lines keep their numbers.
    const std::string directive = "<%@ LANGUAGE=\"JScript\" %>";
    const auto file = site.write(name, text.starts_with("<%@") ? std::string(text) : directive + std::string(text));
    std::shared_ptr<const CompiledPage> compiled;
    try {
      compiled = std::make_shared<CompiledPage>(compile_page({site.root(), file, "/" + name}, testing_support::page_languages()));
    } catch (const pages::PageSyntaxError& e) {
      ADD_FAILURE() << e.what();
      return {};
    }
    return run_compiled(compiled, std::move(request), limit, memory_limit);
  }

  // Runs a page compiled before: the engine keeps its program from one run to the next.
  Outcome run_compiled(const std::shared_ptr<const CompiledPage>& compiled, host::PageRequest request = {},
                       std::chrono::milliseconds limit = 5s,
                       std::size_t memory_limit = pages::PageLimits{}.max_page_memory_bytes) {
    host::InMemoryPage page(std::move(request), {site.root().string(), {}});
    PageScope scope;
    scope.objects = {{"Response", page.response()}, {"Request", page.request()}, {"Server", page.server()},
                     {"probe", probe.get()},       {"bare", bare.get()}};
    scope.objects.insert(scope.objects.end(), extra_objects.begin(), extra_objects.end());
    scope.response = page.response();
    scope.ended = [&page] { return page.response_state().ended; };
    Outcome out;
    pages::PageLimits limits;
    limits.script_timeout = limit;
    limits.max_page_memory_bytes = memory_limit;
    out.failure = JScriptEngine::of_this_thread().run(compiled, scope, limits);
    page.end_page();
    out.written = page.written();
    return out;
  }

  // Runs the page and expects it to succeed; returns what it wrote.
  String written(std::string_view text, host::PageRequest request = {}) {
    Outcome out = run(text, std::move(request));
    if (out.failure)
      ADD_FAILURE() << utf8(out.failure->description) << " at " << out.failure->where.file << ":"
                    << out.failure->where.line;
    return out.written;
  }

  // Statements a page runs, and the text a value reads as after them.
  struct StatementCase {
    const char* statements;
    const char* value;
    const char* written;
  };
  // `prelude` runs before each case's statements (a helper function the values use).
  void expect_statement_cases(std::span<const StatementCase> cases, std::string_view prelude = {}) {
    for (const StatementCase& c : cases)
      EXPECT_EQ(utf8(written("<% " + std::string(prelude) + c.statements + " %><%= String(" + c.value + ") %>")),
                c.written)
          << c.statements;
  }
};

TEST_F(ScriptEngineTest, TextExpressionsAndWritesReachTheResponseInPageOrder) {
  EXPECT_EQ(written("<%@ LANGUAGE=\"JScript\" %>a<%= 1 + 1 %>b<% Response.Write('c'); %>\r\n<%= 'é€😀' %>"),
            u"a2bc\r\né€😀");
}

TEST_F(ScriptEngineTest, RequestValuesAndServerVariablesAreRead) {
  host::PageRequest request;
  request.form = {{u"date_jour", u"01/04/2002"}};
  request.query = {{u"lang", u"FR"}};
  request.server_variables = {{u"HTTP_USER_AGENT", u"Mozilla/4.0 (compatible; MSIE 3.02)"}, {u"SCRIPT_NAME", u"/p.asp"}};
  EXPECT_EQ(written("<%= Request('Date_jour') %>|<%= Request.Form('date_jour') %>|<%= Request.QueryString('lang') %>|"
                    "<%= Request('absent') === undefined %>|<%= Request.ServerVariables('SCRIPT_NAME') %>|"
                    "<%= Request.ServerVariables('HTTP_USER_AGENT').indexOf('MSIE 3') > 0 %>",
                    request),
            u"01/04/2002|01/04/2002|FR|True|/p.asp|True");
}

TEST_F(ScriptEngineTest, CollectionsAnswerTheirDefaultMemberByCallAndArePutWithTheValueLast) {
  EXPECT_EQ(written("<% var d = Server.CreateObject('Scripting.Dictionary');\n"
                    "d.Add(7, 'seven');\n"
                    "Response.Write(d(7) + ',' + d.Item(7) + ',' + d.Count + ',' + d.Exists(7) + ',' + d.Exists(8));\n"
                    "d.Item(7, 'SEVEN'); d(8, true);\n"
                    "Response.Write(',' + d(7) + ',' + d(8) + ',' + typeof d(9));\n"
                    "try { d.Add(7, 'again'); } catch (e) { Response.Write(',' + e.number.toString(16)); } %>"),
            u"seven,seven,1,true,false,SEVEN,true,undefined,-7ff5fe37");
}

// A call of the object itself reaches its default member however the page changed the built-ins: the
// object's handler takes no trap from Object.prototype.
TEST_F(ScriptEngineTest, CallsOfTheObjectItselfTakeNoTrapsFromThePage) {
  EXPECT_EQ(written("<% Object.prototype.apply = function () { return 'hooked'; };\n"
                    "Object.prototype.construct = function () { return {hooked: 1}; };\n"
                    "Object.prototype.get = function () { return 'hooked'; };\n"
                    "probe('k', 'own'); %><%= probe('k') %>,<%= probe.Name %>,<%= typeof new probe().hooked %>"),
            u"own,probe,undefined");
}

// A Proxy's trap is read from its handler's own properties where that is all a lookup can find; a
// page's own Proxies keep traps that are inherited, accessors or added later.
TEST_F(ScriptEngineTest, PageProxiesFindTheirTrapsWhereverTheHandlerHoldsThem) {
  struct Case {
    const char* statements;
    const char* value;
    const char* written;
  } cases[] = {
      {"var p = new Proxy({}, {get: function (t, k) { return 'own ' + k; }});", "p.x", "own x"},
      {"var p = new Proxy({}, Object.create({get: function () { return 'inherited'; }}));", "p.x", "inherited"},
      {"var h = {}; Object.defineProperty(h, 'get', {get: function () { return function () { return 'accessor'; }; }});"
       "var p = new Proxy({}, h);",
       "p.x", "accessor"},
      {"var p = new Proxy({x: 'target'}, Object.create(null));", "p.x", "target"},
      {"var base = {}, p = new Proxy({}, Object.create(base)); base.get = function () { return 'late'; };", "p.x",
       "late"},
      {"var t = {}, p = new Proxy(t, {has: function () { return true; }, set: function (t, k, v) { t[k] = v + '!'; return true; }});"
       "p.y = 'set';",
       "['z' in p, t.y]", "true,set!"},
      {"var f = function () { return 'target'; };", "[new Proxy(f, {apply: function () { return 'apply'; }})(), "
       "new Proxy(f, {})(), typeof new (new Proxy(f, {construct: function () { return {c: 1}; }}))().c]",
       "apply,target,number"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8(written(std::string("<% ") + c.statements + " %><%= String(" + c.value + ") %>")), c.written)
        << c.statements;
}

// JSON.stringify takes the engine's fast path for plain values and its full path for what needs
// script or special rules (toJSON, getters, Proxies, boxed values, replacers); both write the same.
TEST_F(ScriptEngineTest, JsonTextIsTheSameForPlainAndSpecialValues) {
  struct Case {
    const char* value;
    const char* json;
  } cases[] = {
      {"{a: [1, 'two', null, true], b: {c: -0.5, d: ''}}", R"({"a":[1,"two",null,true],"b":{"c":-0.5,"d":""}})"},
      {"['<\\u2028\\u00e9\\ud83d\\ude00\\n\"\\\\', '\\u0001']", R"(["<\u2028é😀\n\"\\","\u0001"])"},
      {"{u: undefined, f: function () {}, n: NaN, i: -Infinity, z: -0}", R"({"n":null,"i":null,"z":0})"},
      {"[undefined, function () {}, , 3]", "[null,null,null,3]"},
      {"{d: new Date(Date.UTC(2002, 0, 5, 14, 3, 9))}", R"({"d":"2002-01-05T14:03:09.000Z"})"},
      {"{t: {toJSON: function (k) { return 'key ' + k; }}}", R"({"t":"key t"})"},
      {"Object.defineProperty({}, 'g', {get: function () { return 'got'; }, enumerable: true})", R"({"g":"got"})"},
      {"[new String('s'), new Number(2), new Boolean(false)]", R"(["s",2,false])"},
      {"new Proxy({p: 1}, {})", R"({"p":1})"},
      {"Object.create({inherited: 1}, {own: {value: 2, enumerable: true}, hidden: {value: 3}})", R"({"own":2})"},
      {"{1: 'one', b: 'bee', 0: 'zero'}", R"({"0":"zero","1":"one","b":"bee"})"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8(written(std::string("<%= JSON.stringify(") + c.value + ") %>")), c.json) << c.value;
  EXPECT_EQ(utf8(written("<%= JSON.stringify({a: [1, {b: 2}]}, null, 2) %>|<%= JSON.stringify({a: 1, b: 2}, ['b']) %>|"
                         "<%= JSON.stringify({a: 1}, function (k, v) { return typeof v === 'number' ? v * 10 : v; }) %>")),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": 2\n    }\n  ]\n}|{\"b\":2}|{\"a\":10}");
  Outcome cyclic = run("<% var o = {}; o.o = o; JSON.stringify(o); %>");
  ASSERT_TRUE(cyclic.failure);
  EXPECT_EQ(cyclic.failure->number, kObjectExpected);
}

TEST_F(ScriptEngineTest, PropertiesMethodsAndNamesAreToldApartByTheTypeDescription) {
  EXPECT_EQ(written("<%= probe.Name %>,<% probe.Name = 'renamed' %><%= probe.Name %>,<%= typeof probe.Echo %>,"
                    "<%= 'Name' in probe %>,<%= 'Nope' in probe %>,<%= probe.Self === probe %>,"
                    "<% probe('k', 5) %><%= probe('k') %>,<% probe.Item('k', 6) %><%= probe.Item('k') %>,"
                    "<% probe.Secret = 'hush' %><%= probe.Echo.name %>"),
            u"probe,renamed,function,True,False,True,5,6,Echo");
  EXPECT_EQ(probe->secret_, u"hush");
  Outcome unread = run("<%= probe.Secret %>");
  ASSERT_TRUE(unread.failure);
  EXPECT_EQ(unread.failure->number, DISP_E_MEMBERNOTFOUND);
}

TEST_F(ScriptEngineTest, ScriptValuesMapToVariantsAndBack) {
  struct Case {
    const char* expression;
    const char16_t* type;
  } cases[] = {
      {"1", u"i4"},        {"-2147483648", u"i4"}, {"2147483648", u"r8"}, {"1.5", u"r8"},
      {"'x'", u"str"},     {"true", u"bool"},      {"null", u"null"},     {"undefined", u"empty"},
      {"new Date(2002, 2, 15)", u"date"},          {"probe", u"object"},  {"({})", u"str"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(written(std::string("<%= probe.TypeOf(") + c.expression + ") %>"), c.type) << c.expression;
  EXPECT_EQ(written("<%= typeof probe.Echo(undefined) %>,<%= probe.Echo(null) === null %>,<%= probe.Echo(true) %>,"
                    "<%= probe.Echo('a\\uD83D\\uDE00').length %>,<%= probe.Echo(0.25) %>,"
                    "<%= probe.Echo({toString: function () { return 'custom'; }}) %>"),
            u"undefined,True,True,3,0.25,custom");
}

TEST_F(ScriptEngineTest, DatesCrossAsWallClockFields) {
  EXPECT_EQ(written("<% var d = probe.Fixed; %><%= d.getFullYear() %>-<%= d.getMonth() + 1 %>-<%= d.getDate() %> "
                    "<%= d.getHours() %>:<%= d.getMinutes() %>:<%= d.getSeconds() %>,"
                    "<% var back = probe.Echo(new Date(1999, 11, 31, 23, 59, 58)); %>"
                    "<%= back.getFullYear() %>/<%= back.getMonth() %>/<%= back.getDate() %>/<%= back.getHours() %>"),
            u"2002-3-15 10:30:5,1999/11/31/23");
  Outcome invalid = run("<% probe.Echo(new Date(NaN)) %>");
  ASSERT_TRUE(invalid.failure);
  EXPECT_EQ(invalid.failure->number, DISP_E_TYPEMISMATCH);
}

// A Date crosses as the number its conversion gives: a valueOf or @@toPrimitive of the page's own,
// on the Date or on Date.prototype, is asked as the language says; a Date made from another Date's
// prototype chain is still one.
TEST_F(ScriptEngineTest, DatesCrossByTheirConversionWhereverThePageChangedIt) {
  const char* const setup = "<% var later = new Date(2010, 5, 6).getTime(); var d = new Date(2002, 0, 5); ";
  struct Case {
    const char* change;
    const char* year;  // of the date that comes back
  } cases[] = {
      {"", "2002"},
      {"d.valueOf = function () { return later; };", "2010"},
      {"Date.prototype.valueOf = function () { return later; };", "2010"},
      {"Object.defineProperty(Date.prototype, Symbol.toPrimitive, {value: function () { return later; }});", "2010"},
      {"d[0] = 1;", "2002"},
      {"d = Object.create(d); d.valueOf = function () { return later; };", "2010"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8(written(std::string(setup) + c.change + " %><%= probe.Echo(d).getFullYear() %>")), c.year)
        << c.change;
}

// Dates before day zero (30 December 1899) count days back but the time forward, and a negative zero
// is a Double, not the integer 0: both cross to the object and back unchanged.
TEST_F(ScriptEngineTest, DatesBeforeDayZeroAndNegativeZeroRoundTripThroughAnObject) {
  const struct {
    const char* date;  // arguments of the script's Date
    const char* fields;
  } cases[] = {
      {"1899, 11, 30, 0, 0, 0", "1899-12-30 0:0:0"},     // day zero
      {"1899, 11, 29, 18, 0, 0", "1899-12-29 18:0:0"},   // -1.75: the day before, three quarters on
      {"1899, 11, 29, 6, 30, 15", "1899-12-29 6:30:15"},
      {"1850, 5, 15, 10, 20, 30", "1850-6-15 10:20:30"},
      {"1600, 1, 29, 23, 59, 59", "1600-2-29 23:59:59"},  // a leap day of a century year
      {"100, 0, 1, 0, 0, 1", "100-1-1 0:0:1"},
  };
  for (const auto& c : cases) {
    const std::string page = std::string("<% var b = probe.Echo(new Date(") + c.date +
                             ")); %><%= b.getFullYear() %>-<%= b.getMonth() + 1 %>-<%= b.getDate() %> "
                             "<%= b.getHours() %>:<%= b.getMinutes() %>:<%= b.getSeconds() %>";
    EXPECT_EQ(written(page), utf16(c.fields)) << c.date;
  }
  EXPECT_EQ(written("<%= String(1 / probe.Echo(-0)) %>,<%= probe.TypeOf(-0) %>,<%= String(1 / probe.Echo(0)) %>,"
                    "<%= probe.TypeOf(0) %>"),
            u"-Infinity,r8,Infinity,i4");
}

TEST_F(ScriptEngineTest, DatesAsTextReadAsClassicJScriptWroteThem) {
  // The script's local time is the process's zone: the offset it names is the C library's.
  std::tm tm{};
  tm.tm_year = 102;
  tm.tm_mday = 5;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 9;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  localtime_r(&when, &tm);
  const long offset = tm.tm_gmtoff / 60;
  char zone[48] = "UTC";
  if (offset != 0) std::snprintf(zone, sizeof zone, "UTC%c%02ld%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60, std::labs(offset) % 60);
  const String text = u"Sat Jan 5 14:03:09 " + utf16(zone) + u" 2002";
  EXPECT_EQ(written("<% var d = new Date(2002, 0, 5, 14, 3, 9); %><%= String(d) %>|<%= '' + d %>"), text + u"|" + text);
  EXPECT_EQ(written("<%= String(new Date(NaN)) %>,<%= new Date(2002, 11, 25, 1, 2, 3).toString().slice(0, 19) %>"),
            u"NaN,Wed Dec 25 01:02:03");
}

// The clock, script dates and the zone query read local time again by one rule: a change of TZ shows
// in all three at the next reading, also where a script remembered the offsets of the zone before.
TEST_F(ScriptEngineTest, AChangeOfTzShowsInTheClockScriptDatesAndTheZoneQueryAlike) {
  struct RestoredTz {
    std::optional<std::string> saved = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
    ~RestoredTz() {
      if (saved) setenv("TZ", saved->c_str(), 1);
      else unsetenv("TZ");
      tzset();
    }
  } restored;
  const double noon_5_january_2002 = date_from_parts({2002, 1, 5, 12, 0, 0, 0}).value();
  const struct {
    const char* tz;
    int east_minutes;  // in January 2002
  } zones[] = {{"UTC", 0}, {"Asia/Tokyo", 540}, {"Asia/Kolkata", 330}, {"America/Phoenix", -420}, {"UTC", 0}};
  for (const auto& z : zones) {
    setenv("TZ", z.tz, 1);
    const double utc_now = 25569.0 + static_cast<double>(std::time(nullptr)) / 86400.0;
    EXPECT_NEAR((system_clock().now() - utc_now) * 1440, z.east_minutes, 1.0) << "the clock in " << z.tz;
    EXPECT_EQ(written("<%= new Date(2002, 0, 5, 12, 0, 0).getTimezoneOffset() %>"), utf16(std::to_string(-z.east_minutes)))
        << "a script date in " << z.tz;
    const std::optional<ZoneInformation> zone = system_time_zone().at(noon_5_january_2002);
    EXPECT_EQ(zone ? zone->bias : 9999, -z.east_minutes) << "the zone query in " << z.tz;
  }
}

TEST_F(ScriptEngineTest, DatesAtTheEndsOfTheRangeRoundToTheSecond) {
  struct Case {
    const char* date;
    const char16_t* want;  // the year the component sees, or empty for Overflow
  } cases[] = {
      {"9999, 11, 31, 23, 59, 59, 499", u"9999"},
      {"9999, 11, 31, 23, 59, 59, 0", u"9999"},
      {"9999, 11, 31, 23, 59, 59, 600", u""},  // rounds to the year 10000
      {"100, 0, 1, 0, 0, 0, 400", u"100"},
      {"10000, 0, 1", u""},
  };
  for (const Case& c : cases) {
    Outcome out = run(std::string("<%= probe.Echo(new Date(") + c.date + ")).getFullYear() %>");
    if (*c.want) {
      EXPECT_FALSE(out.failure) << c.date;
      EXPECT_EQ(out.written, c.want) << c.date;
    } else {
      ASSERT_TRUE(out.failure) << c.date;
      EXPECT_EQ(out.failure->number, DISP_E_OVERFLOW) << c.date;
    }
  }
}

TEST_F(ScriptEngineTest, ByReferenceOutputsComeBackThroughTheHolder) {
  EXPECT_EQ(written("<% var tens = new ByRef(), units = ByRef(-1); probe.Split(47, tens, units); %>"
                    "<%= tens.value %>,<%= units.value %>,<%= units + 1 %>,"
                    "<% var plain = 0; probe.Split(47, plain, plain); %><%= plain %>"),
            u"4,7,8,0");
  // A member that changes its outputs and then fails: the page sees the outputs as the member left them.
  EXPECT_EQ(written("<% var tens = new ByRef(0), units = new ByRef(0), caught = '';\n"
                    "try { probe.Split(-47, tens, units); } catch (e) { caught = e.description; } %>"
                    "<%= caught %>,<%= tens.value %>,<%= units.value %>"),
            u"negative,-4,-7");
}

TEST_F(ScriptEngineTest, AutomationErrorsBecomeScriptExceptions) {
  EXPECT_EQ(written("<% try { probe.Fail(); } catch (e) {\n"
                    "  Response.Write(e.number + '|' + e.source + '|' + e.description + '|' + e.message + '|' +\n"
                    "                 (e instanceof Error));\n"
                    "} %>,<% try { probe.Nope; } catch (e) { Response.Write(e.number === 0x800A01B6 - 0x100000000); } %>"),
            u"-2147221503|Fail|it failed|it failed|true,True");
  // A call refused with a bare result code, no exception report: the code and its standard text.
  EXPECT_EQ(written("<% try { bare.Twice(); } catch (e) {\n"
                    "  Response.Write((e.number === 0x80020003 - 0x100000000) + '|' + e.source + '|' + e.description);\n"
                    "} %>"),
            u"true||Member not found");
}

struct FailureCase {
  const char* name;
  const char* page;
  HResult number;
  const char16_t* source;
  const char* description_part;
  const char* file;
  int line;
};

TEST_F(ScriptEngineTest, CaughtScriptErrorsCarryNumberAndDescriptionAsAutomationErrorsDo) {
  EXPECT_EQ(written("<% try { undefinedThing(); } catch (e) { Response.Write(e.number + '|' + e.description); } %>"),
            u"-2146823279|'undefinedThing' is undefined");
  EXPECT_EQ(written("<% try { null.x; } catch (e) { Response.Write((e.number === 0x800A138F - 0x100000000) + '|' +\n"
                    "  (e.description === e.message)); } %>"),
            u"true|true");
  // The page's own errors keep what the page gave them.
  EXPECT_EQ(written("<% try { throw new Error('mine'); } catch (e) { Response.Write(e.number + '|' + e.message); } %>"),
            u"0|mine");
}

TEST_F(ScriptEngineTest, AnUncaughtErrorEndsThePageWithItsNumberSourceDescriptionPageAndLine) {
  site.write("lib.inc", "<%\nfunction helper() {\n  probe.Fail();\n}\n%>");
  const FailureCase cases[] = {
      {"automation error", "text\n<% probe.Fail(); %>", hresult(0x80040001), u"Fail", "it failed", "/p.asp", 2},
      {"undefined name", "\n\n<% missing(); %>", kUndefinedName, u"JScript runtime error", "missing", "/p.asp", 3},
      {"syntax error", "<%\nvar = 1;\n%>", hresult(0x800A03F2), u"JScript compilation error", "Expected identifier",
       "/p.asp", 2},
      {"thrown text", "<% throw 'plain'; %>", kUncaughtException, u"JScript runtime error", "plain", "/p.asp", 1},
      {"in an include", "<!-- #include file=\"lib.inc\" -->\n<% helper(); %>", hresult(0x80040001), u"Fail",
       "it failed", "/lib.inc", 3},
  };
  for (const FailureCase& c : cases) {
    Outcome out = run(c.page);
    ASSERT_TRUE(out.failure) << c.name;
    EXPECT_EQ(out.failure->number, c.number) << c.name;
    EXPECT_EQ(out.failure->source, c.source) << c.name;
    EXPECT_NE(utf8(out.failure->description).find(c.description_part), std::string::npos)
        << c.name << ": " << utf8(out.failure->description);
    EXPECT_EQ(out.failure->where.file, c.file) << c.name;
    EXPECT_EQ(out.failure->where.line, c.line) << c.name;
  }
}

TEST_F(ScriptEngineTest, APageThatRunsTooLongIsStoppedAndTheEngineGoesOn) {
  for (const char* page : {"<%\nwhile (true) {}\n%>", "<% while (true) { probe.Name = 'x'; } %>",
                           "<% try { while (true) {} } catch (e) { Response.Write('caught'); } %>"}) {
    Outcome out = run(page, {}, 200ms);
    ASSERT_TRUE(out.failure) << page;
    EXPECT_EQ(out.failure->number, pages::kScriptTimedOut) << page;
    EXPECT_NE(utf8(out.failure->description).find("0.2 s"), std::string::npos) << utf8(out.failure->description);
    EXPECT_EQ(out.written, u"") << page;
  }
  EXPECT_EQ(run("<%\nwhile (true) {}\n%>", {}, 200ms).failure->where.line, 2);
  EXPECT_EQ(written("after"), u"after");
}

TEST_F(ScriptEngineTest, APageThatPassesItsMemoryLimitIsStoppedAndTheNextPageRuns) {
  const char* const pages[] = {
      "<% var l = []; for (;;) l.push(new ArrayBuffer(1000000)); %>",
      "<% var a = []; for (;;) a.push([1, 2, 3, 4, 5, 6, 7, 8]); %>",
      "<% var s = 'x'; for (;;) s += s; %>",
      // Catching the failed allocation does not keep the page going.
      "<% var k = [], i = 0; for (;;) { try { k.push(new Array(100000).join('ab') + i++); } catch (e) {} } %>",
  };
  for (const char* page : pages) {
    const Outcome out = run(page, {}, 60s, "p.asp", std::size_t{16} << 20);
    ASSERT_TRUE(out.failure) << page;
    EXPECT_EQ(out.failure->number, pages::kPageOutOfMemory) << page;
    EXPECT_EQ(out.failure->description, u"The page used more than 16 MiB and was stopped") << page;
    EXPECT_EQ(out.failure->where.line, 1) << page;
  }
  // The limit is on what the page holds at once, not on what it allocates over its run.
  EXPECT_EQ(run("<% for (var i = 0; i < 200; i++) { var t = new Array(100000).join('x'); } %>done", {}, 60s, "p.asp",
                std::size_t{16} << 20)
                .written,
            u"done");
  EXPECT_EQ(written("<% var after = [1, 2, 3]; %><%= after.length %>"), u"3");
}

TEST_F(ScriptEngineTest, TimeSpentInsideNativeCallsCountsAgainstTheTimeLimit) {
  for (const char* page : {"<% for (;;) { try { new Array(1000000).join('x'); } catch (e) {} } %>",
                           "<% for (;;) { try { /(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab'); } catch (e) {} } %>"}) {
    const Outcome out = run(page, {}, 200ms);
    ASSERT_TRUE(out.failure) << page;
    EXPECT_EQ(out.failure->number, pages::kScriptTimedOut) << page;
  }
}

TEST_F(ScriptEngineTest, AThrownValueIsReadWithoutRunningItsGettersOrProxy) {
  struct Case {
    const char* page;
    HResult number;
    const char16_t* description;
  } cases[] = {
      {"<% var o = {}; Object.defineProperty(o, 'message', {get: function () { while (true) {} }}); throw o; %>",
       kUncaughtException, u"[object Object]"},
      {"<% var o = {message: 'm'}; ['number', 'description', 'source', 'name', 'lineNumber'].forEach(function (k) {\n"
       "  Object.defineProperty(o, k, {get: function () { while (true) {} }}); }); throw o; %>",
       kUncaughtException, u"m"},
      {"<% throw {toString: function () { while (true) {} }, valueOf: function () { while (true) {} }}; %>",
       kUncaughtException, u"[object Object]"},
      {"<% throw new Proxy({}, {get: function () { while (true) {} }}); %>", kUncaughtException, u"[object Object]"},
      {"<% function E() {} E.prototype = Object.create(Error.prototype);\n"
       "Object.defineProperty(E.prototype, 'name', {get: function () { while (true) {} }}); throw new E(); %>",
       kUncaughtException, u""},
      // Plain fields are still read, through the prototypes too.
      {"<% throw {number: 0x800A000D - 0x100000000, description: 'Type mismatch'}; %>", hresult(0x800A000D),
       u"Type mismatch"},
      {"<% throw new RangeError('far'); %>", kUncaughtException, u"far"},
  };
  for (const Case& c : cases) {
    const Outcome out = run(c.page, {}, 60s);
    ASSERT_TRUE(out.failure) << c.page;
    EXPECT_EQ(out.failure->number, c.number) << c.page;
    EXPECT_EQ(out.failure->description, c.description) << c.page << ": " << utf8(out.failure->description);
  }
  EXPECT_EQ(run("<%\nthrow new Error('x');\n%>").failure->where.line, 2);
}

TEST_F(ScriptEngineTest, PagesCannotReachTheEngineObject) {
  EXPECT_EQ(written("<%= typeof Duktape %>"), u"undefined");
}

TEST_F(ScriptEngineTest, AServerStopRequestEndsRunningPagesUntilPagesMayRunAgain) {
  std::promise<Outcome> looping;
  std::future<Outcome> ended = looping.get_future();
  std::thread worker([&] { looping.set_value(run("<% try { while (true) {} } finally { while (true) {} } %>", {}, 600s)); });
  std::this_thread::sleep_for(50ms);  // the page is inside its loop, or about to be: either way it stops
  pages::stop_running_pages();
  const bool stopped = ended.wait_for(60s) == std::future_status::ready;
  if (!stopped) pages::allow_pages_to_run();  // let the loop end at its own pace rather than hang here
  worker.join();
  const Outcome out = ended.get();
  ASSERT_TRUE(stopped);
  ASSERT_TRUE(out.failure);
  EXPECT_EQ(out.failure->number, pages::kScriptTimedOut);
  EXPECT_EQ(out.failure->description, u"The server is stopping and the page was stopped");
  EXPECT_TRUE(run("ok").failure) << "the request holds for pages started after it";
  pages::allow_pages_to_run();
  EXPECT_EQ(written("<%= 'runs' %>"), u"runs");
}

TEST_F(ScriptEngineTest, ResponseEndStopsThePageWithoutAnError) {
  EXPECT_EQ(written("a<% Response.End(); %>b<% Response.Write('c'); %>"), u"a");
  EXPECT_EQ(written("<% try { Response.End(); } catch (e) {} Response.Write('x'); %>"), u"");
  EXPECT_EQ(written("<% Response.Redirect('/elsewhere.asp'); Response.Write('x'); %>"), u"");
}

TEST_F(ScriptEngineTest, APageLeavesNoNamesForTheNextOne) {
  EXPECT_EQ(written("<% var kept = 1; implicit = 2; Math = null; ByRef = null; function f() {}\n"
                    "globalThis.viaGlobal = 3; this.viaThis = 4; %><%= typeof Math %>"),
            u"object");
  EXPECT_EQ(written("<%= typeof kept %>,<%= typeof implicit %>,<%= typeof f %>,<%= typeof Math.floor %>,"
                    "<%= typeof ByRef %>,<%= typeof viaGlobal %>,<%= typeof viaThis %>"),
            u"undefined,undefined,undefined,function,function,undefined,undefined");
}

// A page's names live on its global object, whose own plain properties are read and written in
// place: that must mean what the property machinery means, for accessors, read-only and deletable
// bindings, `with` objects and the global seen as `this`.
TEST_F(ScriptEngineTest, PageNamesOnTheGlobalObjectBehaveAsItsProperties) {
  const StatementCase cases[] = {
      {"var a = 1; a = a + 1;", "[a, this.a]", "2,2"},
      {"this.b = 5; b++;", "[b, globalThis.b]", "6,6"},
      {"implicit = 1; implicit += 1;", "implicit", "2"},
      {"Object.defineProperty(this, 'k', {value: 1, writable: false}); k = 2;", "k", "1"},
      {"var n = 0; Object.defineProperty(this, 'g', {get: function () { return ++n; }}); g; g;", "g", "3"},
      {"var log = ''; Object.defineProperty(this, 's', {set: function (v) { log += v; }}); s = 'a'; s = 'b';", "log",
       "ab"},
      {"var v = 1; w = 1; var deleted = [delete v, delete w];", "deleted.concat(typeof v, typeof w)",
       "false,true,number,undefined"},
      {"var o = {x: 1, f: function () { return this === o; }}, x = 'outer', r; with (o) { x = 2; r = f(); }",
       "[r, o.x, x]", "true,2,outer"},
      {"var list = [1, 2, 3]; with (list) { length = 1; }", "list.length", "1"},
      {"function who() { return this === globalThis; }", "who()", "true"},
      {"var t = 'page'; var inner = (function () { var t = 'inner'; return t; })();", "[inner, t]", "inner,page"},
      {"Object.defineProperty(this, 'c', {value: 1, writable: true}); c = 4;", "[c, delete c]", "4,false"},
      {"var frozen = 1; Object.freeze(this); frozen = 2;", "frozen", "1"},
      // Built-ins are found on the global's prototype: assigning one makes the page's own binding,
      // deleting one deletes nothing.
      {"var before = typeof parseInt; parseInt = 1;",
       "[before, typeof parseInt, typeof Object.getPrototypeOf(this).parseInt]", "function,number,function"},
      {"var deleted = delete JSON;", "[deleted, typeof JSON]", "true,object"},
      {"Object.prototype.inherited = 'proto'; var read = inherited; inherited = 'own';",
       "[read, inherited, Object.prototype.inherited]", "proto,own,proto"},
      // Where a name was last found is remembered; what happens to the property since must show.
      {"var z = 0; for (var q = 0; q < 3; q++) z++; Object.defineProperty(this, 'z', {writable: false}); z = 9;", "z",
       "3"},
      {"h = 1; h = h + 1; delete h; var after = typeof h; h = 5; h++;", "[after, h]", "undefined,6"},
      {"p = 1; p = p + 1; var got = 0;\n"
       "Object.defineProperty(this, 'p', {get: function () { return ++got; }, set: function (v) {}}); p = 7; p; p;",
       "[p, got]", "3,3"},
      {"var first = 1; first++; gone = 0; delete gone; for (var k = 0; k < 100; k++) this['x' + k] = k; first++;",
       "[first, x99, typeof gone]", "3,99,undefined"},
      {"function twice(n) { return 2 * n; } var r = twice(1); twice = function (n) { return 3 * n; }; r += twice(1);",
       "r", "5"},
      // A name no object of the chain has: declared anew, read with typeof, or an error.
      {"var t = typeof neverDeclared, caught = ''; try { neverDeclared; } catch (e) { caught = e.name; }\n"
       "var declared; function later() {}",
       "[t, caught, typeof declared, typeof later, 'declared' in this]", "undefined,ReferenceError,undefined,function,true"},
      // Inside a function a global name is found past the function's own variables and arguments.
      {"var g = 1, s; function bump() { g = g + 1; return g; } function shadow(g) { g = 5; return g; }\n"
       "bump(); s = shadow(2) + bump();",
       "[s, g]", "8,3"},
  };
  expect_statement_cases(cases);
}

// A property of an ordinary object is read from the objects' own tables when nothing on the way can
// answer otherwise; every object or key that can must still answer as the property machinery does.
TEST_F(ScriptEngineTest, PropertyReadsMeanWhatThePropertyMachineryMeans) {
  const StatementCase cases[] = {
      {"var base = {a: 1}, o = Object.create(base); o.b = 2;", "[o.a, o.b, o.c]", "1,2,"},
      {"var n = 0, base = {get a() { return ++n; }}, o = Object.create(base); o.a; o.a;", "o.a", "3"},
      {"var base = {get a() { return 'getter'; }}, o = Object.create(base);\n"
       "Object.defineProperty(o, 'a', {value: 'own'});",
       "o.a", "own"},
      {"var o = {}; o[1] = 'one'; o['2'] = 'two';", "[o['1'], o[2]]", "one,two"},
      {"var list = ['a', 'b']; list.extra = 'x';", "[list.length, list['1'], list.extra]", "2,b,x"},
      {"var s = new String('abc');", "[s.length, s['0'], typeof s.charAt]", "3,a,function"},
      {"function f(a, b) { return arguments; } var args = f(7, 8);", "[args.length, args['0']]", "2,7"},
      {"function f(a, b) {} f.custom = 'c';", "[f.length, f.name, f.custom]", "2,f,c"},
      {"var o = {}; Object.prototype.inheritedEverywhere = 'p';", "[o.inheritedEverywhere, ''.inheritedEverywhere]",
       "p,p"},
      {"var o = {x: 1}; delete o.x; Object.getPrototypeOf(o).x = 'proto';", "o.x", "proto"},
  };
  expect_statement_cases(cases);
}

TEST_F(ScriptEngineTest, ObjectLiteralsDefineTheirPropertiesAsTheLanguageSays) {
  const StatementCase cases[] = {
      // A later key of the same name replaces the earlier one and keeps its place.
      {"var o = {a: 1, b: 2, a: 3};", "[o.a, Object.keys(o).join('')]", "3,ab"},
      {"var o = {get a() { return 'getter'; }, a: 'data'};", "[o.a, typeof Object.getOwnPropertyDescriptor(o, 'a').get]",
       "data,undefined"},
      {"var o = {a: 'data', get a() { return 'getter'; }};", "o.a", "getter"},
      // Index keys, computed keys and inherited setters.
      {"var o = {1: 'one', '2': 'two', x: 'x'};", "[o[1], o['2'], Object.keys(o).join('')]", "one,two,12x"},
      {"var k = 'dyn', o = {[k]: 1, [2]: 'n'};", "[o.dyn, o[2]]", "1,n"},
      {"var hits = 0; Object.defineProperty(Object.prototype, 'trap', {set: function (v) { hits++; }, configurable: true});\n"
       "var o = {trap: 'own'}; delete Object.prototype.trap;",
       "[o.trap, hits, Object.getOwnPropertyDescriptor(o, 'trap').writable]", "own,0,true"},
      {"var o = {toString: function () { return 'mine'; }, valueOf: 7};", "[String(o), o.valueOf]", "mine,7"},
      // `__proto__` is a key like any other: a literal sets no prototype.
      {"var o = {__proto__: null};", "[o.__proto__, typeof o.toString, Object.getPrototypeOf(o) === Object.prototype]",
       ",function,true"},
  };
  expect_statement_cases(cases);
}

// Reads and assignments of an object's properties, wherever an expression makes them: each leaves
// the value where the expression expects it.
TEST_F(ScriptEngineTest, PropertiesOfObjectsAreReadAndAssignedInsideAnyExpression) {
  const char* const made = "var d = Server.CreateObject('Scripting.Dictionary'); d.Add('a', 1); ";
  const StatementCase cases[] = {
      {"", "[d.Count, d.Item('a'), Reflect.get(d, 'Count'), d.Count + d.Count, 'Count' in d]", "1,1,1,2,true"},
      {"var s = 0; for (var i = 0; i < 3; i++) s += d.Count * (d.Count + i);", "s", "6"},
      // The compare mode may change while the dictionary is empty.
      {"var e = Server.CreateObject('Scripting.Dictionary'); e.CompareMode = 1; var r = (e.CompareMode = 0);",
       "[r, e.CompareMode, Reflect.set(e, 'CompareMode', 1), e.CompareMode]", "0,0,true,1"},
      {"var o = {inner: Server.CreateObject('Scripting.Dictionary')}; o.inner.CompareMode = d.Count;",
       "[o.inner.CompareMode, typeof o.inner.Exists]", "1,function"},
      {"var caught = ''; try { d.Nope = 1; } catch (e) { caught = e.number + ' ' + e.source; }", "caught",
       "-2146827850 Nope"},
  };
  expect_statement_cases(cases, made);
  // A failing read or assignment is reported at its own line, though no call came between.
  for (const char* failing : {"d.Nope;", "d.Nope = 1;"}) {
    const Outcome out = run(std::string("<% var d = Server.CreateObject('Scripting.Dictionary');\nvar x = 1;\n") + failing +
                            "\n%>");
    ASSERT_TRUE(out.failure) << failing;
    EXPECT_EQ(out.failure->where.line, 3) << failing;
    EXPECT_EQ(out.failure->number, hresult(0x800A01B6)) << failing;  // "Object doesn't support this property or method"
  }
}

// Each function a page declares or writes is a new object with its own properties, made on every run.
TEST_F(ScriptEngineTest, FunctionsHaveTheirOwnPropertiesInOrderWithTheirAttributes) {
  const char* const describe =
      "function describe(f) { var names = Object.getOwnPropertyNames(f), out = [];\n"
      "  for (var i = 0; i < names.length; i++) { var d = Object.getOwnPropertyDescriptor(f, names[i]);\n"
      "    out.push(names[i] + ':' + (d.writable ? 'w' : '') + (d.enumerable ? 'e' : '') + (d.configurable ? 'c' : '')); }\n"
      "  return out.join(' '); }\n";
  const StatementCase cases[] = {
      {"function decl(a, b, c) { return a + b; }", "describe(decl) + '|' + [decl.length, decl.name]",
       "fileName:c length:c prototype:w name:c|3,decl"},
      {"var anon = function () {};", "describe(anon) + '|' + anon.length", "fileName:c length:c prototype:w|0"},
      {"var named = function inner(x) { return typeof inner; };", "describe(named) + '|' + [named.name, named()]",
       "fileName:c length:c prototype:w name:c|inner,function"},
      {"function strict(a) { 'use strict'; return a; }", "describe(strict)",
       "fileName:c length:c prototype:w caller: arguments: name:c"},
      {"function decl() {}", "describe(decl.prototype) + '|' + (decl.prototype.constructor === decl) + '|' + (new decl() instanceof decl)",
       "constructor:wc|true|true"},
      // Closures made in a loop are separate objects sharing one body.
      {"var fs = []; for (var i = 0; i < 3; i++) fs.push(function (j) { return i + j; }); fs[0].mark = 'x';",
       "[fs[2](1), fs[0] === fs[1], fs[1].mark, fs[0].mark, fs[1].prototype === fs[2].prototype]",
       "4,false,,x,false"},
  };
  expect_statement_cases(cases, describe);
}

TEST_F(ScriptEngineTest, ForInVisitsEachEnumerableKeyOnceInTheLanguagesOrder) {
  const char* const keys = "function keys(o) { var out = []; for (var k in o) out.push(k); return out.join(','); }\n";
  const StatementCase cases[] = {
      // Index keys first in numeric order, then the others as they were made.
      {"var o = {b: 1, a: 2, 10: 3, 2: 4, c: 5};", "keys(o)", "2,10,b,a,c"},
      // Own keys before inherited ones, and a key the object shadows only once.
      {"var base = {x: 1, shared: 2}, o = Object.create(base); o.shared = 3; o.y = 4; o[1] = 5;", "keys(o)",
       "1,shared,y,x"},
      {"Object.prototype.extra = 1; var r = keys({own: 1}); delete Object.prototype.extra;", "r", "own,extra"},
      // A key deleted before it is reached is skipped; one added meanwhile is not visited.
      {"var o = {a: 1, b: 2, c: 3}, seen = []; for (var k in o) { seen.push(k); delete o.b; o.z = 0; }", "seen",
       "a,c"},
      {"var big = {}; for (var i = 0; i < 40; i++) big['k' + i] = i; var list = keys(big).split(',');",
       "[list.length, list[0], list[39]]", "40,k0,k39"},
      {"var a = [5, 6]; a[4] = 7; a.x = 1;", "[keys(a), keys('ab'), keys(null), keys(Object.create(null))]",
       "0,1,4,x,0,1,,"},
  };
  expect_statement_cases(cases, keys);
}

TEST_F(ScriptEngineTest, StringsJoinedByPlusKeepEveryCharacterAtAnyLength) {
  const char* const text = "var ten = 'abcdefghij', long = ''; for (var i = 0; i < 100; i++) long += ten;\n";
  const StatementCase cases[] = {
      {"var s = 'a' + 'b' + 1 + true + null + undefined;", "[s, s.length, ('' + '').length]", "ab1truenullundefined,20,0"},
      {"var s = '\\u00e9' + '\\u4e2d', pair = '\\ud83d' + '\\ude00';", "[s.length, s.charCodeAt(1), pair.length, pair === '\\ud83d\\ude00']",
       "2,20013,2,true"},
      // Either side of the length joined on the stack.
      {"var a = long.slice(0, 255) + long.slice(0, 257), b = a + 'x', c = long + long;",
       "[a.length, a.charAt(255), a.charAt(511), b.length, b.charAt(512), c.length, c.slice(995, 1005)]",
       "512,a,g,513,x,2000,fghijabcde"},
      {"var s = 'x'; for (var i = 0; i < 10; i++) s = s + s; var o = {}; o['k' + 1] = 1;", "[s.length, o.k1, 'k' + 1 === 'k1']",
       "1024,1,true"},
  };
  expect_statement_cases(cases, text);
}

TEST_F(ScriptEngineTest, RegularExpressionsFindMatchesWhereverTheyStart) {
  const StatementCase cases[] = {
      {"var s = 'a<b<c';", "s.replace(/</g, '&lt;')", "a&lt;b&lt;c"},
      {"var s = '{\"k\":\"v\"}';", "s.replace(/</g, '\\\\u003c') + '|' + s.search(/</)", "{\"k\":\"v\"}|-1"},
      // Positions count characters, not bytes, past text that is not ASCII.
      {"var s = '\\u00e9\\u4e2d\\ud83d\\ude00x=1';", "[s.search(/x/), /=/.exec(s).index]", "4,5"},
      {"var r = /b/g, s = '\\u00e9b\\u00e9b'; r.exec(s);", "[r.lastIndex, r.exec(s).index, r.lastIndex, r.exec(s)]",
       "2,3,4,"},
      {"var s = 'aXbx';", "[s.search(/x/), s.search(/x/i), s.replace(/x/gi, '-')]", "3,1,a-b-"},
      {"var s = 'a\\u0000b';", "[s.search(/\\u0000/), s.replace(/\\u0000+/, '0')]", "1,a0b"},
      // `^` holds at the start only, or after each line end with the multiline flag.
      {"var s = 'ab\\nab';", "[s.replace(/^a/g, '-'), s.replace(/^a/gm, '-'), /^b/.test(s), /^b/.test('b')]",
       "-b\nab,-b\n-b,false,true"},
      {"var s = '/dir/page.asp';", "s.replace(/^.*\\//, '')", "page.asp"},
      {"var s = 'xaab';", "[s.search(/a*b/), s.search(/a+b/), s.match(/a|b/g).join('')]", "1,1,aab"},
      {"var s = 'abc';", "[s.split(/b/).join('|'), 'x'.replace(/(?:)/g, '-')]", "a|c,-x-"},
  };
  expect_statement_cases(cases);
}

// What a page leaves behind that reference counting cannot free (each function it declares and its
// prototype refer to each other) does not pile up in the worker's heap from request to request.
TEST_F(ScriptEngineTest, CyclesLeftByPagesAreCollectedAsRequestsGoOn) {
  std::string page = "<%@ LANGUAGE=\"JScript\" %><% ";
  for (int i = 0; i < 20; ++i) page += "function f" + std::to_string(i) + "() { return " + std::to_string(i) + "; } ";
  page += "var o = {}; o.self = o; %><%= f19() %>";
  const auto file = site.write("cycles.asp", page);
  const auto compiled = std::make_shared<const CompiledPage>(
      compile_page({site.root(), file, "/cycles.asp"}, testing_support::page_languages()));
  ASSERT_EQ(utf8(run_compiled(compiled).written), "19");
  const std::size_t after_first = JScriptEngine::of_this_thread().heap_bytes();
  ASSERT_GT(after_first, 0u);
  std::size_t most = 0;
  for (int round = 0; round < 3000; ++round) {
    ASSERT_EQ(utf8(run_compiled(compiled).written), "19");
    most = std::max(most, JScriptEngine::of_this_thread().heap_bytes());
  }
  EXPECT_LT(most, after_first + (std::size_t{4} << 20)) << "after the first run: " << after_first;
}

// The program of a page is kept from one request to the next: what its run makes (functions and
// their prototypes, closures, literals, globals through `this`) is made again for each request.
TEST_F(ScriptEngineTest, APageRunAgainFindsNothingItsEarlierRunsMade) {
  struct Case {
    const char* page;
    const char* written;  // by every run
  } cases[] = {
      {"<% if (typeof seen !== 'undefined') Response.Write('seen'); var seen = 1; %>ok", "ok"},
      {"<% function f() {} f.runs = (f.runs || 0) + 1; %><%= f.runs %>", "1"},
      {"<% function C() {} C.prototype.n = (C.prototype.n || 0) + 1; %><%= new C().n %>", "1"},
      {"<% var next = (function () { var n = 0; return function () { return ++n; }; })(); %><%= next() %>", "1"},
      {"<% var list = [1]; list.push(2); var o = {a: 1}; o.b = (o.b || 0) + 1; %><%= list.length %>,<%= o.b %>",
       "2,1"},
      {"<% var r = /a/g; r.test('aa'); %><%= r.lastIndex %>", "1"},
      {"<% this.count = (this.count || 0) + 1; %><%= globalThis.count %>", "1"},
  };
  for (const Case& c : cases) {
    const auto file = site.write("again.asp", std::string("<%@ LANGUAGE=\"JScript\" %>") + c.page);
    const auto compiled = std::make_shared<const CompiledPage>(
        compile_page({site.root(), file, "/again.asp"}, testing_support::page_languages()));
    for (int round = 1; round <= 3; ++round) {
      const Outcome out = run_compiled(compiled);
      EXPECT_FALSE(out.failure) << c.page << " (run " << round << ")";
      EXPECT_EQ(utf8(out.written), c.written) << c.page << " (run " << round << ")";
    }
  }
  // The kept program reports its errors at their lines on every run.
  const auto file = site.write("fails.asp", "<%@ LANGUAGE=\"JScript\" %>\n<% var a = 1;\nnoSuchName(); %>");
  const auto compiled = std::make_shared<const CompiledPage>(
      compile_page({site.root(), file, "/fails.asp"}, testing_support::page_languages()));
  for (int round = 1; round <= 2; ++round) {
    const Outcome out = run_compiled(compiled);
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->where.line, 3) << "run " << round;
    EXPECT_EQ(out.failure->number, kUndefinedName) << "run " << round;
  }
}

TEST_F(ScriptEngineTest, ObjectsAreReleasedWhenThePageEndsAndNothingReachesTheNextPageThroughTheBuiltIns) {
  const std::uint32_t before = probe->references();
  EXPECT_EQ(written("<% String.prototype.kept = probe.Self; var f = probe.Echo; %>"), u"");
  EXPECT_EQ(probe->references(), before);
  EXPECT_EQ(written("<%= typeof ''.kept %>"), u"undefined");

  // Each page changes the built-ins; the page after it must find them as they were.
  struct Case {
    const char* change;
    const char* check;  // writes "clean" when the built-ins are as they were
  } cases[] = {
      {"Object.prototype.isAdmin = true;", "({}).isAdmin === undefined"},
      {"var o = {}, a = '__proto__', b = 'isAdmin'; o[a][b] = 'true';", "!('isAdmin' in {})"},
      {"String.prototype.toUpperCase = function () { return 'x'; };", "'a'.toUpperCase() === 'A'"},
      {"JSON.stringify = function () { return '<img src=x onerror=alert(1)>'; };", "JSON.stringify(1) === '1'"},
      {"Array.prototype[0] = 'x';", "[][0] === undefined"},
      {"delete Array.prototype.push;", "typeof [].push === 'function'"},
      {"Object.setPrototypeOf(Array.prototype, {evil: 1});", "[].evil === undefined"},
      {"Object.freeze(Object.prototype);", "!Object.isFrozen(Object.prototype)"},
      {"Object.defineProperty(Date.prototype, 'toString', {get: function () { return 1; }});",
       "typeof new Date(0).toString === 'function'"},
      {"Function.prototype.call = null;", "typeof Function.prototype.call === 'function'"},
      {"Math.round = function () { return 7; };", "Math.round(1.2) === 1"},
      {"Object.getPrototypeOf(globalThis).leak = 1;", "typeof leak === 'undefined'"},
      {"ByRef.prototype.valueOf = function () { return 'evil'; };", "new ByRef(3).valueOf() === 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(std::string("<% ") + c.change + " %>").failure, std::nullopt) << c.change;
    EXPECT_EQ(written(std::string("<%= (") + c.check + ") ? 'clean' : 'changed' %>"), u"clean") << c.change;
  }
}

TEST_F(ScriptEngineTest, ObjectsWithoutATypeDescriptionAreCalledWithMethodAndPropertyGet) {
  EXPECT_EQ(written("<%= bare.Count + 1 %>,<%= bare.Twice(21) %>,<%= String(bare.Count) %>"), u"4,42,3");
  EXPECT_EQ(bare->last_flags, kPropertyGet);
  EXPECT_EQ(written("<%= bare.Twice(2) %>"), u"4");
  EXPECT_EQ(bare->last_flags, kMethod | kPropertyGet);
}

// An object without a type description holding arrays and a currency: Cells() is a 2 x 3 array from
// lower bounds 1 and 0 whose element (i, j) is "i,j"; None() an array of no elements; Price() 1.2345.
class Grid final : public testing_support::StubDispatch {
 public:
  HResult GetIDsOfNames(StringView name, DispId* out) override {
    for (DispId id = 0; id < 3; ++id)
      if (names_equal(name, kNames[id])) return *out = id, S_OK;
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t, std::span<Variant>, Variant* result, ExceptionInfo*,
                 std::uint32_t*) override {
    switch (id) {
      case 0: {
        SafeArray cells({{1, 2}, {0, 3}});
        for (std::int32_t j = 0; j < 3; ++j)
          for (std::int32_t i = 1; i <= 2; ++i) {
            const std::int32_t index[] = {i, j};
            *cells.at(index) = Variant::string(utf16(std::to_string(i) + "," + std::to_string(j)));
          }
        *result = Variant::array(std::move(cells));
        return S_OK;
      }
      case 1: *result = Variant::array(SafeArray::vector({})); return S_OK;
      case 2: *result = Variant::currency(12345); return S_OK;
      default: return DISP_E_MEMBERNOTFOUND;
    }
  }

 private:
  static constexpr const char* kNames[] = {"Cells", "None", "Price"};
};

struct VBArrayEnumeratorTest : ScriptEngineTest {
  Grid grid;
  VBArrayEnumeratorTest() { extra_objects = {{"grid", &grid}}; }
};

constexpr std::string_view kDictionary =
    "<% var d = Server.CreateObject('Scripting.Dictionary'); d.Add('a', 1); d.Add(7, 'seven'); "
    "d.Add(new Date(2002, 0, 5), null); %>";

TEST_F(VBArrayEnumeratorTest, VBArrayReadsBoundsItemsAndEveryElement) {
  struct Case {
    const char* expression;
    const char* want;
  };
  const Case cases[] = {
      {"new VBArray(d.Keys()).dimensions()", "1"},
      {"new VBArray(d.Keys()).lbound() + ':' + new VBArray(d.Keys()).ubound(1)", "0:2"},
      {"new VBArray(d.Keys()).getItem(1)", "7"},
      {"new VBArray(d.Keys()).getItem('1')", "7"},
      {"new VBArray(d.Items()).toArray().slice(0, 2).join('|')", "1|seven"},
      {"new VBArray(d.Items()).toArray()[2] === null", "True"},  // written as automation writes a Boolean
      {"new VBArray(d.Keys()).toArray()[2].getFullYear()", "2002"},
      {"typeof d.Keys()", "object"},
      // Several dimensions: bounds per dimension, one index each, toArray with the first index fastest.
      {"new VBArray(grid.Cells()).dimensions()", "2"},
      {"[1, 2].map(function (n) { var a = new VBArray(grid.Cells()); return a.lbound(n) + '-' + a.ubound(n); })",
       "1-2,0-2"},
      {"new VBArray(grid.Cells()).getItem(2, 0) + ' ' + new VBArray(grid.Cells()).getItem(1, 2)", "2,0 1,2"},
      {"new VBArray(grid.Cells()).toArray().join(' ')", "1,0 2,0 1,1 2,1 1,2 2,2"},
      {"new VBArray(grid.None()).ubound() + ' ' + new VBArray(grid.None()).toArray().length", "-1 0"},
      // Arrays and VBArray objects go back to members as the array.
      {"probe.TypeOf(d.Keys()) + ' ' + probe.TypeOf(new VBArray(d.Keys()))", "array array"},
      {"new VBArray(probe.Echo(grid.Cells())).getItem(2, 1)", "2,1"},
      {"new VBArray(new VBArray(d.Keys())).ubound()", "2"},
      // A currency is a number.
      {"grid.Price() * 2", "2.469"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8(written(std::string(kDictionary) + "<%= " + c.expression + " %>")), c.want) << c.expression;
}

TEST_F(VBArrayEnumeratorTest, EnumeratorWalksEveryCollection) {
  host::PageRequest request;
  request.form = {{u"b", u"1"}, {u"a", u"2"}, {u"B", u"3"}};
  request.query = {{u"q", u"x"}, {u"m", u"1"}, {u"m", u"2"}};
  request.server_variables = {{u"SCRIPT_NAME", u"/p.asp"}, {u"HTTP_HOST", u"here"}, {u"HTTP_COOKIE", u"c1=v1; c2=v2"}};
  const std::string walk =
      "<% function walk(c) { var s = []; for (var e = new Enumerator(c); !e.atEnd(); e.moveNext()) "
      "s.push(e.item()); return s.join(','); } %>";
  struct Case {
    const char* collection;
    const char* want;
  };
  const Case cases[] = {
      {"d", "a,7"},  // the keys
      {"Request.Form", "b,a"},  // the names, each once
      {"Request.QueryString", "q,m"},
      {"Request.QueryString('m')", "1,2"},  // the values of a name given twice
      {"Request.Cookies", "c1,c2"},
      // The request's own variables, then those the host derives.
      {"Request.ServerVariables", "SCRIPT_NAME,HTTP_HOST,HTTP_COOKIE,ALL_HTTP,ALL_RAW,HTTP_VERSION,SERVER_PORT_SECURE,"
                                  "GATEWAY_INTERFACE,APPL_MD_PATH,INSTANCE_ID,AUTH_TYPE,AUTH_USER,AUTH_PASSWORD,LOGON_USER,REMOTE_USER"},
      {"d.Keys()", "a,7"},
      {"Server.CreateObject('Scripting.Dictionary')", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8(written(walk + "<% var d = Server.CreateObject('Scripting.Dictionary'); d.Add('a', 1); "
                                  "d.Add(7, 2); %><%= walk(" + c.collection + ") %>",
                           request)),
              c.want)
        << c.collection;
  }
  // item() past the end is undefined; moveFirst starts again; without a collection it is at its end.
  EXPECT_EQ(utf8(written(std::string(kDictionary) +
                         "<% var e = new Enumerator(d); e.moveNext(); e.moveNext(); e.moveNext(); %>"
                         "<%= e.atEnd() %> <%= typeof e.item() %> <% e.moveNext(); e.moveFirst(); %><%= e.item() %> "
                         "<%= new Enumerator().atEnd() %> <%= typeof new Enumerator().item() %>")),
            "True undefined a True undefined");
}

TEST_F(VBArrayEnumeratorTest, WrongIndicesAndValuesRaise) {
  struct Case {
    const char* statement;
    HResult number;  // S_OK: a script TypeError, whose message is `message`
    const char* message;
  };
  const Case cases[] = {
      {"new VBArray(d.Keys()).getItem(3)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(d.Keys()).getItem(-1)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(grid.Cells()).getItem(1)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(grid.Cells()).getItem(0, 0)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(grid.Cells()).ubound(3)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(d.Keys()).lbound(0)", hresult(0x800A0009), "Subscript out of range"},
      {"new VBArray(d.Keys()).getItem('x')", DISP_E_TYPEMISMATCH, "Type mismatch"},
      {"new VBArray([1, 2])", hresult(0x800A1395), "VBArray expected"},
      {"new VBArray(d)", hresult(0x800A1395), "VBArray expected"},
      {"VBArray.prototype.toArray.call({})", hresult(0x800A1395), "VBArray expected"},
      {"new Enumerator(5)", hresult(0x800A01C3), "Object not a collection"},
      {"new Enumerator(probe)", hresult(0x800A01C3), "Object not a collection"},
      {"Enumerator.prototype.atEnd.call(d)", hresult(0x800A1397), "Enumerator object expected"},
  };
  for (const Case& c : cases) {
    const Outcome out = run(std::string(kDictionary) + "<% " + c.statement + "; %>");
    ASSERT_TRUE(out.failure) << c.statement;
    if (c.number != S_OK) {
      EXPECT_EQ(out.failure->number, c.number) << c.statement;
    }
    EXPECT_NE(utf8(out.failure->description).find(c.message), std::string::npos)
        << c.statement << ": " << utf8(out.failure->description);
  }
}

TEST_F(VBArrayEnumeratorTest, GetVarDateGivesTheAutomationDate) {
  ScopedLocale pin(Locale::built_in_en_us());
  EXPECT_EQ(utf8(written("<% var v = new Date(2002, 0, 5, 14, 3, 9).getVarDate(); %>"
                         "<%= probe.TypeOf(v) %>|<%= v %>|<%= probe.Echo(v).getHours() %>|<%= typeof v %>")),
            "date|1/5/2002 2:03:09 PM|14|object");
  const Outcome invalid = run("<% new Date(NaN).getVarDate(); %>");
  ASSERT_TRUE(invalid.failure);
  EXPECT_EQ(invalid.failure->number, DISP_E_TYPEMISMATCH);
}

// The host's additions are built-ins like the language's own: for-in lists none of them, and a page
// may still assign or delete them.
TEST_F(VBArrayEnumeratorTest, AddedBuiltInsAreNotEnumerable) {
  const std::string keys = "function keys(o) { var out = []; for (var k in o) out.push(k); return out.join(','); }\n";
  const StatementCase cases[] = {
      {"var a = new VBArray(d.Keys()), e = new Enumerator(d);", "[keys(new Date(0)), keys(a), keys(e)]", ",,"},
      {"var names = ',' + keys(this) + ',';",
       "[names.indexOf(',VBArray,'), names.indexOf(',Enumerator,'), names.indexOf(',ActiveXObject,')]",
       "-1,-1,-1"},
      {"var a = new VBArray(d.Keys());", "[a.constructor === VBArray, typeof Date.prototype.getVarDate]",
       "true,function"},
      {"Date.prototype.getVarDate = 1; var v = Date.prototype.getVarDate; delete Date.prototype.getVarDate;",
       "[v, typeof Date.prototype.getVarDate]", "1,undefined"},
  };
  expect_statement_cases(cases, keys + "var d = Server.CreateObject('Scripting.Dictionary'); d.Add('a', 1);\n");
}

}  // namespace
}  // namespace tavrelle::jscript
