// The in-memory page: the scripting context, the request's lookup rules and the response.
#include <gtest/gtest.h>

#include <tuple>

#include "host/objects/in_memory_page.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/safe_array.h"
#include "platform/services/variant_conversion.h"
#include "test_support.h"

namespace tavrelle::host {
namespace {

using testing::error_of;

TEST(ScriptingContextTest, GivesThePagesObjectsEveryTime) {
  InMemoryPage page;
  IDispatch* context = page.scripting_context();
  EXPECT_EQ(get_property(context, u"Response").as_object(), page.response());
  EXPECT_EQ(get_property(context, u"request").as_object(), page.request());
  EXPECT_EQ(get_property(context, u"SERVER").as_object(), page.server());
  EXPECT_EQ(get_property(context, u"Response").as_object(), page.response());
}

PageRequest calendar_post() {
  PageRequest r;
  r.form = {{u"date_jour", u"3/1/2002"}, {u"date_sel", u""}, {u"color", u"red"}, {u"Color", u"blue"}};
  r.query = {{u"date_jour", u"1/1/1999"}, {u"lang", u"FR"}, {u"Note", u"caf\u00e9 & cr\u00e8me"}};
  r.server_variables = {{u"SCRIPT_NAME", u"/cal/pick.asp"}, {u"HTTP_USER_AGENT", u"Mozilla/4.0 (MSIE 3.02)"}};
  return r;
}

TEST(RequestTest, DefaultMemberLooksInTheQueryStringThenTheFormWithoutRegardToCase) {
  InMemoryPage page(calendar_post());
  struct Case {
    const char16_t* name;
    const char16_t* want;
  } cases[] = {
      {u"Date_jour", u"1/1/1999"},  // the query string wins over the form
      {u"DATE_JOUR", u"1/1/1999"},
      {u"date_sel", u""},           // present and empty
      {u"lang", u"FR"},             // only in the query string
      {u"note", u"caf\u00e9 & cr\u00e8me"},
      {u"color", u"red, blue"},     // given twice
      {u"missing", nullptr},        // none of them: Empty
      {u"", nullptr},
      {u"script_name", u"/cal/pick.asp"},  // the server variables come last
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.name));
    std::vector<Variant> args{Variant::string(c.name)};
    Variant by_call = invoke(page.request(), DISPID_VALUE, kMethod, args);
    Variant by_item = get_property(page.request(), u"Item", {Variant::string(c.name)});
    const Variant want = c.want ? Variant::string(c.want) : Variant();
    EXPECT_TRUE(testing::same_value(by_call, want));
    EXPECT_TRUE(testing::same_value(by_item, want));
  }
}

TEST(RequestTest, FormQueryStringAndServerVariablesReadTheirOwnFields) {
  InMemoryPage page(calendar_post());
  IDispatch* request = page.request();
  EXPECT_EQ(to_text(get_property(request, u"Form", {u"DATE_JOUR"_v})), u"3/1/2002");
  EXPECT_EQ(to_text(get_property(request, u"QueryString", {u"date_jour"_v})), u"1/1/1999");
  EXPECT_EQ(to_text(get_property(request, u"Form", {u"lang"_v})), u"");
  EXPECT_EQ(get_property(request, u"ServerVariables", {u"script_name"_v}).as_string(), u"/cal/pick.asp");
  EXPECT_EQ(get_property(request, u"ServerVariables", {u"HTTP_USER_AGENT"_v}).as_string(), u"Mozilla/4.0 (MSIE 3.02)");
  EXPECT_EQ(get_property(request, u"ServerVariables", {u"REMOTE_ADDR"_v}).as_string(), u"");
  EXPECT_EQ(get_property(request, u"ClientCertificate", {u"SUBJECT"_v}).as_string(), u"");
}

