// The component library as a host sees it: loaded from its file, reached only through its four
// exports, its resources and late-bound calls.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/automation/late_bound.h"
#include "platform/automation/module.h"
#include "platform/automation/registry.h"

namespace tavrelle {
namespace {

const Module& library() {
  static std::shared_ptr<Module> m = Module::load(TAVRELLE_COMPONENT_PATH);
  return *m;
}

const CoclassDesc& coclass(std::string_view name) {
  for (const TypeEntry& t : library().resources()->type_library->types)
    if (t.kind == TypeKind::Coclass && t.coclass_desc->name == name) return *t.coclass_desc;
  throw std::runtime_error("no coclass " + std::string(name));
}

// A scripting context whose Response property returns the object it was given.
class FakeContext final : public IDispatch {
 public:
  explicit FakeContext(IDispatch* response) : response_(response) {}
  int response_reads = 0;
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override { return --refs_; }
  HResult GetTypeInfoCount(std::uint32_t* n) override {
    *n = 0;
    return S_OK;
  }
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc**) override { return E_NOTIMPL; }
  HResult GetIDsOfNames(StringView name, DispId* id) override {
    if (names_equal(name, "Response")) {
      *id = 1;
      return S_OK;
    }
    return DISP_E_UNKNOWNNAME;
  }
  HResult Invoke(DispId id, std::uint16_t, std::span<Variant>, Variant* result, ExceptionInfo*,
                 std::uint32_t*) override {
    if (id != 1) return DISP_E_MEMBERNOTFOUND;
    ++response_reads;
    *result = Variant::object(response_);
    return S_OK;
  }
  std::uint32_t refs() const { return refs_; }

