// The server object: object creation with page binding, the encodings and MapPath's confinement.
#include <gtest/gtest.h>

#include "host/objects/in_memory_page.h"
#include "platform/automation/registry.h"
#include "test_support.h"

namespace tavrelle::host {
namespace {

using testing::error_of;

PageSettings probe_settings() {
  PageSettings s;
  s.objects.component_libraries = {PROBE_COMPONENT_PATH};
  return s;
}

class ServerTest : public ::testing::Test {
 protected:
  testing::TemporaryRegistry registry_;
};

TEST_F(ServerTest, ObjectsCreatedByThePageAreBoundAndEnded) {
  InMemoryPage page({}, probe_settings());
  Variant made = call_method(page.server(), u"CreateObject", {u"probe.recorder"_v});
  ComPtr<IDispatch> recorder = object_of(made);
  EXPECT_EQ(page.written(), u"[start]");
  EXPECT_TRUE(get_property(recorder.get(), u"Bound").as_bool());

  call_method(page.response(), u"Write", {u"body"_v});
  page.end_page();
  EXPECT_EQ(page.written(), u"[start]body[end]");
  EXPECT_FALSE(get_property(recorder.get(), u"Bound").as_bool());
  page.end_page();  // nothing left to end
  EXPECT_EQ(page.written(), u"[start]body[end]");
}

TEST_F(ServerTest, TheDestructorEndsThePage) {
  ComPtr<IDispatch> recorder;
  {
    InMemoryPage page({}, probe_settings());
    recorder = page.create_object(u"Probe.Recorder");
    EXPECT_TRUE(get_property(recorder.get(), u"Bound").as_bool());
  }
  EXPECT_FALSE(get_property(recorder.get(), u"Bound").as_bool());
}

TEST_F(ServerTest, AFailingOnEndPageDoesNotKeepOthersFromEnding) {
  InMemoryPage page({}, probe_settings());
  ComPtr<IDispatch> failing = page.create_object(u"Probe.Recorder");
  put_property(failing.get(), u"FailOnEnd", {Variant::boolean(true)});
  ComPtr<IDispatch> second = page.create_object(u"Probe.Recorder");
  AutomationError e = error_of([&] { page.end_page(); });
  EXPECT_EQ(e.number(), hresult(0x80040077));
  EXPECT_EQ(e.source(), u"Recorder");
  EXPECT_EQ(page.written(), u"[start][start][end]");
}

TEST_F(ServerTest, ARegisteredProgIdComesFromTheRegistry) {
  // A ProgID the library itself does not carry: only the registry can map it.
  Registry(registry_.path()).update([](RegistryData& data) {
    const std::string clsid = "{0D1F7C64-2B8E-4E0A-9F51-6C338A127E03}";
    data.set("HKEY_CLASSES_ROOT\\Probe.ViaRegistry\\CLSID", "@", clsid);
    data.set("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32", "@", PROBE_COMPONENT_PATH);
  });
  InMemoryPage page;
  ComPtr<IDispatch> recorder = object_of(call_method(page.server(), u"CreateObject", {u"Probe.ViaRegistry"_v}));
  EXPECT_EQ(page.written(), u"[start]");
  EXPECT_EQ(error_of([&] { page.create_object(u"Probe.Recorder"); }).number(), REGDB_E_CLASSNOTREG)
      << "no library given and the default one does not carry Probe.Recorder";
}

TEST_F(ServerTest, ARegistrationMadeWhileThePageHostRunsIsSeen) {
  InMemoryPage page;
  EXPECT_EQ(error_of([&] { page.create_object(u"Probe.Later"); }).number(), REGDB_E_CLASSNOTREG);
  Registry(registry_.path()).update([](RegistryData& data) {
    const std::string clsid = "{0D1F7C64-2B8E-4E0A-9F51-6C338A127E03}";
    data.set("HKEY_CLASSES_ROOT\\Probe.Later\\CLSID", "@", clsid);
    data.set("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32", "@", PROBE_COMPONENT_PATH);
  });
  EXPECT_TRUE(page.create_object(u"Probe.Later"));
  Registry(registry_.path()).update([](RegistryData& data) { data.remove_tree("HKEY_CLASSES_ROOT\\Probe.Later"); });
  EXPECT_EQ(error_of([&] { page.create_object(u"Probe.Later"); }).number(), REGDB_E_CLASSNOTREG);
}

TEST_F(ServerTest, AnUnregisteredProgIdComesFromTheComponentLibraryBesideTheProgram) {
  InMemoryPage page;
  ComPtr<IDispatch> date = page.create_object(u"Tavrelle.NelvoDate");
  EXPECT_EQ(get_property(date.get(), u"Version").as_string(), u"TAVRELLE V3.0");
}

TEST_F(ServerTest, AnUnknownProgIdIsAnInvalidClassString) {
  InMemoryPage page({}, probe_settings());
  for (const char16_t* name : {u"Nowhere.Thing", u""}) {
    AutomationError e = error_of([&] { call_method(page.server(), u"CreateObject", {Variant::string(name)}); });
    EXPECT_EQ(e.number(), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(e.source(), u"Server.CreateObject");
    EXPECT_EQ(e.description(), u"Invalid class string");
  }
}

TEST_F(ServerTest, AServerKeptAfterThePageCreatesUnboundObjects) {
  ComPtr<IDispatch> server;
  {
    InMemoryPage page({}, probe_settings());
    server = ComPtr<IDispatch>(page.server());
  }
  ComPtr<IDispatch> recorder = object_of(call_method(server.get(), u"CreateObject", {u"Probe.Recorder"_v}));
  EXPECT_FALSE(get_property(recorder.get(), u"Bound").as_bool());
}

TEST_F(ServerTest, HtmlAndUrlEncoding) {
  InMemoryPage page;
  EXPECT_EQ(call_method(page.server(), u"HTMLEncode", {u"<a href=\"x\">R&D</a> caf\u00e9 'q'"_v}).as_string(),
            u"&lt;a href=&quot;x&quot;&gt;R&amp;D&lt;/a&gt; caf\u00e9 'q'");
  EXPECT_EQ(call_method(page.server(), u"HTMLEncode", {Variant::null()}).as_string(), u"");
  // Letters and digits stay; everything else but the blank is escaped, the dot and dash too.
  EXPECT_EQ(call_method(page.server(), u"URLEncode", {u"a b&c=d/\u00e9-_.*~"_v}).as_string(),
            u"a+b%26c%3Dd%2F%C3%A9%2D%5F%2E%2A%7E");
  EXPECT_EQ(call_method(page.server(), u"URLEncode", {Variant::i2(12)}).as_string(), u"12");
  // The path is encoded, the query string left as it is.
  EXPECT_EQ(call_method(page.server(), u"URLPathEncode", {u"/my dir/caf\u00e9%.asp?a=b c"_v}).as_string(),
            u"/my%20dir/caf%C3%A9%25.asp?a=b c");
  EXPECT_EQ(call_method(page.server(), u"URLPathEncode", {u"http://h:8/a;b=c,d@e$(f)*!~'"_v}).as_string(),
            u"http://h:8/a;b=c,d@e$(f)*!~'");
}

TEST_F(ServerTest, MapPathStaysInsideTheSiteRoot) {
  PageRequest request;
  request.server_variables = {{u"SCRIPT_NAME", u"/cal/pick.asp"}};
  PageSettings settings;
  settings.site_root = "/srv/site/";
  InMemoryPage page(request, settings);
  struct Case {
    const char16_t* path;
    const char16_t* mapped;  // null: refused
  } cases[] = {
      {u"/", u"/srv/site"},
      {u"/images/a.gif", u"/srv/site/images/a.gif"},
      {u"a.gif", u"/srv/site/cal/a.gif"},
      {u"", u"/srv/site/cal"},
      {u"./x/../y.txt", u"/srv/site/cal/y.txt"},
      {u"../top.asp", u"/srv/site/top.asp"},
      {u"\\images\\b.gif", u"/srv/site/images/b.gif"},
      {u"../../etc/passwd", nullptr},
      {u"/a/../../etc/passwd", nullptr},
      {u"..\\..\\..\\etc\\passwd", nullptr},
      {u"/..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.path));
    std::vector<Variant> args{Variant::string(c.path)};
    if (c.mapped) {
      EXPECT_EQ(call_method(page.server(), u"MapPath", args).as_string(), c.mapped);
    } else {
      AutomationError e = error_of([&] { call_method(page.server(), u"MapPath", args); });
      EXPECT_EQ(e.number(), E_FAIL);
      EXPECT_EQ(e.source(), u"Server.MapPath()");
    }
  }
  String with_nul(u"a\0b", 3);
  EXPECT_EQ(error_of([&] { call_method(page.server(), u"MapPath", {Variant::string(with_nul)}); }).number(), E_FAIL);

  InMemoryPage rootless;
  EXPECT_EQ(error_of([&] { call_method(rootless.server(), u"MapPath", {u"/"_v}); }).number(), E_FAIL);
}

}  // namespace
}  // namespace tavrelle::host