TEST(RequestTest, CollectionsWithoutANameListTheirFields) {
  InMemoryPage page(calendar_post());
  ComPtr<IDispatch> query = object_of(get_property(page.request(), u"QueryString"));
  EXPECT_EQ(get_property(query.get(), u"Count").as_i4(), 3);
  EXPECT_EQ(get_property(query.get(), u"Key", {Variant::i4(2)}).as_string(), u"lang");
  EXPECT_EQ(to_text(get_property(query.get(), u"Item", {Variant::i2(2)})), u"FR");
  std::vector<Variant> by_name{u"LANG"_v};
  EXPECT_EQ(to_text(invoke(query.get(), DISPID_VALUE, kMethod, by_name)), u"FR");
  EXPECT_EQ(get_property(query.get(), u"Item").as_string(),
            u"date%5Fjour=1%2F1%2F1999&lang=FR&Note=caf%C3%A9+%26+cr%C3%A8me");
  EXPECT_EQ(error_of([&] { get_property(query.get(), u"Key", {Variant::i4(4)}); }).number(), hresult(0x800A0009));
}

// What For Each sees of a collection.
std::vector<String> walk(IDispatch* collection) {
  std::vector<String> seen;
  ComPtr<IEnumVariant> e = enumerator_of(collection);
  for (Variant item; next_item(*e, item);) seen.push_back(item.as_string());
  return seen;
}

TEST(RequestTest, CollectionsCountAndWalkEachNameOnce) {
  InMemoryPage page(calendar_post());
  ComPtr<IDispatch> form = object_of(get_property(page.request(), u"Form"));
  // "color" and "Color" are one field with two values.
  EXPECT_EQ(get_property(form.get(), u"Count").as_i4(), 3);
  EXPECT_EQ(get_property(form.get(), u"Key", {Variant::i4(3)}).as_string(), u"color");
  // A name given twice is the list of its values, read as one text through its default member.
  ComPtr<IDispatch> colors = object_of(get_property(form.get(), u"Item", {Variant::i4(3)}));
  EXPECT_EQ(get_property(colors.get(), u"Count").as_i4(), 2);
  EXPECT_EQ(get_property(colors.get(), u"Item").as_string(), u"red, blue");
  EXPECT_EQ(walk(form.get()), (std::vector<String>{u"date_jour", u"date_sel", u"color"}));
  EXPECT_EQ(walk(object_of(get_property(page.request(), u"QueryString")).get()),
            (std::vector<String>{u"date_jour", u"lang", u"Note"}));
  // The request's own variables, then those the host derives from them.
  const std::vector<String> variables = walk(object_of(get_property(page.request(), u"ServerVariables")).get());
  ASSERT_GE(variables.size(), 3u);
  EXPECT_EQ(variables[0], u"SCRIPT_NAME");
  EXPECT_EQ(variables[1], u"HTTP_USER_AGENT");
  EXPECT_EQ(variables[2], u"ALL_HTTP");
  EXPECT_TRUE(walk(object_of(get_property(InMemoryPage().request(), u"Form")).get()).empty());
}

TEST(RequestTest, AFieldGivenSeveralTimesListsItsValues) {
  InMemoryPage page(calendar_post());
  const Variant color = get_property(page.request(), u"Form", {u"COLOR"_v});
  ASSERT_TRUE(color.is_object());
  IDispatch* values = color.as_object();
  EXPECT_EQ(get_property(values, u"Count").as_i4(), 2);
  EXPECT_EQ(get_property(values, u"Item", {Variant::i2(1)}).as_string(), u"red");
  std::vector<Variant> second{Variant::i4(2)};
  EXPECT_EQ(invoke(values, DISPID_VALUE, kMethod, second).as_string(), u"blue");
  EXPECT_EQ(walk(values), (std::vector<String>{u"red", u"blue"}));
  for (std::int32_t outside : {0, 3})
    EXPECT_EQ(error_of([&] { get_property(values, u"Item", {Variant::i4(outside)}); }).number(), hresult(0x800A0009))
        << outside;
  // Read as text (its default member), the list is what a single field reads: the values joined.
  EXPECT_EQ(to_text(color), u"red, blue");
  call_method(page.response(), u"Write", {color});
  EXPECT_EQ(page.written(), u"red, blue");
  // A field given once, or not at all, is a list too: of one value, or of none.
  for (const auto& [name, count, text] : {std::tuple{u"date_jour", 1, u"3/1/2002"}, std::tuple{u"absent", 0, u""}}) {
    const Variant field = get_property(page.request(), u"Form", {Variant::string(name)});
    ASSERT_TRUE(field.is_object()) << utf8(name);
    EXPECT_EQ(get_property(field.as_object(), u"Count").as_i4(), count);
    EXPECT_EQ(to_text(field), text);
  }
}