 private:
  IDispatch* response_;
  std::uint32_t refs_ = 1;
};

TEST(ComponentLibrary, CarriesItsTypeLibraryAndVersionData) {
  const ModuleResources* res = library().resources();
  ASSERT_NE(res, nullptr);
  EXPECT_EQ(res->version.file_version, "3.02");
  EXPECT_EQ(res->version.product_version, "3.02");
  EXPECT_EQ(res->version.numeric[0], 3);
  EXPECT_EQ(res->version.numeric[1], 2);
  EXPECT_TRUE(res->version.self_register);
  const TypeLibDesc& lib = *res->type_library;
  EXPECT_EQ(lib.name, "Tavrelle");
  EXPECT_EQ(lib.major, 1);
  EXPECT_EQ(lib.lcid, 0x0409u);
  ASSERT_EQ(lib.types.size(), 5u);
  EXPECT_EQ(lib.types[0].interface_desc->members.size(), 24u);
  EXPECT_EQ(lib.types[2].interface_desc->members.size(), 40u);
  EXPECT_EQ(lib.types[0].interface_desc->flags, 0x11D0);
  EXPECT_EQ(lib.types[4].interface_desc->flags, 0x11C0);
  // DISPIDs are unique within each interface (a property's get and put would share one).
  for (int i : {0, 2}) {
    std::set<DispId> ids;
    for (const FuncDesc& f : lib.types[i].interface_desc->members) EXPECT_TRUE(ids.insert(f.id).second) << f.name;
  }
}

TEST(ComponentLibrary, HandsOutFactoriesOnlyForItsClasses) {
  void* out = reinterpret_cast<void*>(1);
  const Guid unknown{0xDEADBEEF, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(library().get_class_object(unknown, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
  for (auto name : {"NelvoDate", "NelvoCalendar"}) {
    ASSERT_EQ(library().get_class_object(coclass(name).clsid, IID_IClassFactory, &out), S_OK) << name;
    auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
    void* obj = nullptr;
    IUnknown* outer = factory.get();
    EXPECT_EQ(factory->CreateInstance(outer, IID_IDispatch, &obj), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, coclass(name).default_interface->iid, &obj), S_OK);
    static_cast<IUnknown*>(obj)->Release();
  }
}

TEST(ComponentLibrary, CanUnloadOnlyWhenNoObjectLivesAndNoFactoryIsLocked) {
  ASSERT_EQ(library().can_unload_now(), S_OK);
  ComPtr<IDispatch> date = library().create(coclass("NelvoDate").clsid);
  ComPtr<IDispatch> calendar = library().create(coclass("NelvoCalendar").clsid);
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  date = nullptr;
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  calendar = nullptr;
  EXPECT_EQ(library().can_unload_now(), S_OK);

  void* out = nullptr;
  ASSERT_EQ(library().get_class_object(coclass("NelvoDate").clsid, IID_IClassFactory, &out), S_OK);
  auto factory = ComPtr<IClassFactory>::adopt(static_cast<IClassFactory*>(out));
  factory->LockServer(true);
  EXPECT_EQ(library().can_unload_now(), S_FALSE);
  factory->LockServer(false);
  EXPECT_EQ(library().can_unload_now(), S_OK);
}

TEST(ComponentLibrary, RegistrationRoundTripLeavesTheRegistryAsBefore) {
  const auto dir = std::filesystem::temp_directory_path() / ("tavrelle-reg-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "registry.reg").string();
  {
    RegistryData before;
    before.set("HKEY_CLASSES_ROOT\\Other.Thing\\CLSID", "@", "{00000000-0000-0000-0000-000000000001}");
    Registry(path).update([&](RegistryData& d) { d = before; });
  }
  const std::string original = Registry::serialize(Registry(path).read());
  ::setenv("TAVRELLE_REGISTRY", path.c_str(), 1);

  ASSERT_EQ(library().register_server(), S_OK);
  RegistryData data = Registry(path).read();
  const CoclassDesc& date = coclass("NelvoDate");
  const std::string clsid = date.clsid.to_string();
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\Tavrelle.NelvoDate\\CLSID"), clsid);
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\ProgID"), "Tavrelle.NelvoDate");
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32"),
            std::filesystem::canonical(TAVRELLE_COMPONENT_PATH).string());
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + clsid + "\\TypeLib"),
            library().resources()->type_library->libid.to_string());

  // Registered classes are creatable by ProgID.
  ComPtr<IDispatch> obj = create_object(u"Tavrelle.NelvoDate", path);
  EXPECT_EQ(get_property(obj.get(), u"Version").as_string(), u"TAVRELLE V3.0");
  obj = nullptr;

  ASSERT_EQ(library().register_server(), S_OK) << "registering twice is harmless";
  ASSERT_EQ(library().unregister_server(), S_OK);
  EXPECT_EQ(Registry::serialize(Registry(path).read()), original);
  EXPECT_THROW(create_object(u"Tavrelle.NelvoDate", path), AutomationError);
  ::unsetenv("TAVRELLE_REGISTRY");
  std::filesystem::remove_all(dir);
}

TEST(NelvoDateFrame, VersionOnAFreshObjectAndBindingToThePage) {
  ComPtr<IDispatch> obj = library().create(coclass("NelvoDate").clsid);
  EXPECT_EQ(get_property(obj.get(), u"Version").as_string(), u"TAVRELLE V3.0");
  // Version has no put.
  Variant v[] = {Variant::string(u"x")};
  EXPECT_THROW(put_property(obj.get(), u"Version", v), AutomationError);

  // OnEndPage on an object that was never bound succeeds.
  EXPECT_NO_THROW(call_method(obj.get(), u"OnEndPage"));

  FakeContext first(nullptr), second(nullptr);
  call_method(obj.get(), u"OnStartPage", {Variant::object(&first)});
  call_method(obj.get(), u"OnStartPage", {Variant::object(&second)});
  EXPECT_EQ(first.response_reads, 1);
  EXPECT_EQ(second.response_reads, 1);
  EXPECT_EQ(first.refs(), 1u) << "the first context is released when replaced";
  EXPECT_EQ(second.refs(), 2u) << "the second context is kept";
  call_method(obj.get(), u"OnEndPage");
  EXPECT_EQ(second.refs(), 1u) << "OnEndPage drops the context";
}

}  // namespace
}  // namespace tavrelle