PageRequest posted(std::string body) {
  PageRequest r;
  r.form = {{u"a", u"1"}};
  r.body = std::move(body);
  return r;
}

std::vector<std::int32_t> bytes_of(const Variant& array) {
  std::vector<std::int32_t> bytes;
  for (const Variant& b : array.as_array().elements()) bytes.push_back(to_int32(b));
  return bytes;
}

TEST(RequestTest, BinaryReadGivesTheBodyInPiecesAndExcludesTheForm) {
  {
    InMemoryPage page(posted("a=1\xFF"));
    IDispatch* request = page.request();
    EXPECT_EQ(get_property(request, u"TotalBytes").as_i4(), 4);
    Variant count = Variant::i4(3);
    std::vector<Variant> args{Variant::ref(count)};
    EXPECT_EQ(bytes_of(invoke(request, u"BinaryRead", kMethod, args)),
              (std::vector<std::int32_t>{'a', '=', '1'}));
    count = Variant::i2(10);  // past the end: what is left, and the count says how much
    EXPECT_EQ(bytes_of(invoke(request, u"BinaryRead", kMethod, args)), (std::vector<std::int32_t>{255}));
    EXPECT_EQ(to_int32(count), 1);
    EXPECT_TRUE(invoke(request, u"BinaryRead", kMethod, args).as_array().size() == 0);
    for (const char16_t* member : {u"Form", u"Item"}) {
      const AutomationError e = error_of([&] { get_property(request, member, {u"a"_v}); });
      EXPECT_EQ(e.number(), E_FAIL);
      EXPECT_EQ(e.description(), u"Cannot use Request.Form collection after calling BinaryRead.");
    }
    EXPECT_EQ(to_text(get_property(request, u"QueryString", {u"a"_v})), u"");  // the query string is no body
  }
  {
    InMemoryPage page(posted("a=1"));
    IDispatch* request = page.request();
    EXPECT_EQ(to_text(get_property(request, u"Form", {u"a"_v})), u"1");
    Variant count = Variant::i4(1);
    std::vector<Variant> args{Variant::ref(count)};
    const AutomationError e = error_of([&] { invoke(request, u"BinaryRead", kMethod, args); });
    EXPECT_EQ(e.number(), E_FAIL);
    EXPECT_EQ(e.description(), u"Cannot call BinaryRead after using Request.Form collection.");
  }
}

TEST(ResponseTest, WriteAppendsInCallOrder) {
  InMemoryPage page;
  const Variant pieces[] = {u"<TR>"_v, Variant(), u"\r\n"_v, Variant::null(), Variant::i2(-5), u"caf\u00e9"_v};
  for (const Variant& p : pieces) call_method(page.response(), u"Write", {p});
  EXPECT_EQ(page.written(), u"<TR>\r\n-5caf\u00e9");
  EXPECT_EQ(page.write_count(), 6u);
  page.clear_written();
  call_method(page.response(), u"write", {u"again"_v});
  EXPECT_EQ(page.written(), u"again");
  EXPECT_EQ(page.write_count(), 1u);
}

TEST(ResponseTest, HeaderMembersKeepWhatTheServerSends) {
  InMemoryPage page;
  IDispatch* response = page.response();
  EXPECT_EQ(get_property(response, u"Status").as_string(), u"200 OK");
  EXPECT_EQ(get_property(response, u"ContentType").as_string(), u"text/html");
  put_property(response, u"Status", {u"404 Not Found"_v});
  put_property(response, u"ContentType", {u"text/plain"_v});
  call_method(response, u"AddHeader", {u"Cache-Control"_v, u"no-cache"_v});
  const ResponseState& state = page.response_state();
  EXPECT_EQ(state.status, u"404 Not Found");
  EXPECT_EQ(state.content_type, u"text/plain");
  ASSERT_EQ(state.headers.size(), 1u);
  EXPECT_EQ(state.headers[0].second, u"no-cache");
}

TEST(ResponseTest, HeaderTextsThatWouldBreakTheHeaderAreRefused) {
  InMemoryPage page;
  IDispatch* response = page.response();
  const std::pair<const char16_t*, std::vector<Variant>> refused[] = {
      {u"Status", {u"200 OK\r\nSet-Cookie: a=b"_v}},
      {u"Status", {u"OK"_v}},
      {u"Status", {u"2000"_v}},
      {u"Status", {u"700 Odd"_v}},
      {u"ContentType", {u"text/html\nX: y"_v}},
  };
  for (const auto& [name, args] : refused) {
    std::vector<Variant> a = args;
    EXPECT_EQ(error_of([&] { put_property(response, name, a); }).number(), E_INVALIDARG) << utf8(name);
  }
  EXPECT_EQ(error_of([&] { call_method(response, u"AddHeader", {u"X-A: b"_v, u"c"_v}); }).number(), E_INVALIDARG);
  EXPECT_EQ(error_of([&] { call_method(response, u"AddHeader", {u"X-A"_v, u"b\r\nc: d"_v}); }).number(), E_INVALIDARG);
  EXPECT_EQ(error_of([&] { call_method(response, u"Redirect", {u"/x\r\nSet-Cookie: a"_v}); }).number(), E_INVALIDARG);
  EXPECT_EQ(page.response_state().status, u"200 OK");
  EXPECT_TRUE(page.response_state().headers.empty());
}

TEST(ResponseTest, RedirectAndEndStopThePage) {
  InMemoryPage page;
  IDispatch* response = page.response();
  call_method(response, u"Write", {u"before"_v});
  call_method(response, u"Redirect", {u"/booking.asp?x=1"_v});
  call_method(response, u"Write", {u"after"_v});
  const ResponseState& state = page.response_state();
  EXPECT_TRUE(state.ended);
  EXPECT_EQ(state.status, u"302 Object moved");
  ASSERT_EQ(state.headers.size(), 1u);
  EXPECT_EQ(state.headers[0], (std::pair<String, String>{u"Location", u"/booking.asp?x=1"}));
  EXPECT_EQ(state.body, u"");

  // Only http, https and relative targets: a script or data address in Location runs in the browser.
  for (const char16_t* target : {u"javascript:alert(1)", u"JavaScript:alert(1)", u" javascript:alert(1)",
                                 u"java\tscript:alert(1)", u"data:text/html,<script>alert(1)</script>",
                                 u"vbscript:msgbox(1)", u"file:///etc/passwd"}) {
    InMemoryPage other;
    EXPECT_EQ(error_of([&] { call_method(other.response(), u"Redirect", {Variant::string(target)}); }).number(),
              E_INVALIDARG)
        << utf8(target);
    EXPECT_FALSE(other.response_state().ended) << utf8(target);
    EXPECT_TRUE(other.response_state().headers.empty()) << utf8(target);
  }
  for (const char16_t* target : {u"https://example.test/a", u"HTTP://example.test/", u"//example.test/x", u"next.asp",
                                 u"?q=a:b", u"/a:b", u"#top"}) {
    InMemoryPage other;
    call_method(other.response(), u"Redirect", {Variant::string(target)});
    EXPECT_EQ(other.response_state().headers.at(0).second, target);
  }

  InMemoryPage ended;
  call_method(ended.response(), u"Write", {u"kept"_v});
  call_method(ended.response(), u"End");
  call_method(ended.response(), u"Write", {u"dropped"_v});
  EXPECT_EQ(ended.written(), u"kept");
}

}  // namespace
}  // namespace tavrelle::host
